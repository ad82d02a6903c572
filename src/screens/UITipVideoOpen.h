#pragma once

#include "ui/UIFloatDialog.h"

namespace bb {

// Tells the player that a rewarded video is about to start (UIControl::ShowVideoOpen). Its
// content is its layout; it closes through the dialog framework, and at once when the video's
// reward or continue arrives (UIControl::CheckVideoOpenClose).
class UITipVideoOpen : public UIFloatDialog {
    BB_COMPONENT(UITipVideoOpen)
};

} // namespace bb
