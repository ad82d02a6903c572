/*
 * Queues the video as the after-close callback, so it opens once the tip closes.
 */
#include "screens/UITipNoStars.h"

#include "screens/DialogActions.h"

namespace bb {

void UITipNoStars::WatchVideo()
{
    if (mChosen)
        return;
    mChosen = true;
    afterCloseCallback = Callback<>([] { DialogActions::OpenVideo(DialogActions::WatchVideoAction({})); });
    Close(true);
}

} // namespace bb
