#pragma once

#include "engine/Ref.h"

#include <cstdint>
#include <vector>

namespace bb {

class UIDialog;

// Lets one back-key press act on one dialog. During Update every active dialog that sees the
// key go down offers itself; the first dialog LateUpdate of the frame picks the winner and runs
// its DoClose(): the current top dialog if it offered itself, else the live, active offering
// dialog that was shown last. Offers from an earlier frame are forgotten. Main thread only.
class BackKeyArbiter {
public:
    static void Offer(UIDialog* dialog);
    // Picks and runs the winner of this frame, once; later calls in the same frame do nothing.
    static void Resolve();
    // The dialog that would win now (null when none offered itself this frame).
    static UIDialog* Choose();

private:
    static uint64_t& Frame();
    static std::vector<Ref<UIDialog>>& Candidates();
};

} // namespace bb
