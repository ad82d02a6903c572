/*
 * Fills the gift dialog's picture and labels for a coin amount. A zero amount takes its own path,
 * which leaves tipsNum and the amount label as they were.
 */
#include "screens/UITipGetGift.h"

#include "engine/core/FieldBinder.h"
#include "engine/render/Text.h"

#include <string>

namespace bb {

void UITipGetGift::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mGiftBulb", mGiftBulb);
    b.Bind("mTipsNum", mTipsNum);
    b.Bind("mTipsDesc", mTipsDesc);
}

void UITipGetGift::SetGiftText(int giftnum)
{
    if (giftnum == 0) {
        if (mGiftBulb)
            mGiftBulb->SetActive(false);
        if (mTipsDesc)
            mTipsDesc->SetText(kNoGiftText);
        return;
    }
    // Switched on again because an earlier zero gift on this dialog may have hidden it.
    if (mGiftBulb)
        mGiftBulb->SetActive(true);
    tipsNum = giftnum;
    if (mTipsNum)
        mTipsNum->SetText("+" + std::to_string(giftnum));
    if (mTipsDesc)
        mTipsDesc->SetText(kGiftText);
}

void UITipGetGift::OKBtn() { Close(true); }

} // namespace bb
