#pragma once

#include "ui/UIFloatDialog.h"

namespace bb {

// The plain exit question of the home screen's back key, used when the own promotion has no
// quit picture to show (AdSdk::ShowQuit). Staying closes it; Exit closes it and sends the game
// to the background (the game keeps running behind other apps). The back key closes it, which
// means staying.
class UIQuitWindow : public UIFloatDialog {
    BB_COMPONENT(UIQuitWindow)
public:
    void Exit();
};

} // namespace bb
