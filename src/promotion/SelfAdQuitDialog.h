#pragma once

#include "promotion/SelfAdUnit.h"
#include "ui/UIFloatDialog.h"

#include "common/Callback.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bb {

class Button;
class RawImage;

// The exit question with a promoted app (template "UIAdQuit"), opened by the home screen's back
// key when the own promotion has an app for the "quit" slot. Its content stays hidden until the
// promotion's picture has loaded (or failed to: the template's picture stays), then the dialog
// shows. A click on the picture opens the app's store link; "Stay" and the more button both
// close it (the game goes on), the back key too; "Exit" closes it and sends the game to the
// background. The close action runs once, when the dialog has closed.
//
// Layout fields: uiAdImage (click target bound to SelfAdQuitDialog.OnAdClick), uiCloseBtn,
// uiMoreBtn, uiExitBtn, uiChild (the visible content), plus the dialog's anims.
class SelfAdQuitDialog : public UIFloatDialog {
    BB_COMPONENT(SelfAdQuitDialog)
public:
    static constexpr const char* kTemplate = "UIAdQuit";
    static constexpr const char* kCancelAction = "SelfAdQuitDialog.onCancelBtn";
    static constexpr const char* kMoreAction = "SelfAdQuitDialog.More";
    static constexpr const char* kExitAction = "SelfAdQuitDialog.OnExitBtn";

    Ref<RawImage> uiAdImage;
    Ref<Button> uiCloseBtn;
    Ref<Button> uiMoreBtn;
    std::vector<std::string> appTagName;
    Callback<> closeCb;
    std::optional<SelfAdUnit> adUnit;
    Ref<Button> uiExitBtn;
    Ref<GameObject> uiChild;

    void SetAd(const std::optional<SelfAdUnit>& unit);
    void ShowQuitDialog(Callback<> cb);
    void OnAdClick();
    void OnExitBtn();
    void onCancelBtn();

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void AfterClose() override;

    // Opens a promotion's store link with the phone (both promotion dialogs): only market, http
    // and https links; anything else is logged and never opened.
    static void OpenStoreLink(const std::optional<SelfAdUnit>& unit, const char* who);

private:
    Routine DoShowQuitDialog(uint64_t serial);
    uint64_t mLoadSerial = 0;
};

} // namespace bb
