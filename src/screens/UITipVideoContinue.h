#pragma once

#include "ui/UIFloatDialog.h"

namespace bb {

// The offer to continue the game by watching a rewarded video, opened from the continue
// dialog's video button. Accepting closes it and then takes the way into the video; a video
// watched to the end broadcasts "GAME_CONTINUE", which the continue dialog turns into the free
// continue. Off the phone the tip only closes.
class UITipVideoContinue : public UIFloatDialog {
    BB_COMPONENT(UITipVideoContinue)
public:
    void WatchVideoToContinueGame();

private:
    bool mChosen = false;
};

} // namespace bb
