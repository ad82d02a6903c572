#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace bb {

class Image;
class Text;
class UITheme;

// One slot of the theme shop in one of four looks: locked (with its price and a buy button),
// owned (a select button), selected, or coming soon for ids past the game's themes. Buying
// costs 300 coins and selects the theme; with fewer coins nothing happens, and the locked look
// says so beforehand: its price in the short colour and a greyed buy button (it follows the
// balance while shown). Selecting a theme changes the picture of every ball from the next one
// drawn.
//
// Template fields: mNormal, mSelected, mLock, mCommingSoon, mBallImgs (the slot's pictures),
// mSuits (one preview picture per slot id, nine), mBuy and mBuyShort (the buy button as it
// looks with enough coins and with too few), mPriceTxt, mPriceColor and mShortPriceColor (the
// price and its two colours). Buttons bind UIThemeItem.Unlock and UIThemeItem.Select.
class UIThemeItem : public Component {
    BB_COMPONENT(UIThemeItem)
public:
    static constexpr const char* kTemplate = "Prefabs/UIThemeItem";
    static constexpr int kPrice = 300;
    // Slot 0's pictures are drawn at this size; the others at their picture's own size.
    static constexpr float kFirstSlotPictureSize = 45.0f;

    Ref<GameObject> mNormal;
    Ref<GameObject> mSelected;
    Ref<GameObject> mLock;
    Ref<GameObject> mCommingSoon;
    Ref<GameObject> mBuy;
    Ref<GameObject> mBuyShort;
    Ref<Text> mPriceTxt;
    Color mPriceColor{1, 1, 1, 1};
    Color mShortPriceColor{1, 0, 0, 1};
    std::vector<Ref<Image>> mBallImgs;
    std::vector<std::string> mSuits;
    int mId = -1;
    // The shop that holds the slot; the UI controller's theme screen when not set.
    Ref<UITheme> mOwner;

    // A new slot from its template under `parent` (position zero, scale one) for theme `id`;
    // null (logged) when the template is missing.
    static UIThemeItem* Create(GameObject* parent, int id);

    // 0 locked, 1 owned, -1 coming soon, anything else (2) selected.
    void SetState(int state);
    // The look SetState last chose (0, 1, 2 or -1); -2 before the first.
    int GetShownState() const { return mShownState; }
    // Shows the price as one the player can pay with `coins` or not.
    void ShowAffordable(int coins);
    bool IsShownAffordable() const { return mShownAffordable; }
    void Unlock();
    void Select();

    void BindFields(FieldBinder& b) override;

private:
    UITheme* Owner() const;
    int mShownState = -2;
    bool mShownAffordable = true;
};

} // namespace bb
