/*
 * Closes the exit question, then asks the ad SDK to send the game to the back.
 */
#include "screens/UIQuitWindow.h"

#include "monetisation/AdSdk.h"

namespace bb {

void UIQuitWindow::Exit()
{
    Close(true);
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->SentToBack();
}

} // namespace bb
