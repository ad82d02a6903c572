// One scripted run of the real game against the real dev server that passes every moment at
// which the game reports an analytics event: tests/app/scripts/analytics/ (journey.txt, its
// parameters and test networks, and expected.jsonl, the events the phone's analytics agent must
// have received, in order). The script waits for its controls, so the server's pace and the
// length of a game never enter it as frame counts.

#include "app/GameProcess.h"
#include "data/DataGameTarget.h"
#include "data/DataGameTargetSave.h"
#include "data/DataUser.h"
#include "data/DataUserSave.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "support/DevServerProcess.h"
#include "support/JsonLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace bb::test {
namespace {

namespace fs = std::filesystem;

const fs::path kJourney = fs::path(BB_RESOURCE_DIR).parent_path() / "tests" / "app" / "scripts" / "analytics";
const fs::path kCatalogue = fs::path(BB_RESOURCE_DIR).parent_path() / "tools" / "devserver" / "sample" / "remote_config";

// The target the journey finishes: the ladder's last open one, one bounce short.
constexpr size_t kOpenTarget = 7;

// A player with no stars whose ladder is finished but for one bounce of target 7 ("Bounce any
// ball", 799 of 800): the first game finishes the ladder, and the later games play with index -1,
// where no target can end a game early. The opening set is the one that target 6 unlocked.
void PresetRecords(const std::string& dataDir)
{
    std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
    ASSERT_GT(ladder.size(), kOpenTarget);
    ASSERT_EQ(ladder[kOpenTarget].targetDesc, "Bounce  any  ball");
    for (size_t i = 0; i < ladder.size(); ++i) {
        ladder[i].currentAmount = i == kOpenTarget ? ladder[i].targetAmount - 1 : ladder[i].targetAmount;
        ladder[i].finished = i != kOpenTarget;
    }
    DataUserSave user;
    user.coins = 0;
    PreferenceStore store(dataDir);
    store.Set(DataGameTarget::dataGameTargetName, DataGameTargetSave::ListToJson(ladder));
    store.Set(DataGameTarget::dataStartGameWithName, std::to_string(kOpenTarget));
    store.Set(DataUser::DataUserSaveName, user.ToJson());
    ASSERT_TRUE(store.Flush().ok);
}

struct Event {
    std::string key, value;
    bool operator==(const Event&) const = default;
};

std::string Show(const std::vector<Event>& events)
{
    std::ostringstream out;
    for (size_t i = 0; i < events.size(); ++i)
        out << "\n  " << i + 1 << ". " << events[i].key << " = " << events[i].value;
    return out.str();
}

TEST(AnalyticsJourneyTest, EveryEventReachesThePhonesAgentAtItsMomentInOrder)
{
    ScratchDir dir;
    DevServerProcess server(dir / "requests.jsonl", {"--params", (kJourney / "params.json").string(), "--root",
                                                     kCatalogue.string()});
    ASSERT_TRUE(server.Ok());
    const std::string data = dir / "data";
    PresetRecords(data);

    // The script ends the run with its last line; the frame limit is only a stop for a script
    // that waits for ever (its last wait is named in the log).
    constexpr int kFrameLimit = 200000;
    std::string log;
    const RunResult run = RunGameKeepingLog(
        "--headless --seed 1 --summary --frames " + std::to_string(kFrameLimit) + " --data-dir " + data +
            " --online-params " + server.Base() + "/params --promo-base " + server.Base() + " --test-ads " +
            (kJourney / "testads.json").string() + " --input " + (kJourney / "journey.txt").string(),
        log);
    ASSERT_EQ(run.exitCode, 0) << log;
    const size_t lastStep = log.rfind("InputScript:");
    EXPECT_EQ(log.find("still waiting for"), std::string::npos)
        << (lastStep == std::string::npos ? log : log.substr(lastStep));
    EXPECT_EQ(log.find("no active control is bound to"), std::string::npos);
    EXPECT_NE(log.find("InputScript: frame "), std::string::npos);
    const nlohmann::json summary = LastJsonLine(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_LT(summary.value("frames", kFrameLimit), kFrameLimit) << "the script's quit ended the run";

    std::vector<Event> expected;
    for (const nlohmann::json& line : JsonLines((kJourney / "expected.jsonl").string())) {
        ASSERT_TRUE(line.is_object() && line["key"].is_string() && line["value"].is_string()) << line;
        expected.push_back({line["key"], line["value"]});
    }
    ASSERT_FALSE(expected.empty());
    // The list passes every moment of the event table at least once: the key (or the start of a
    // key that ends in the target index) with its value (or the start of it).
    const std::pair<const char*, const char*> moments[] = {
        {"GetCheckUrl", "0"},
        {"ShowInterstitial", "admob"},
        {"ShowRewardedVideo", "vg5"},
        {"UmengClickToWatchVideo", "True"},
        {"UmengClickToWatchVideo", "False"},
        {"PlayGame", "UMENG_EVENT_UIHOME_PLAY"},
        {"PlayGame", "UMENG_EVENT_UICHALLENGE_PLAY"},
        {"UMENG_EVENT_GAME_EVENT_7", "start"},
        {"UMENG_EVENT_GAME_FINISH_7", "ball:"},
        {"UMENG_EVENT_GAME_EVENT_7", "finish"},
        {"UMENG_EVENT_GAME_EVENT_7", "nextlevel"},
        {"UMENG_EVENT_GAME_EVENT_-1", "start"},
        {"UMENG_EVENT_GAME_EVENT_-1", "retry"},
        {"UMENG_EVENT_GAME_EVENT_-1", "continue"},
        {"UMENG_EVENT_GAME_EVENT_-1", "continuefree"},
        {"UMENG_EVENT_GAME_OVER_-1", "ball:"},
        {"UMENG_EVENT_GAME_EVENT_-1", "gameover"},
        {"UmengMorePlayNowEvent", "com.bounceback.pebblepilot"},
        {"UmengMoreGetGiftEvent", "com.bounceback.pebblepilot"},
        {"FaceBookShare", "Enter"},
        {"FaceBookShare", "Success"},
        {"FaceBookShare", "Cancel"},
    };
    for (const auto& moment : moments) {
        const auto& [key, value] = moment;
        EXPECT_NE(std::find_if(expected.begin(), expected.end(),
                               [&moment](const Event& e) { return e.key == moment.first && e.value.starts_with(moment.second); }),
                  expected.end())
            << key << " = " << value;
    }

    std::vector<Event> reported;
    for (const nlohmann::json& line : JsonLines(data + "/analytics.jsonl")) {
        ASSERT_TRUE(line.is_object()) << "a line of the agent's record does not parse";
        if (line.value("agent", "") == "game" && line.value("call", "") == "onEvent")
            reported.push_back({line.value("key", ""), line["value"].is_string() ? line["value"].get<std::string>() : "<none>"});
    }
    EXPECT_EQ(reported, expected) << "reported:" << Show(reported) << "\nexpected:" << Show(expected);

    // What the events said happened, as the records have it.
    EXPECT_EQ(summary.value("targetIndex", 0), -1);
    const nlohmann::json requests = server.Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const nlohmann::json& r) { return r.value("path", "") == "/check"; }),
              1);
    server.Stop();
}

} // namespace
} // namespace bb::test
