#pragma once

#include "ui/UIDialog.h"

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace bb {

class Text;
class UIThemeItem;

// The theme shop: nine slots, the game's three ball themes and six coming-soon places, with the
// coin balance. A locked theme is bought for 300 coins and selected at once; an owned one is
// selected with a tap. The slots follow the stored theme states through a refresh that spreads
// over four frames (slot 0, then 1-3, 4-6, 7-8). While shown it refreshes the coin label on
// every "UPDATE_COINS" message. The back key closes it and shows the home screen again.
//
// Template fields: mCoinsTxt, mParent (where the slots go), plus the dialog's anims. The back
// button binds UITheme.DoClose.
class UITheme : public UIDialog {
    BB_COMPONENT(UITheme)
public:
    static constexpr int kSlotCount = 9;

    Ref<Text> mCoinsTxt;
    Ref<GameObject> mParent;
    std::vector<Ref<UIThemeItem>> mThemeItemList;

    void BeforeShow() override;
    void AfterShow() override;
    void AfterClose() override;

    void UpdateCoins();
    // Starts the slot refresh.
    void UpdateItemState();

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;

private:
    Routine DoUpdateItemState();
    void ListenForCoins(bool on);

    bool mListening = false;
};

} // namespace bb
