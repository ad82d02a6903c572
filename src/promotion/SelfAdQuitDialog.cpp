/*
 * Asks whether to leave the game while showing a promoted app, and holds the store link opener
 * that both promotion dialogs use. SetAd stores the promotion, then ShowQuitDialog hides the
 * content and starts a routine that loads the picture and reveals the dialog. The buttons all go
 * through Close, and AfterClose then runs the caller's action. That action takes no argument, so
 * it does not learn which button was pressed.
 */
#include "promotion/SelfAdQuitDialog.h"

#include "monetisation/AdSdk.h"
#include "promotion/CatalogueText.h"

#include "common/Utils.h"
#include "device/Activity.h"
#include "device/DeviceBridge.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RawImage.h"
#include "engine/ui/Button.h"

namespace bb {

void SelfAdQuitDialog::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("uiAdImage", uiAdImage);
    b.Bind("uiCloseBtn", uiCloseBtn);
    b.Bind("uiMoreBtn", uiMoreBtn);
    b.Bind("uiExitBtn", uiExitBtn);
    b.Bind("uiChild", uiChild);
}

void SelfAdQuitDialog::Awake()
{
    appTagName.clear();
    const Ref<SelfAdQuitDialog> self(this);
    // `self` is captured by reference here, but the inner listener copies it, so the listener
    // stays valid after Awake returns and does nothing once the dialog has gone.
    const auto wire = [&self](Button* button, void (SelfAdQuitDialog::*action)(), const char* name) {
        if (button != nullptr)
            button->onClick.AddListener(
                [self, action] {
                    if (SelfAdQuitDialog* dialog = self.Get())
                        (dialog->*action)();
                },
                name);
    };
    wire(uiCloseBtn.Get(), &SelfAdQuitDialog::onCancelBtn, kCancelAction);
    // The more button asks nothing more of the game: it stays, exactly like the close button.
    wire(uiMoreBtn.Get(), &SelfAdQuitDialog::onCancelBtn, kMoreAction);
    wire(uiExitBtn.Get(), &SelfAdQuitDialog::OnExitBtn, kExitAction);
}

// Loads nothing by itself; the picture is read from adUnit when the dialog is shown. With an empty
// unit the dialog still opens with the template's picture, and a click on it does nothing.
void SelfAdQuitDialog::SetAd(const std::optional<SelfAdUnit>& unit)
{
    Log::Info("SetAd adUnit = {}", unit ? unit->assetName : std::string());
    adUnit = unit;
}

void SelfAdQuitDialog::ShowQuitDialog(Callback<> cb)
{
    closeCb = std::move(cb);
    // Just the content is hidden, while the dialog's own node is switched on to run the loading
    // routine.
    if (GameObject* child = uiChild.Get())
        child->SetActive(false);
    GetGameObject()->SetActive(true);
    // A second request while a picture loads replaces the first: only the latest one shows.
    StartRoutine(DoShowQuitDialog(++mLoadSerial));
}

Routine SelfAdQuitDialog::DoShowQuitDialog(uint64_t serial)
{
    if (adUnit && uiAdImage)
        co_await Utils::SetTexture(uiAdImage, adUnit->texutre);
    // The await may outlast a newer request: a routine started with serial 1 stops here once
    // mLoadSerial is 2, leaving the reveal to the second.
    if (serial != mLoadSerial)
        co_return;
    if (GameObject* child = uiChild.Get())
        child->SetActive(true);
    Show(true);
}

void SelfAdQuitDialog::OpenStoreLink(const std::optional<SelfAdUnit>& unit, const char* who)
{
    if (!unit)
        return;
    // The link is tested before the phone is looked up, so a refused link is logged as such even
    // on a machine without one. `who` names the calling dialog in the log.
    if (!CatalogueText::IsStoreLink(unit->url)) {
        Log::Warn("{} OnAdClick: '{}' is not a market, http or https address; not opened", who,
                  CatalogueText::Preview(unit->url, 120));
        return;
    }
    Activity* activity = DeviceBridge::GetActivity();
    if (activity == nullptr) {
        Log::Info("{} OnAdClick: no phone to open {} on", who, CatalogueText::Preview(unit->url, 120));
        return;
    }
    activity->OpenUrl(unit->url);
}

void SelfAdQuitDialog::OnAdClick() { OpenStoreLink(adUnit, "SelfAdQuitDialog"); }

void SelfAdQuitDialog::onCancelBtn() { Close(true); }

void SelfAdQuitDialog::OnExitBtn()
{
    Close(true);
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->SentToBack();
}

void SelfAdQuitDialog::AfterClose()
{
    // closeCb is emptied before the action runs, so an action that shows this dialog again keeps
    // the new callback it sets.
    Callback<> once = closeCb;
    closeCb.Clear();
    if (once)
        once();
}

} // namespace bb
