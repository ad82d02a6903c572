#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>

namespace bb {

class Button;
class RawImage;
class SelfAdIconData;

// The gift icon on a screen: a small widget that appears once the own promotion's reward board
// is enabled. In the more-games mode (`showMoreDialog`) it opens the more-games list. Otherwise
// it shows the icon of a random promoted app that can be shown (or a "more games" icon of no
// particular app), and a tap shows that app's own interstitial and then picks another icon. In
// icon mode it keeps looking every frame until an icon has loaded; after that it changes only
// when tapped.
//
// The component sits on a node that stays active; `uiGiftGo` (a child) is the widget it hides
// and shows. Layout fields: uiGiftGo, uiGift (the icon picture), uiGiftBtn, showMoreDialog.
// The button's click is named "UIGiftIcon.ShowMore" or "UIGiftIcon.ShowSelfAd".
class UIGiftIcon : public Component {
    BB_COMPONENT(UIGiftIcon)
public:
    static constexpr const char* kShowMoreAction = "UIGiftIcon.ShowMore";
    static constexpr const char* kShowSelfAdAction = "UIGiftIcon.ShowSelfAd";

    Ref<GameObject> uiGiftGo;
    Ref<RawImage> uiGift;
    Ref<Button> uiGiftBtn;
    bool showMoreDialog = false;
    bool hasShow = false;

    void UpdateGiftIcon();
    // The icon shown in icon mode, null before one was picked.
    const std::shared_ptr<SelfAdIconData>& GetIcon() const { return mIcon; }

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void LateUpdate() override;

private:
    void OnGiftClick();

    std::shared_ptr<SelfAdIconData> mIcon;
};

} // namespace bb
