#pragma once

#include "ui/UIFloatDialog.h"

namespace bb {

// Tells the player that no video can be watched now (UIControl::ShowVideoUnavailable). Its
// content is its layout; it closes through the dialog framework.
class UITipVideoUnavailable : public UIFloatDialog {
    BB_COMPONENT(UITipVideoUnavailable)
};

} // namespace bb
