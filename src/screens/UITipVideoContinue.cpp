/*
 * Holds the video back until the offer has closed; its completion action broadcasts the continue
 * message.
 */
#include "screens/UITipVideoContinue.h"

#include "screens/DialogActions.h"

#include "common/MessageBus.h"

namespace bb {

void UITipVideoContinue::WatchVideoToContinueGame()
{
    // Further presses during the exit animation are ignored.
    if (mChosen)
        return;
    mChosen = true;
    afterCloseCallback = Callback<>([] {
        DialogActions::OpenVideo(
            DialogActions::WatchVideoAction(Callback<>([] { MessageBus::Broadcast("GAME_CONTINUE"); })));
    });
    Close(true);
}

} // namespace bb
