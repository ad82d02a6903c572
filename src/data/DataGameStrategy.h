#pragma once

#include "common/ProcessSingleton.h"
#include "data/BallStrategy.h"
#include "data/ShootStrategy.h"
#include "data/Strategy.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace bb {

// The shooter's difficulty: the ball-count and launch-angle tables with their drifting weights
// and the pause between volleys. Every game starts from fresh tables (ResetAllData) read from
// the online parameters "game_start_opts" and "game_ball_opts"; missing or unusable tables
// fall back to the built-in default. Difficulty rises with score: each step shortens the pause
// (down to minDelay), moves the ball weights and narrows the launch speeds' centre band.
//
// Unreadable numbers: a "score_step" that is not a decimal integer, and a "shoot_delay" whose
// three parts are not plain decimals (or give a negative or longer than kMaxDelay pause), are
// logged ("Strategy ...") and ignored, so the defaults apply. A "ball" or "shoot" entry with a
// wrong field count or a field that is not a plain number is logged and skipped; a table that
// ends up empty takes the built-in entries. A parameter longer than kMaxParamLength is logged
// and ignored whole, and a table keeps at most kMaxEntries entries, so a game always starts
// with small, usable tables.
//
// Single instance, main thread only. The launcher reads `delay` before every pause.
class DataGameStrategy : public ProcessSingleton<DataGameStrategy> {
public:
    using BallStrategy = bb::BallStrategy;
    using ShootStrategy = bb::ShootStrategy;

    static constexpr const char* kStartOptsName = "game_start_opts";
    static constexpr const char* kBallOptsName = "game_ball_opts";
    // The built-in tables, in the grammar of "game_ball_opts".
    static constexpr const char* kDefaultBallOpts =
        "ball=1/65/20/65/-5,2/10/10/20/5,3/10/10/20/5,4/5/5/20/5,5/10/10/20/5;"
        "shoot=30/40/1.5/2.3/3.6/4.1/90/30/-5,45/50/1.7/2.5/3.8/4.3/90/30/-5,60/10/1.9/3.0/4.5/5.1/90/30/-5";
    // The pause when no usable "shoot_delay" is configured.
    static constexpr float kDefaultDelay = 1.5f;
    static constexpr float kDefaultMinDelay = 0.5f;
    static constexpr float kDefaultIncDelay = -0.1f;
    // Limits that keep a broken configuration from producing a game that cannot be played.
    static constexpr float kMaxDelay = 60.0f;
    static constexpr std::size_t kMaxParamLength = 16 * 1024;
    static constexpr std::size_t kMaxEntries = 64;

    // Called at the start of every game: clears the tables and numbers, reads the online
    // parameters (InitFromUmeng), then one ball step and one launch step. The pause is not
    // stepped here.
    void ResetAllData();
    // Reads both online parameters into the tables; does nothing while `inited` is true.
    void InitFromUmeng();
    // Appends the built-in entries to the tables; true when both tables are non-empty after.
    bool InitFromDefault();
    // Append the entries of one "ball" / "shoot" value ("e1,e2,..."); bad entries are skipped.
    void ParseBallParams(std::string_view confStr);
    void ParseShootParams(std::string_view confStr);
    // One difficulty step (pause, ball half, launch half) when score - mScore >= mStep.
    void AdjustStrategy(int score);
    void AdjustBallStrategy();
    void AdjustShootStrategy();
    // AdjustStrategy(score), then a new queue of volleys drawn from the tables. Tables that were
    // never loaded (no ResetAllData yet) are loaded first, so the queue is never empty.
    Strategy GetStrategyByScore(int score);

    bool inited = false;                     // the tables are loaded for the current game
    std::vector<BallStrategy> ballStrategy;  // sorted by weight ascending after each step
    std::vector<ShootStrategy> shootStrategy; // sorted by weight ascending
    int mScore = 0;                          // score at the last difficulty step
    int mTotalBallWeight = 0;                // sum of the ball weights
    int mTotalShootWeight = 0;               // sum of the launch weights
    int mStep = 0;                           // score distance between steps ("score_step")
    float delay = 0;                         // current pause between volleys, seconds
    float minDelay = 0;                      // floor of delay
    float incDelay = 0;                      // change of delay at each step

private:
    friend ProcessSingleton;
    DataGameStrategy() = default;

    void ReadStartOpts(std::string_view text);
    void ReadBallOpts(std::string_view text);
};

} // namespace bb
