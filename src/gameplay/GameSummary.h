#pragma once

#include <nlohmann/json_fwd.hpp>

namespace bb {

// Fills `out` (a JSON object) with the state of play for the launcher's summary line: games,
// score (of the current or last game), best, coins, shots, collected, lost (run totals),
// ballsInPlay, targetIndex and targetAmount (the current challenge and its count so far, -1 and
// 0 when every target is finished) and lastGameOverFrame (0 before the first game over).
void GameSummary(nlohmann::json& out);

} // namespace bb
