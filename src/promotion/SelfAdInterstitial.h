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
class Image;
class RawImage;

// The own interstitial (template "UIAdsWindow"): a promoted app's portrait picture over the
// screen, in place of a network's interstitial. ShowAdInterstitial hides the picture, the tag
// and the close button, loads the promotion's picture file (checked before it is decoded; a
// failure keeps the template's picture and is logged) and then shows the dialog with the picture
// and the close button. A click on the picture opens the app's store link and leaves the dialog
// open; the close button and the back key close it, and the close action runs once, when the
// exit animations are over.
//
// Layout fields: uiAdImage (the picture, also the click target bound to
// SelfAdInterstitial.OnAdClick), uiAdTag (the "AD" tag), uiCloseBtn, plus the dialog's anims.
class SelfAdInterstitial : public UIFloatDialog {
    BB_COMPONENT(SelfAdInterstitial)
public:
    static constexpr const char* kTemplate = "UIAdsWindow";
    static constexpr const char* kCloseAction = "SelfAdInterstitial.Close";

    Ref<RawImage> uiAdImage;
    Ref<Image> uiAdTag;
    Ref<Button> uiCloseBtn;
    std::vector<std::string> appTagName;
    Callback<> closeCb;
    std::optional<SelfAdUnit> adUnit;

    void SetAd(const std::optional<SelfAdUnit>& unit);
    void ShowAdInterstitial(Callback<> closeCb);
    void OnAdClick();

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void AfterClose() override;

private:
    Routine DoShowAdInterstitial(uint64_t serial);
    uint64_t mLoadSerial = 0;
};

} // namespace bb
