#pragma once

#include "ui/UIFloatDialog.h"

namespace bb {

// Tells the player that the coins do not cover a continue, opened by the continue dialog. It
// offers a rewarded video for coins: accepting closes the tip and takes the way into the video
// (without a completion action, so the video's coins arrive with the gift dialog); the player
// then presses continue again. Off the phone the tip only closes.
class UITipNoStars : public UIFloatDialog {
    BB_COMPONENT(UITipNoStars)
public:
    void WatchVideo();

private:
    bool mChosen = false;
};

} // namespace bb
