#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <vector>

namespace bb {

class UIDialog;

// Lets one back-key press act on exactly one dialog: the topmost dialog that wants it.
//
// During Update every active dialog that sees the key go down offers itself; the first dialog
// LateUpdate of the frame picks the winner and runs its DoClose(). A dialog wants the key when it
// is alive, active and enabled, and not already on its way out (its exit animations running after
// a close or a close-to-jump). Among those, the topmost is the one drawn on top: by the sorting
// layer and order of its canvas, then by hierarchy order (later siblings and children draw over
// earlier ones; a pop-up moves itself to the last place when it shows). Two dialogs on one node
// fall back to the one shown last. So a pop-up closing on the key never lets the screen below act
// on the same press, a second press during the pop-up's exit animation goes to the dialog below
// it, and a screen handing over to its son is not closed twice.
//
// Offers from an earlier frame are forgotten. Main thread only.
class BackKeyArbiter {
public:
    static void Offer(UIDialog* dialog);
    // Picks and runs the winner of this frame, once; later calls in the same frame do nothing.
    static void Resolve();
    // The dialog that would win now (null when none that wants the key offered itself).
    static UIDialog* Choose();
    // Whether `a` is drawn over `b` (see above).
    static bool DrawsAbove(const UIDialog& a, const UIDialog& b);

private:
    static uint64_t& Frame();
    static std::vector<Ref<UIDialog>>& Candidates();
};

} // namespace bb
