/*
 * Adapts the promotion catalogue to the AdBase interface. Init reads the addresses from the
 * configuration and starts the catalogue; ShowInterstitial then picks a promotion, finds or
 * creates the dialog and reports opened and closed through SafeCallback. The catalogue is looked
 * up again in each method instead of being stored, so every use checks it for null. The dialog and
 * its root are kept between calls and replaced by ChangeParent.
 */
#include "monetisation/SelfAdWrapper.h"

#include "monetisation/AdConfig.h"
#include "monetisation/SelfAdCatalogue.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "ui/UIDialog.h"

namespace bb {

SelfAdCatalogue* SelfAdWrapper::selfAd() { return SelfAdCatalogue::Get(); }

void SelfAdWrapper::Init(GameObject* go, const AdConfig* conf, EventCallback callback)
{
    AdBase::Init(go, conf, std::move(callback));
    if (conf != nullptr) {
        // Unknown keys are ignored, and an address whose key is absent keeps its current value,
        // initially empty.
        for (const auto& [key, value] : conf->GetOwnOpts()) {
            if (key == "conf")
                confUrl = value;
            else if (key == "icon_url")
                iconUrl = value;
            else if (key == "pic_url")
                picUrl = value;
        }
    }
    canvasGo = Ref<GameObject>(go);
    SelfAdCatalogue* catalogue = selfAd();
    uiInterstitial = Ref<UIDialog>(catalogue ? catalogue->FindInterstitial(go) : nullptr);
    Log::Info("AdSdk selfad wrapper Init confUrl: {}", AdConfig::LogPreview(confUrl));
    Log::Info("AdSdk selfad wrapper Init iconUrl: {}", AdConfig::LogPreview(iconUrl));
    Log::Info("AdSdk selfad wrapper Init picUrl: {}", AdConfig::LogPreview(picUrl));
    if (catalogue == nullptr) {
        Log::Warn("AdSdk selfad wrapper Init: no promotion catalogue in this build; nothing to promote");
        return;
    }
    catalogue->Init(confUrl, iconUrl, picUrl);
}

// The dialog reference is replaced even when the new root has none; the next ShowInterstitial then
// creates one under that root.
void SelfAdWrapper::ChangeParent(GameObject* go)
{
    AdBase::ChangeParent(go);
    canvasGo = Ref<GameObject>(go);
    SelfAdCatalogue* catalogue = selfAd();
    uiInterstitial = Ref<UIDialog>(catalogue ? catalogue->FindInterstitial(go) : nullptr);
}

void SelfAdWrapper::ShowBanner() { Log::Info("SelfAdWrapper ShowBanner"); }

void SelfAdWrapper::HideBanner() { Log::Info("SelfAdWrapper HideBanner: the own promotion has no banner"); }

bool SelfAdWrapper::IsInterstitalLoaded()
{
    const SelfAdCatalogue* catalogue = selfAd();
    return catalogue != nullptr && catalogue->IsShowAd();
}

void SelfAdWrapper::ShowInterstitial()
{
    Log::Info("SelfAdWrapper ShowInterstitial");
    SelfAdCatalogue* catalogue = selfAd();
    // With no catalogue or no promotion an empty optional is passed on, and the overload logs the
    // reason and returns without reporting an event.
    ShowInterstitial(catalogue ? catalogue->GetAvaiableAd("interstitial", false) : std::nullopt);
}

void SelfAdWrapper::ShowInterstitial(const std::optional<SelfAdUnit>& adUnit)
{
    SelfAdCatalogue* catalogue = selfAd();
    if (catalogue == nullptr) {
        Log::Warn("SelfAdWrapper ShowInterstitial: no promotion catalogue in this build");
        return;
    }
    // This comes before the adUnit check, so a call without a promotion can still create the
    // dialog, which later calls reuse.
    if (!uiInterstitial) {
        Log::Info("uiInterstitial == null create one!");
        uiInterstitial = Ref<UIDialog>(catalogue->CreateInterstitial(canvasGo.Get()));
    }
    if (!adUnit) {
        Log::Info("adUnit == null!!!!");
        return;
    }
    UIDialog* dialog = uiInterstitial.Get();
    if (dialog == nullptr) {
        Log::Warn("SelfAdWrapper ShowInterstitial: the own interstitial dialog cannot be made");
        return;
    }
    // The dialog may close after the adapter has gone (the run ending): then nobody is told.
    const std::weak_ptr<int> alive = mAlive;
    // The lambda holds a bare this, so it must test alive before touching the adapter; mAlive is
    // released when the adapter is destroyed, which makes the weak pointer expire.
    catalogue->ShowInterstitial(dialog, *adUnit, [this, alive] {
        if (!alive.expired())
            SafeCallback(AdEvent::interstitial_closed);
    });
    // Reached only after the catalogue has been given the dialog; the early returns above report
    // neither opened nor closed.
    SafeCallback(AdEvent::interstitial_opened);
}

} // namespace bb
