#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

namespace bb::test {
namespace {

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample";

struct Ask {
    bool show;
    int count;
};

// The rating prompt's decisions at the run's game ends, from its log lines, in order.
std::vector<Ask> AsksIn(const std::string& log)
{
    static const std::regex line(R"(RateController IsShowRate show = (true|false), saveData\.askedRateTime = (\d+), rate_pop: 3)");
    std::vector<Ask> asks;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        asks.push_back({(*it)[1] == "true", std::stoi((*it)[2])});
    return asks;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

nlohmann::json StoredRecord(const std::string& data, const char* key)
{
    const RunResult dump = RunGame("--prefs-dump --data-dir " + data);
    const nlohmann::json all = LastJsonLine(dump.out);
    if (!all.is_object() || !all.contains(key))
        return nullptr;
    return nlohmann::json::parse(all[key].get<std::string>(), nullptr, false);
}

// The real game played by the clumsy bot (its games end quickly) against the dev server's sample
// parameters: the own promotion with its catalogue, "rate_pop" 3. The test networks fill
// nothing; the own promotion's interstitials do come and the bot closes them.
class RateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Files::WriteAtomic(dir / "noads.json", std::string_view(R"({"fill_rate": 0})")));
    }
    void Serve(const nlohmann::json& params)
    {
        ASSERT_TRUE(Files::WriteAtomic(dir / "params.json", params.dump()));
        server = std::make_unique<DevServerProcess>(
            std::vector<std::string>{"--params", dir / "params.json", "--root", kSample + "/remote_config"});
        ASSERT_TRUE(server->Ok());
    }
    static nlohmann::json SampleParams()
    {
        return nlohmann::json::parse(Files::ReadAll(kSample + "/params.json").data);
    }
    std::string Play(int frames, int rating, const std::string& logName)
    {
        const RunResult run = RunGameLogged("--headless --autoplay --skill 0 --seed 3 --summary --frames " +
                                                std::to_string(frames) + " --bot-rating " + std::to_string(rating) +
                                                " --data-dir " + data + " --online-params " + server->Base() +
                                                "/params --promo-base " + server->Base() + " --test-ads " +
                                                dir / "noads.json",
                                            dir / logName);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        summary = LastJsonLine(run.out);
        return Files::ReadAll(dir / logName).data;
    }

    ScratchDir dir;
    std::string data = dir / "data";
    std::unique_ptr<DevServerProcess> server;
    nlohmann::json summary;
};

// Answered "later" every time, the prompt comes back at every third counted game end.
TEST_F(RateRunTest, ThePromptOpensAtEveryThirdCountedGameEnd)
{
    Serve(SampleParams());
    const std::string log = Play(80000, 0, "later.log");
    const std::vector<Ask> asks = AsksIn(log);
    ASSERT_GE(asks.size(), 9u) << log;
    std::vector<int> shown;
    for (size_t i = 0; i < asks.size(); ++i) {
        EXPECT_EQ(asks[i].count, static_cast<int>(i) + 1) << "every counted game end adds one";
        if (asks[i].show)
            shown.push_back(asks[i].count);
    }
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{3, 6, 9}));
    for (int count : shown)
        EXPECT_EQ(count % 3, 0);
    // The prompt that opened was answered each time (the last one may still be open at the end).
    const int later = Count(log, "press UITipRate.Close (");
    EXPECT_GE(later, static_cast<int>(shown.size()) - 1);
    EXPECT_LE(later, static_cast<int>(shown.size()));
    EXPECT_EQ(Count(log, "Starnum: "), 0);
    EXPECT_GE(summary.value("games", 0), static_cast<int>(asks.size()));
    EXPECT_EQ(StoredRecord(data, "RateCtrlSaveDate"),
              (nlohmann::json{{"askedRateTime", asks.back().count}, {"isRated", false}}));
}

struct InactiveCase {
    const char* name;
    const char* key;
    const char* value;
};

class InactivePromotionRunTest : public RateRunTest, public ::testing::WithParamInterface<InactiveCase> {};

// Without the "own" provider, or with it but nothing to show (its catalogue is missing on the
// server), the promotion is not active: the prompt never opens and nothing is counted.
TEST_P(InactivePromotionRunTest, TheCounterDoesNotMove)
{
    const InactiveCase c = GetParam();
    nlohmann::json params = SampleParams();
    params[c.key] = c.value;
    Serve(params);
    const std::string log = Play(30000, 5, "inactive.log");
    EXPECT_GE(summary.value("games", 0), 3);
    EXPECT_TRUE(AsksIn(log).empty()) << log;
    EXPECT_GE(Count(log, "RateController not allow to rate or already rated!"), 3);
    EXPECT_EQ(Count(log, "press UITipRate."), 0);
    const nlohmann::json record = StoredRecord(data, "RateCtrlSaveDate");
    EXPECT_TRUE(record.is_null() || record.value("askedRateTime", -1) == 0) << record;
}

INSTANTIATE_TEST_SUITE_P(
    Promotions, InactivePromotionRunTest,
    ::testing::Values(InactiveCase{"NoOwnProvider", "ad_provider", "admob=1;fb=1;vg=1;u3d=1;ironsrc=1"},
                      InactiveCase{"NothingToShow", "own_opts",
                                   "conf={{base}}/remote_config/conf/missing.conf;icon_url={{base}}/remote_config/"
                                   "icon/;pic_url={{base}}/remote_config/pic/"}),
    [](const ::testing::TestParamInfo<InactiveCase>& param) { return std::string(param.param.name); });

struct StarCase {
    int star;
    bool store;
};

class RateStarRunTest : public RateRunTest, public ::testing::WithParamInterface<StarCase> {};

// A picked star rates the game for good: only 4 and 5 open the store page (the emulated store
// sheet), and no prompt follows, also in the next run on the same data folder.
TEST_P(RateStarRunTest, AnyStarEndsThePromptsAcrossRuns)
{
    const StarCase c = GetParam();
    Serve(SampleParams());
    const std::string first = Play(30000, c.star, "first.log");
    ASSERT_EQ(Count(first, "Starnum: "), 1) << first;
    EXPECT_EQ(Count(first, "Starnum: " + std::to_string(c.star) + "\n"), 1);
    EXPECT_EQ(Count(first, "RateController Rate star = " + std::to_string(c.star) + "\n"), 1);
    EXPECT_EQ(Count(first, "DesktopStoreSheet: the store page of com.bounceback.game is open"), c.store ? 1 : 0);
    EXPECT_EQ(Count(first, "press DeviceStoreSheet.Close ("), c.store ? 1 : 0) << "the bot looked at the page";
    std::vector<Ask> asks = AsksIn(first);
    ASSERT_FALSE(asks.empty());
    EXPECT_TRUE(asks.back().show) << "the rating came at the prompt, and nothing was counted after it";
    const int counted = asks.back().count;
    EXPECT_EQ(counted, 3);
    EXPECT_GE(Count(first, "RateController not allow to rate or already rated!"), 1) << "a later game end";
    EXPECT_EQ(StoredRecord(data, "RateCtrlSaveDate"), (nlohmann::json{{"askedRateTime", counted}, {"isRated", true}}));

    const std::string second = Play(30000, c.star, "second.log");
    EXPECT_GE(summary.value("games", 0), 3);
    EXPECT_TRUE(AsksIn(second).empty()) << second;
    EXPECT_GE(Count(second, "RateController not allow to rate or already rated!"), 3);
    EXPECT_EQ(Count(second, "Starnum: "), 0);
    EXPECT_EQ(Count(second, "the store page of com.bounceback.game is open"), 0);
    EXPECT_EQ(StoredRecord(data, "RateCtrlSaveDate"), (nlohmann::json{{"askedRateTime", counted}, {"isRated", true}}));
}

INSTANTIATE_TEST_SUITE_P(Stars, RateStarRunTest, ::testing::Values(StarCase{2, false}, StarCase{4, true}),
                         [](const ::testing::TestParamInfo<StarCase>& param) {
                             return "Star" + std::to_string(param.param.star);
                         });

} // namespace
} // namespace bb::test
