#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"
#include "support/JsonLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace bb::test {
namespace {

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample";

std::vector<std::string> Paths(const nlohmann::json& requests)
{
    std::vector<std::string> paths;
    for (const auto& r : requests)
        paths.push_back(r.value("path", ""));
    return paths;
}

// The promotion in the real game against the dev server with the sample parameters and
// catalogue, two runs on one data folder: the more-games round by script in the first (open the
// list, download an app through the phone's store, install, collect), and in the second the
// files come from the cache and the collected app stays collected. The test networks fill
// nothing, so no ad comes in front of the script's presses; headless frames run far faster than
// the server answers, so the presses come many frames after the start.
TEST(PromotionRunTest, TheMoreGamesRoundPaysOnceAndStaysCollectedInTheNextRun)
{
    ScratchDir dir;
    DevServerProcess server({"--params", kSample + "/params.json", "--root", kSample + "/remote_config"});
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(Files::WriteAtomic(dir / "noads.json", std::string_view(R"({"fill_rate": 0})")));
    const std::string app = "com.bounceback.pebblepilot";
    const std::string script = "60000 press UIGiftIcon.ShowMore\n"
                               "61000 press UIMoreListItem.Download:" + app + "\n"
                               "62000 press DeviceStoreSheet.Install\n"
                               "63000 press UIMoreListItem.Collect:" + app + "\n"
                               "64000 press UITipGetGift.OKBtn\n"
                               "65000 press UIMore.CloseWindow\n"
                               // The gift icon's own interstitial, then the quit question with a promotion.
                               "70000 press UIGiftIcon.ShowSelfAd\n"
                               "71000 press SelfAdInterstitial.Close\n"
                               "72000 key back\n"
                               "73000 press SelfAdQuitDialog.onCancelBtn\n";
    ASSERT_TRUE(Files::WriteAtomic(dir / "round.txt", script));
    const std::string data = dir / "data";
    const std::string common = "--headless --frames 80000 --summary --data-dir " + data + " --online-params " +
                               server.Base() + "/params --promo-base " + server.Base() + " --test-ads " + dir / "noads.json";

    const RunResult first = RunGameLogged(common + " --input " + dir / "round.txt", dir / "first.log");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::string log = Files::ReadAll(dir / "first.log").data;
    EXPECT_EQ(log.find("no active control is bound to"), std::string::npos) << log;
    EXPECT_NE(log.find("DesktopActivity store: installed " + app), std::string::npos);
    EXPECT_NE(log.find("uiInterstitial == null create one!"), std::string::npos) << "the own-promotion adapter showed it";
    EXPECT_NE(log.find("press SelfAdQuitDialog.onCancelBtn (Canvas/UIAdQuit/"), std::string::npos)
        << "the back key on the home screen asked with a promoted app";
    const nlohmann::json summary = LastJsonLine(first.out);
    ASSERT_TRUE(summary.is_object()) << first.out;
    EXPECT_EQ(summary["coins"], 5) << "the download reward, once";

    std::vector<std::string> expected{"/params", "/check", "/remote_config/conf/normal.conf"};
    const auto catalogue = nlohmann::json::parse(Files::ReadAll(kSample + "/remote_config/conf/normal.conf").data);
    for (const auto& icon : catalogue["icon"])
        expected.push_back("/remote_config/icon/" + icon.get<std::string>().substr(0, icon.get<std::string>().find(',')));
    for (const auto& a : catalogue["app"])
        for (const auto& pic : a["portrait_pic"])
            expected.push_back("/remote_config/pic/" + pic.get<std::string>().substr(0, pic.get<std::string>().find(',')));
    EXPECT_EQ(Paths(server.Requests()), expected) << "every file once, one at a time, in catalogue order";

    int playNow = 0, gotGift = 0;
    for (const auto& line : JsonLines(data + "/analytics.jsonl")) {
        playNow += line.value("key", "") == "UmengMorePlayNowEvent" && line.value("value", "") == app;
        gotGift += line.value("key", "") == "UmengMoreGetGiftEvent" && line.value("value", "") == app;
    }
    EXPECT_EQ(playNow, 1);
    EXPECT_EQ(gotGift, 1);

    const auto prefs = nlohmann::json::parse(RunGame("--prefs-dump --data-dir " + data).out, nullptr, false);
    ASSERT_TRUE(prefs.is_object());
    ASSERT_TRUE(prefs.contains("AdRewardSave"));
    const auto board = nlohmann::json::parse(prefs["AdRewardSave"].get<std::string>());
    ASSERT_TRUE(board.is_array());
    ASSERT_FALSE(board.empty());
    EXPECT_EQ(board[0]["appId"], app);
    EXPECT_EQ(board[0]["state"], 3);

    // The next run: only the check and the catalogue are asked for; the app is not listed again.
    ASSERT_TRUE(server.ForgetRequests());
    ASSERT_TRUE(Files::WriteAtomic(dir / "again.txt", "60000 press UIGiftIcon.ShowMore\n61000 press UIMoreListItem.Download:" + app + "\n"));
    const RunResult second = RunGameLogged(common + " --input " + dir / "again.txt", dir / "second.log");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    const std::string again = Files::ReadAll(dir / "second.log").data;
    EXPECT_EQ(Paths(server.Requests()), (std::vector<std::string>{"/params", "/check", "/remote_config/conf/normal.conf"}))
        << "every file found in the cache";
    EXPECT_NE(again.find("press UIGiftIcon.ShowMore"), std::string::npos) << again;
    EXPECT_NE(again.find("no active control is bound to UIMoreListItem.Download:" + app), std::string::npos)
        << "the collected app has no row";
    EXPECT_EQ(LastJsonLine(second.out)["coins"], 5);
}

} // namespace
} // namespace bb::test
