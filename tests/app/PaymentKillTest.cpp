// A payment and the mark that says it was paid, killed between the two saves: the real game
// under a debugger, stopped at the mark's save (after the payment's own save has been asked
// for) and killed there with SIGKILL; then two more runs on the same data folder. Whatever the
// kill left, the reward is paid exactly once over the three runs.

#include "app/GameProcess.h"
#include "engine/TestCaseName.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace bb::test {
namespace {

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample";
const std::string kApp = "com.bounceback.pebblepilot";

// What the store says of one payment: the coins and whether its mark is set.
struct Paid {
    int coins = -1;
    bool marked = false;
};

nlohmann::json Stored(const nlohmann::json& prefs, const char* key)
{
    if (!prefs.is_object() || !prefs.contains(key))
        return nullptr;
    return nlohmann::json::parse(prefs[key].get<std::string>(), nullptr, false);
}

Paid CollectState(const nlohmann::json& prefs)
{
    Paid p;
    p.coins = Stored(prefs, "DataUserSave").value("coins", -1);
    for (const auto& entry : Stored(prefs, "AdRewardSave"))
        if (entry.value("appId", "") == kApp)
            p.marked = entry.value("state", 0) == 3;
    return p;
}

Paid RatingState(const nlohmann::json& prefs)
{
    Paid p;
    p.coins = Stored(prefs, "DataUserSave").value("coins", -1);
    const nlohmann::json rate = Stored(prefs, "RateCtrlSaveDate");
    p.marked = rate.is_object() && rate.value("isRated", false);
    return p;
}

struct PaymentCase {
    const char* name;
    const char* appOpts;   // the "app_opts" parameter
    const char* extraArgs; // more options of the game
    const char* script;    // the player's presses; each run plays it
    const char* entry;     // the function the payment starts in
    const char* killAt;    // the mark's save, or the payment's after the mark: where the kill lands
    int reward;
    std::function<Paid(const nlohmann::json&)> state;
};

const PaymentCase kCases[] = {
    // The more-games collect: the coins first, then the entry's collected mark.
    {"collect", "rate_pop=0;ad_reward=10;download_reward=5", "--installed-packages com.bounceback.pebblepilot",
     "10 wait UIGiftIcon.ShowMore\n"
     "+30 press UIGiftIcon.ShowMore\n"
     "+10 wait UIMoreListItem.Collect:com.bounceback.pebblepilot\n"
     "+30 press UIMoreListItem.Collect:com.bounceback.pebblepilot\n"
     "+10 wait UITipGetGift.OKBtn\n"
     "+30 press UITipGetGift.OKBtn\n"
     "+30 quit\n",
     "bb::UIMoreListItem::OnClick", "bb::AdRewardBoard::SetRewardGot", 5, CollectState},
    // The rating at the first game end: its rated flag first, then its 5 coins. The game's own
    // coin pickups come before the prompt, so each run's payment is measured from the store as
    // it was when the star was picked.
    {"rating", "rate_pop=1;ad_reward=10;download_reward=5", "",
     "10 wait UIGiftIcon.ShowMore\n"
     "+30 press UIHome.ShowGame\n"
     "+120 click 360 340\n"
     "+10 wait UITipRate.StarTow\n"
     "+30 press UITipRate.StarTow\n"
     "+60 quit\n",
     "bb::UITipRate::StarMark", "bb::DataUser::AddCoins", 5, RatingState},
};

// One run of the game under the debugger: the store is read (by a second process, as the next
// start would find it) when the payment starts, and with `killAt` the run is killed there.
struct DebuggedRun {
    std::string out;
    bool reachedPayment = false;
    bool killed = false;
    bool exited = false;
    nlohmann::json before;
};

DebuggedRun RunDebugged(const std::string& args, const PaymentCase& c, bool kill, const std::string& data,
                        const std::string& beforeFile)
{
    const std::string dump = std::string(BB_BOUNCEBACK_EXE) + " --prefs-dump --data-dir " + data + " >" + beforeFile;
    std::string command = "ASAN_OPTIONS=detect_leaks=0 gdb -q -batch -nx -ex 'set pagination off' -ex 'set confirm off'"
                          " -ex 'break " + std::string(c.entry) + "' -ex run -ex 'shell " + dump + "'";
    if (kill)
        command += " -ex 'break " + std::string(c.killAt) + "' -ex continue -ex kill";
    else
        command += " -ex continue";
    command += " --args " + std::string(BB_BOUNCEBACK_EXE) + " " + args + " 2>&1";
    (void)Files::Remove(beforeFile);
    DebuggedRun run;
    run.out = RunCommand(command).out;
    run.reachedPayment = run.out.find("hit Breakpoint 1,") != std::string::npos;
    run.killed = run.out.find("hit Breakpoint 2,") != std::string::npos && run.out.find("killed]") != std::string::npos;
    run.exited = run.out.find("exited normally]") != std::string::npos;
    run.before = nlohmann::json::parse(Files::ReadAll(beforeFile).data, nullptr, false);
    return run;
}

std::string Tail(const std::string& text) { return text.substr(text.size() > 3000 ? text.size() - 3000 : 0); }

void PrintTo(const PaymentCase& c, std::ostream* os) { *os << c.name; }

class PaymentKillTest : public ::testing::TestWithParam<PaymentCase> {};

TEST_P(PaymentKillTest, KilledBetweenThePaymentAndItsMarkItIsPaidExactlyOnce)
{
    if (RunCommand("command -v gdb >/dev/null && echo yes").out.find("yes") == std::string::npos)
        GTEST_SKIP() << "no debugger (gdb) to place the kill with";
    const PaymentCase c = GetParam();
    ScratchDir dir;
    nlohmann::json params = nlohmann::json::parse(Files::ReadAll(kSample + "/params.json").data);
    params["app_opts"] = c.appOpts;
    ASSERT_TRUE(Files::WriteAtomic(dir / "params.json", params.dump()));
    DevServerProcess server({"--params", dir / "params.json", "--root", kSample + "/remote_config"});
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(Files::WriteAtomic(dir / "noads.json", std::string_view(R"({"fill_rate": 0})")));
    ASSERT_TRUE(Files::WriteAtomic(dir / "script.txt", std::string_view(c.script)));
    const std::string data = dir / "data";
    const std::string args = "--headless --frames 30000 --summary --seed 3 --data-dir " + data + " --online-params " +
                             server.Base() + "/params --promo-base " + server.Base() + " --test-ads " +
                             dir / "noads.json" + " --input " + dir / "script.txt" + " " + c.extraArgs;
    const auto stored = [&] {
        return c.state(nlohmann::json::parse(RunGame("--prefs-dump --data-dir " + data).out, nullptr, false));
    };

    // The first run, killed at the mark's save: nothing of the payment is stored.
    const DebuggedRun first = RunDebugged(args, c, true, data, dir / "before1.json");
    if (first.out.find("ptrace") != std::string::npos && !first.reachedPayment)
        GTEST_SKIP() << "the debugger may not trace here: " << first.out.substr(0, 400);
    ASSERT_TRUE(first.reachedPayment) << Tail(first.out);
    ASSERT_TRUE(first.killed) << Tail(first.out);
    const Paid atFirst = c.state(first.before);
    EXPECT_FALSE(atFirst.marked);
    const Paid afterKill = stored();
    EXPECT_FALSE(afterKill.marked) << "the mark went with its coins";
    EXPECT_EQ(afterKill.coins, atFirst.coins) << "the coins went with their mark";

    // The next run pays, once.
    const DebuggedRun second = RunDebugged(args, c, false, data, dir / "before2.json");
    ASSERT_TRUE(second.reachedPayment) << "the reward was still to be had\n" << Tail(second.out);
    EXPECT_TRUE(second.exited) << Tail(second.out);
    const Paid atSecond = c.state(second.before);
    EXPECT_FALSE(atSecond.marked);
    const Paid afterSecond = stored();
    EXPECT_TRUE(afterSecond.marked);
    EXPECT_EQ(afterSecond.coins, atSecond.coins + c.reward);

    // The one after it finds it paid: no payment starts, the mark stays.
    const DebuggedRun third = RunDebugged(args, c, false, data, dir / "before3.json");
    EXPECT_FALSE(third.reachedPayment) << Tail(third.out);
    EXPECT_TRUE(third.out.find("exited normally]") != std::string::npos) << Tail(third.out);
    const Paid afterThird = stored();
    EXPECT_TRUE(afterThird.marked);
    EXPECT_GE(afterThird.coins, afterSecond.coins);
    if (std::string_view(c.name) == "collect") {
        EXPECT_EQ(afterThird.coins, c.reward) << "no play, so the coins are the reward alone: paid exactly once";
    }
}

INSTANTIATE_TEST_SUITE_P(Payments, PaymentKillTest, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

} // namespace
} // namespace bb::test
