/*
 * Joins the ad layer's catalogue interface to the promotion singletons and dialogs. The queries go
 * to the existing catalogue or reward board and answer "no" or "none" when there is none, so they
 * can be called before Init. The interstitial calls find or create a dialog under a given root,
 * which the caller then passes to ShowInterstitial, while ShowQuitDialog creates and shows its
 * dialog in one step.
 */
#include "promotion/SelfAdPromotion.h"

#include "monetisation/AdRewardBoard.h"
#include "promotion/SelfAd.h"
#include "promotion/SelfAdInterstitial.h"
#include "promotion/SelfAdQuitDialog.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace bb {

void SelfAdPromotion::Install()
{
    SelfAdCatalogue::SetProvider([]() -> SelfAdCatalogue* {
        // Built on the first request and shared by the later ones; as a static it outlives the
        // pointers handed out during the run.
        static SelfAdPromotion promotion;
        return &promotion;
    });
}

void SelfAdPromotion::Init(const std::string& confUrl, const std::string& iconUrl, const std::string& picUrl)
{
    if (SelfAd* catalogue = SelfAd::Instance())
        catalogue->Init(confUrl, iconUrl, picUrl);
}

bool SelfAdPromotion::IsInited() const
{
    const SelfAd* catalogue = SelfAd::Existing();
    return catalogue != nullptr && catalogue->inited();
}

bool SelfAdPromotion::IsShowAd() const
{
    const SelfAd* catalogue = SelfAd::Existing();
    return catalogue != nullptr && catalogue->IsShowAd();
}

bool SelfAdPromotion::IsRewardBoardInited() const
{
    const AdRewardBoard* board = AdRewardBoard::Existing();
    return board != nullptr && board->inited();
}

std::optional<SelfAdUnit> SelfAdPromotion::GetAvaiableAd(const std::string& adType, bool portrait)
{
    const SelfAd* catalogue = SelfAd::Existing();
    if (catalogue == nullptr || !catalogue->inited())
        return std::nullopt;
    return catalogue->GetAvaiableAd(adType, portrait);
}

UIDialog* SelfAdPromotion::FindInterstitial(GameObject* root)
{
    if (root == nullptr)
        return nullptr;
    // Inactive dialogs count as well, because ShowAdInterstitial activates the node itself. With
    // several under the root, the first is used.
    const auto found = root->GetComponentsInChildren<SelfAdInterstitial>(GameObject::Inactive::Include);
    return found.empty() ? nullptr : found.front();
}

UIDialog* SelfAdPromotion::CreateInterstitial(GameObject* root)
{
    if (root == nullptr)
        return nullptr;
    return UIDialog::Create<SelfAdInterstitial>(root, SelfAdInterstitial::kTemplate);
}

void SelfAdPromotion::ShowInterstitial(UIDialog* dialog, const SelfAdUnit& unit, std::function<void()> onClosed)
{
    // The cast gives null both for a null dialog and for another dialog type; either way nothing
    // is shown and onClosed is not called.
    auto* interstitial = dynamic_cast<SelfAdInterstitial*>(dialog);
    if (interstitial == nullptr) {
        Log::Warn("SelfAd ShowInterstitial: that is not an own interstitial dialog");
        return;
    }
    interstitial->SetAd(unit);
    // The wrapper tests onClosed because calling an empty std::function throws, so callers may
    // pass an empty one.
    interstitial->ShowAdInterstitial(Callback<>([onClosed] {
        if (onClosed)
            onClosed();
    }));
}

UIDialog* SelfAdPromotion::ShowQuitDialog(GameObject* root, const SelfAdUnit& unit, std::function<void()> onClose)
{
    SelfAdQuitDialog* dialog = root ? UIDialog::Create<SelfAdQuitDialog>(root, SelfAdQuitDialog::kTemplate) : nullptr;
    // A null result tells the caller that no dialog opened and that onClose will not run.
    if (dialog == nullptr)
        return nullptr;
    dialog->SetAd(unit);
    dialog->ShowQuitDialog(Callback<>([onClose] {
        if (onClose)
            onClose();
    }));
    return dialog;
}

} // namespace bb
