/*
 * Shows a promoted app's picture as a dialog once it is ready and reports when the dialog has
 * closed. SetAd stores the promotion, ShowAdInterstitial hides the parts and starts the loading
 * routine, and that routine reveals them. SetAd has to come first, because the routine reads
 * adUnit when it runs. AfterClose hands control back to the caller's action.
 */
#include "promotion/SelfAdInterstitial.h"

#include "promotion/SelfAdQuitDialog.h"

#include "common/Utils.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/RawImage.h"
#include "engine/ui/Button.h"

namespace bb {

namespace {

void SetVisible(GameObject* node, bool visible)
{
    if (node != nullptr)
        node->SetActive(visible);
}

} // namespace

void SelfAdInterstitial::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("uiAdImage", uiAdImage);
    b.Bind("uiAdTag", uiAdTag);
    b.Bind("uiCloseBtn", uiCloseBtn);
}

void SelfAdInterstitial::Awake()
{
    if (Button* close = uiCloseBtn.Get()) {
        const Ref<SelfAdInterstitial> self(this);
        // The listener asks its Ref again at each click, so a dialog that has gone is skipped.
        close->onClick.AddListener(
            [self] {
                if (SelfAdInterstitial* dialog = self.Get())
                    dialog->Close(true);
            },
            kCloseAction);
    }
}

void SelfAdInterstitial::SetAd(const std::optional<SelfAdUnit>& unit)
{
    Log::Info("SetAd adUnit = {}", unit ? unit->assetName : std::string());
    adUnit = unit;
}

void SelfAdInterstitial::ShowAdInterstitial(Callback<> cb)
{
    closeCb = std::move(cb);
    SetVisible(uiAdImage ? uiAdImage->GetGameObject() : nullptr, false);
    SetVisible(uiAdTag ? uiAdTag->GetGameObject() : nullptr, false);
    SetVisible(uiCloseBtn ? uiCloseBtn->GetGameObject() : nullptr, false);
    // The dialog's node runs the loader; its template starts invisible (scaled away, faded out),
    // so nothing shows before Show.
    GetGameObject()->SetActive(true);
    // A second request while a picture loads replaces the first: only the latest one shows.
    StartRoutine(DoShowAdInterstitial(++mLoadSerial));
}

Routine SelfAdInterstitial::DoShowAdInterstitial(uint64_t serial)
{
    if (adUnit && uiAdImage)
        co_await Utils::SetTexture(uiAdImage, adUnit->texutre);
    // Two quick requests get serials 1 and 2; when the first resumes, its 1 no longer matches
    // mLoadSerial, so it stops without showing anything.
    if (serial != mLoadSerial)
        co_return;
    SetVisible(uiAdImage ? uiAdImage->GetGameObject() : nullptr, true);
    SetVisible(uiCloseBtn ? uiCloseBtn->GetGameObject() : nullptr, true);
    Show(true);
}

void SelfAdInterstitial::OnAdClick() { SelfAdQuitDialog::OpenStoreLink(adUnit, "SelfAdInterstitial"); }

void SelfAdInterstitial::AfterClose()
{
    // Taken out and cleared before the call, so the action runs once and may itself show the
    // dialog again with a new closeCb.
    Callback<> once = closeCb;
    closeCb.Clear();
    if (once)
        once();
}

} // namespace bb
