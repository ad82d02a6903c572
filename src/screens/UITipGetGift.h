#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

namespace bb {

class Text;

// Announces coins the player received (a watched video, a share, a collected download); the UI
// controller has already added them. A gift of 0 coins tells the player to come back tomorrow
// and shows no gift picture.
//
// Layout fields: mGiftBulb (the gift picture with its amount), mTipsNum (amount label),
// mTipsDesc (text label).
class UITipGetGift : public UIFloatDialog {
    BB_COMPONENT(UITipGetGift)
public:
    static constexpr const char* kGiftText = "Congratulations!\nGet Gift!";
    static constexpr const char* kNoGiftText = "You have already solved it.\nCome back tomorrow!";

    Ref<GameObject> mGiftBulb;
    Ref<Text> mTipsNum;
    Ref<Text> mTipsDesc;
    int tipsNum = 0;

    void SetGiftText(int giftnum);
    void OKBtn();

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
