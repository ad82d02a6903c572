/*
 * Plays one game headless in a worker process and reports it as text lines on a file descriptor.
 * Play presets the save records, seeds the run, installs the emulated device and lets a bot play
 * in the engine's frame loop. A GameWatch hooked to the start and end of each frame waits for the
 * parameter table, writes "B" lines as signs of life, keeps the latest figures and quits the
 * engine when the game is over. One "R" line with the JSON record follows, and the process leaves
 * through _exit, so Play does not return.
 */
#include "app/SimulateGame.h"

#include "app/AutoplayBot.h"
#include "app/Launcher.h"
#include "app/SimulateRecord.h"

#include "gameplay/GameComponents.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"
#include "data/DataGameTargetSave.h"
#include "data/DataUser.h"
#include "data/DataUserSave.h"
#include "data/GameSaveData.h"
#include "device/DesktopDevice.h"
#include "device/DesktopOnlineConfigAgent.h"
#include "device/DeviceBridge.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/host/WindowHost.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <optional>
#include <thread>

namespace bb {

namespace {

// The launcher's identity of the game on the emulated phone.
constexpr const char* kPackageId = "com.bounceback.game";
constexpr const char* kDisplayName = "BounceBack";
// Longest wall time the frame loop is held for the table's fetch (a local file: milliseconds).
constexpr auto kTableWait = std::chrono::seconds(20);

void WriteLine(int fd, const std::string& line)
{
    std::string data = line + "\n";
    const char* p = data.data();
    size_t left = data.size();
    // write may take only part of the data or be interrupted by a signal, so the loop goes on from
    // where it stopped until the whole line is out.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the simulator is gone; nothing to tell
        p += n;
        left -= static_cast<size_t>(n);
    }
}

AutoplayBot::ContinuePolicy BotPolicy(SimulateOptions::Continue policy)
{
    switch (policy) {
    case SimulateOptions::Continue::Never: return AutoplayBot::ContinuePolicy::Never;
    case SimulateOptions::Continue::Always: return AutoplayBot::ContinuePolicy::Always;
    // Leaves the switch for the return below, which also answers for a value outside the enum.
    case SimulateOptions::Continue::Coins: break;
    }
    return AutoplayBot::ContinuePolicy::Coins;
}

// Null when the bridge's online configuration is of another type, so callers check it.
DesktopOnlineConfigAgent* Agent() { return dynamic_cast<DesktopOnlineConfigAgent*>(DeviceBridge::GetOnlineConfig()); }

// Follows the one game of the worker from the frame loop's end of frame: its start, its figures
// as they stand, its end; and holds the loop at the start of a frame while the table is being
// fetched.
class GameWatch {
public:
    // The cap is counted in frames at 60 a second: 10 minutes give 10 * 60 * 60 = 36000 frames,
    // with a fraction of a frame dropped. The spec is kept by reference and must outlive the
    // watch.
    GameWatch(const SimulateGame::Spec& spec, int channel, Engine& engine)
        : mSpec(spec), mChannel(channel), mEngine(engine),
          mCapFrames(static_cast<uint64_t>(spec.maxGameMinutes * 60.0 * 60.0))
    {
        // Both services capture `this`, so the destructor removes them and the class cannot be
        // copied.
        mBegin = engine.AddService(FramePhase::BeginFrame, [this] { HoldForTable(); });
        mEnd = engine.AddService(FramePhase::EndFrame, [this] { Look(); });
    }
    ~GameWatch()
    {
        mEngine.RemoveService(mBegin);
        mEngine.RemoveService(mEnd);
    }
    GameWatch(const GameWatch&) = delete;
    GameWatch& operator=(const GameWatch&) = delete;

    SimulateRecord Record() const;
    bool Played() const { return mError.empty() && mStarted; }

private:
    // The figures of the latest frame in which the first game was still the current one. Record
    // reads them after the loop has ended, when the live counters may already belong to a next
    // game.
    struct Snapshot {
        GameRunStats::Game game;
        int score = 0;
        int targetAmount = 0;
        uint64_t frame = 0;
    };

    void HoldForTable();
    void Look();
    void Fail(std::string why)
    {
        // The first error is kept, since a later one may only follow from it.
        if (mError.empty())
            mError = std::move(why);
        mEngine.Quit();
    }
    void Take(const UIGame& game);
    static const DataGameTargetSave* CurrentTarget()
    {
        const DataGameTarget* targets = DataGameTarget::Instance();
        return targets ? targets->mCurrentTarget() : nullptr;
    }

    const SimulateGame::Spec& mSpec;
    int mChannel;
    Engine& mEngine;
    Engine::ServiceId mBegin = 0, mEnd = 0;
    uint64_t mCapFrames;
    // Set once the game has started; from then on no frame is held.
    bool mTableChecked = false;
    bool mStarted = false;
    bool mEnded = false;
    bool mTruncated = false;
    // The target as it stood when the game started. The amount at the start is needed because a
    // target can carry progress from before, which is not this game's.
    int mTargetIndex = -1;
    int mTargetStart = 0;
    int mTargetGoal = 0;
    std::string mError;
    Snapshot mLast;
};

void GameWatch::HoldForTable()
{
    if (mTableChecked)
        return;
    DesktopOnlineConfigAgent* agent = Agent();
    // Returns without marking the table as checked, so a fetch that begins in a later frame is
    // still waited for.
    if (!agent || !agent->IsFetching())
        return;
    // The fetch runs on the agent's own worker thread; no frame passes until it has landed, so
    // the home screen (and the bot's press of its play control) come after it in every run.
    const auto deadline = std::chrono::steady_clock::now() + kTableWait;
    while (agent->IsFetching() && std::chrono::steady_clock::now() < deadline) {
        (void)agent->CurrentParams(); // takes a posted fetch in
        // Asked again because the call above may just have taken the result in, and then no sleep
        // is needed.
        if (agent->IsFetching())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (agent->IsFetching())
        Fail(fmt::format("the online-configuration agent did not deliver {} within {} s", mSpec.tableFile,
                         kTableWait.count()));
}

void GameWatch::Take(const UIGame& game)
{
    mLast.game = GameRunStats::CurrentGame();
    mLast.score = game.GetScore();
    const DataGameTargetSave* target = CurrentTarget();
    mLast.targetAmount = target ? target->currentAmount : 0;
    mLast.frame = Time::FrameCount();
}

void GameWatch::Look()
{
    const uint64_t frame = Time::FrameCount();
    // Written before any early return below, so the beat goes on while the game has yet to start.
    // It stops when the frame loop stalls.
    if (frame % SimulateGame::kBeatFrames == 0)
        WriteLine(mChannel, fmt::format("B {}", frame));
    UIGame* game = UIGame::Current();
    const int64_t games = GameRunStats::Games();
    if (!mStarted) {
        if (games >= 1 && game) {
            mStarted = true;
            // What the difficulty strategy has just read at StartGame.
            std::map<std::string, std::string> served;
            if (DesktopOnlineConfigAgent* agent = Agent())
                for (const auto& [name, value] : agent->CurrentParams())
                    served.emplace(name, value);
            mTableChecked = true;
            // Names and values must all match, and an extra parameter fails too. The message gives
            // only the two counts, so equal counts in it mean that some name or value differs.
            if (served != mSpec.params) {
                Fail(fmt::format("the game started with {} online parameters instead of the {} of the table",
                                 served.size(), mSpec.params.size()));
                return;
            }
            const DataGameTarget* targets = DataGameTarget::Instance();
            const DataGameTargetSave* target = CurrentTarget();
            mTargetIndex = targets ? targets->mCurrentTargetIndex() : -1;
            mTargetStart = target ? target->currentAmount : 0;
            mTargetGoal = target ? target->targetAmount : 0;
            Take(*game);
        } else if (frame > SimulateGame::kStartLimitFrames) {
            Fail(fmt::format("no game started within {} frames", SimulateGame::kStartLimitFrames));
        }
        return;
    }
    // A retry starts the next game in the same frame: the figures are those of the frame before.
    if (games == 1 && game)
        Take(*game);
    // The game is over when a second one has been counted, when its UI is gone or when it was
    // given up. This comes before the cap, so a game that ends on the cap's frame counts as ended,
    // not truncated.
    if (games > 1 || !game || game->gameGiveUp) {
        mEnded = true;
        mEngine.Quit();
        return;
    }
    // Counted from the game's own start, so the frames spent on loading and the home screen do not
    // use up the cap.
    const uint64_t played = frame - GameRunStats::CurrentGame().startFrame;
    if (played >= mCapFrames) {
        mTruncated = true;
        mEngine.Quit();
        return;
    }
    // The test hooks act on this one frame of the game. A cap at or below kFaultFrame returns
    // above, and then they do not fire.
    if (played == SimulateGame::kFaultFrame) {
        if (mSpec.crash) {
            Log::Error("SimulateGame: test hook: crashing game {}", mSpec.index);
            ::raise(SIGSEGV);
        }
        if (mSpec.hang) {
            Log::Error("SimulateGame: test hook: hanging game {}", mSpec.index);
            // pause returns after a handled signal, hence the loop. No frame ends any more, so the
            // "B" lines stop.
            for (;;)
                ::pause();
        }
    }
}

SimulateRecord GameWatch::Record() const
{
    SimulateRecord r;
    r.index = mSpec.index;
    r.table = mSpec.table;
    r.seed = mSpec.seed;
    r.skill = mSpec.skill;
    // Without a finished or truncated game the record carries only its identity, the reason and
    // the frame reached. The second text is for a loop that came back although the watch had noted
    // neither an error nor an end.
    if (!Played() || (!mEnded && !mTruncated)) {
        r.failure = !mError.empty() ? mError : "the game ran out of frames before it ended";
        r.frame = Time::FrameCount();
        return r;
    }
    const GameRunStats::Game& g = mLast.game;
    // An ended game is timed to its last game over, so what follows on screen does not count; the
    // last frame seen stands in when no game over was noted. Start at frame 300 and game over at
    // 3900 give 3600 / 60 = 60 seconds.
    const uint64_t end = mTruncated ? mLast.frame : (g.lastGameOverFrame ? g.lastGameOverFrame : mLast.frame);
    r.ok = true;
    r.truncated = mTruncated;
    r.timeSeconds = static_cast<double>(end - g.startFrame) / 60.0;
    r.score = mLast.score;
    r.shots = g.shots;
    r.collected = g.collected;
    r.lost = g.lost;
    // Only what was collected or lost enters the rate: 30 collected and 10 lost give 0.75, and
    // none of either gives 0 instead of a division by zero.
    const int64_t ended = g.collected + g.lost;
    r.collectionRate = ended > 0 ? static_cast<double>(g.collected) / static_cast<double>(ended) : 0.0;
    // Shifted by one: entry 0 of the record is entry 1 of the game's counts, whose entry 0 is not
    // reported.
    for (size_t k = 0; k < r.volleys.size(); ++k)
        r.volleys[k] = g.volleys[k + 1];
    r.coins = g.coins;
    using Tool = GameRunStats::Tool;
    r.rankUpTouches = g.toolTouches[static_cast<size_t>(Tool::RankUp)];
    r.doubleBallTouches = g.toolTouches[static_cast<size_t>(Tool::DoubleBall)];
    r.coinTouches = g.toolTouches[static_cast<size_t>(Tool::AddCoin)];
    r.paidContinues = g.paidContinues;
    r.freeContinues = g.freeContinues;
    r.targetIndex = mTargetIndex;
    r.targetGoal = mTargetGoal;
    r.targetProgress = mLast.targetAmount - mTargetStart;
    // Without a target the goal is 0, which must not count as finished. With a start of 40, a goal
    // of 100 and 100 reached, the progress is 60 and the target is finished.
    r.targetFinished = mTargetGoal > 0 && mLast.targetAmount >= mTargetGoal;
    return r;
}

} // namespace

bool SimulateGame::PresetRecords(int openingSet, int coins, std::string& why)
{
    GameSaveData* storage = GameSaveData::Instance();
    if (!storage) {
        why = "no save storage";
        return false;
    }
    // Targets before the opening set are stored as completed: with openingSet 2, entries 0 and 1
    // get their full amount and the finished mark, and the game is set to start with 2.
    std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
    for (int i = 0; i < openingSet && i < static_cast<int>(ladder.size()); ++i) {
        ladder[static_cast<size_t>(i)].currentAmount = ladder[static_cast<size_t>(i)].targetAmount;
        ladder[static_cast<size_t>(i)].finished = true;
    }
    storage->SaveText(DataGameTarget::dataGameTargetName, DataGameTargetSave::ListToJson(ladder));
    storage->Save(DataGameTarget::dataStartGameWithName, static_cast<int32_t>(openingSet));
    DataUserSave user;
    user.coins = coins;
    storage->Save(DataUser::DataUserSaveName, user);
    return true;
}

// The record of a game that could not be played, and the worker's end.
[[noreturn]] static void Unplayable(const SimulateGame::Spec& spec, int channel, const std::string& why)
{
    // Takes the same "R" form as a played game, so the reader needs only one format; `failure`
    // tells them apart.
    SimulateRecord r;
    r.index = spec.index;
    r.table = spec.table;
    r.seed = spec.seed;
    r.skill = spec.skill;
    r.failure = why;
    WriteLine(channel, "R " + r.ToJson().dump());
    // _exit does not flush the stdio buffers, so log text still in them would be lost without
    // this.
    std::fflush(nullptr);
    ::_exit(3);
}

void SimulateGame::Play(const Spec& spec, int channel)
{
    Log::SetPrintLevel(spec.detailedLog ? LogLevel::Info : LogLevel::Warn);
    // Must come before the presets, which are written to the save storage, so that they land in
    // this game's own folder.
    Files::SetDataDir(spec.dataDir);
    if (FileResult made = Files::CreateDirectories(spec.dataDir); !made)
        Unplayable(spec, channel, made.message);
    std::string why;
    if (!PresetRecords(spec.openingSet, spec.coins, why))
        Unplayable(spec, channel, why);

    // The same seed goes to the game's random numbers and to the emulated device, so that both
    // repeat for the same spec.
    Random::Seed(spec.seed);
    GameRunStats::Reset();
    DesktopDevice::Install({kPackageId, kDisplayName, {}, spec.tableFile, spec.testAds, spec.seed});

    Engine engine;
    engine.SetUnseen(!spec.seen);
    RegisterGameComponents();
    WindowHost::Options hostOptions;
    hostOptions.mode = WindowHost::Mode::Headless;
    std::unique_ptr<WindowHost> host = WindowHost::Open(engine, hostOptions);
    if (!host)
        Unplayable(spec, channel, "no headless host");
    AutoplayBot bot(static_cast<float>(spec.skill));
    bot.SetContinuePolicy(BotPolicy(spec.continuePolicy));
    // The bot and the watch are hooked in before the scene loads, so they are there from the
    // loop's first frame.
    bot.Attach(engine);
    GameWatch watch(spec, channel, engine);
    const std::string scene = Launcher::DefaultScene();
    if (!engine.LoadScene(scene))
        Unplayable(spec, channel, "the scene " + scene + " could not be loaded");
    // No frame limit is given here: the watch quits the engine at the game's end, at the cap, on
    // an error or when no game starts in time.
    host->Run(std::nullopt);
    // Status 0 says only that the game started and no error was noted; whether it ended, was
    // truncated or ran out of frames stands in the record.
    WriteLine(channel, "R " + watch.Record().ToJson().dump());
    std::fflush(nullptr);
    ::_exit(watch.Played() ? 0 : 3);
}

} // namespace bb
