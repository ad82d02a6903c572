#pragma once

#include "ui/UIFloatDialog.h"

namespace bb {

// The how-to-play guide, opened from the option and pause dialogs (UIControl::ShowGuide). Its
// pictures and words are its layout; it closes through the dialog framework.
class UITipGuide : public UIFloatDialog {
    BB_COMPONENT(UITipGuide)
};

} // namespace bb
