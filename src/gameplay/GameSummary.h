#pragma once

#include <nlohmann/json_fwd.hpp>

namespace bb {

// Fills `out` (a JSON object) with the state of play for the launcher's summary line: games,
// score (of the current or last game), best, coins, shots, collected, lost (run totals),
// ballsInPlay, targetIndex and targetAmount (the current challenge and its count so far, -1 and
// 0 when every target is finished), lastGameOverFrame (0 before the first game over), top (the
// class name of the UI controller's current top dialog, null without one) and open (the class
// names of the active screens and pop-ups, bottom first by drawing order).
void GameSummary(nlohmann::json& out);

} // namespace bb
