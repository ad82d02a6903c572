#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Redact.h"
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
// Some cases below keep a pointer into this string, so it must live as long as they do and never
// change.
const std::string kBuiltInLink = "https://play.google.com/store/apps/details?id=com.bounceback.game";

// Cases are filled in by position, so a new or moved field means changing every case in the list
// below.
struct ShareCase {
    const char* name;
    const char* fbShare;    // the "fb_share" parameter: nullptr for the sample's ({{base}}/share), "" for none
    const char* shareError; // --share-error, or ""
    bool fromPause;         // the pause dialog's share button, else the options dialog's
    const char* answer;     // the sheet's control pressed, or "back" for the back key
    const char* link;       // what is shared ({{base}} stands for the server)
    std::vector<std::string> events; // "FaceBookShare" values, in order
    int coins;                       // the "ad_reward" gift of the sample parameters, or none
};

// Only ties the cases to the test. The cases register under the "Shares/" prefix, so the plain
// test at the end can use the same suite name without clashing with this fixture.
class ShareRunTest : public ::testing::TestWithParam<ShareCase> {};

// A share in the real game on the emulated phone against the dev server's sample parameters
// ("ad_reward" 10). The test networks fill nothing, so no ad comes between the script's presses.
TEST_P(ShareRunTest, OnlyASuccessfulShareGivesTheVideoGiftOnce)
{
    const ShareCase c = GetParam();
    ScratchDir dir;
    nlohmann::json params = nlohmann::json::parse(Files::ReadAll(kSample + "/params.json").data);
    if (c.fbShare && *c.fbShare)
        params["fb_share"] = c.fbShare;
    else if (c.fbShare)
        params.erase("fb_share");
    ASSERT_TRUE(Files::WriteAtomic(dir / "params.json", params.dump()));
    DevServerProcess server({"--params", dir / "params.json", "--root", kSample + "/remote_config"});
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(Files::WriteAtomic(dir / "noads.json", std::string_view(R"({"fill_rate": 0})")));

    const std::string answer = std::string(c.answer) == "back" ? "key back" : std::string("press ") + c.answer;
    const std::string script = c.fromPause ? "60000 press UIHome.ShowGame\n"
                                             "60200 press UIGame.GamePause\n"
                                             "60300 press UIPause.FbShare\n"
                                             "60400 " + answer + "\n"
                                             "60600 press UITipGetGift.OKBtn\n"
                                           : "60000 press UIHome.ShowOption\n"
                                             "60300 press UIOption.FbShare\n"
                                             "60400 " + answer + "\n"
                                             "60600 press UITipGetGift.OKBtn\n"
                                             "60700 press UIOption.Close\n";
    ASSERT_TRUE(Files::WriteAtomic(dir / "share.txt", script));
    const std::string data = dir / "data";
    std::string args = "--headless --frames 61000 --summary --data-dir " + data + " --online-params " + server.Base() +
                       "/params --promo-base " + server.Base() + " --test-ads " + dir / "noads.json" + " --input " +
                       dir / "share.txt";
    if (*c.shareError)
        args += std::string(" --share-error '") + c.shareError + "'";
    const RunResult run = RunGameLogged(args, dir / "run.log");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string log = Files::ReadAll(dir / "run.log").data;

    std::string link = c.link;
    if (const size_t at = link.find("{{base}}"); at != std::string::npos)
        link.replace(at, 8, server.Base());
    // The log names the link without its query's values, as it names every address.
    EXPECT_NE(log.find("DesktopShareSdk: the share sheet is open with " + Redact::Addresses(link) + "\n"),
              std::string::npos)
        << log;
    std::vector<std::string> events;
    for (const auto& line : JsonLines(data + "/analytics.jsonl"))
        if (line.value("key", "") == "FaceBookShare")
            events.push_back(line.value("value", ""));
    EXPECT_EQ(events, c.events);
    const nlohmann::json summary = LastJsonLine(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(summary["coins"], c.coins);
    const bool gift = c.coins > 0;
    EXPECT_EQ(log.find("press UITipGetGift.OKBtn (") != std::string::npos, gift) << "the gift pop-up shows on success only";
    if (*c.shareError) {
        EXPECT_NE(log.find("FBSdk Share error: " + std::string(c.shareError) + "\n"), std::string::npos);
        EXPECT_NE(log.find("ShareOnError msg = ShareLink error!"), std::string::npos);
    }
    if (c.fbShare && *c.fbShare && link == kBuiltInLink) {
        EXPECT_NE(log.find("is no http or https address; sharing the built-in link"), std::string::npos);
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Shares, ShareRunTest,
    ::testing::Values(
        ShareCase{"Shared", nullptr, "", false, "DeviceShareSheet.Share", "{{base}}/share", {"Enter", "Success"}, 10},
        ShareCase{"Cancelled", nullptr, "", false, "DeviceShareSheet.Cancel", "{{base}}/share", {"Enter", "Cancel"}, 0},
        ShareCase{"Failed", nullptr, "no network", false, "DeviceShareSheet.Share", "{{base}}/share", {"Enter"}, 0},
        ShareCase{"SharedFromThePause", nullptr, "", true, "DeviceShareSheet.Share", "{{base}}/share",
                  {"Enter", "Success"}, 10},
        ShareCase{"BackKeyInThePause", nullptr, "", true, "back", "{{base}}/share", {"Enter", "Cancel"}, 0},
        ShareCase{"NoShareParameter", "", "", false, "DeviceShareSheet.Share", kBuiltInLink.c_str(),
                  {"Enter", "Success"}, 10},
        ShareCase{"NotAWebLink", "url=file:///etc/passwd", "", false, "DeviceShareSheet.Share", kBuiltInLink.c_str(),
                  {"Enter", "Success"}, 10},
        ShareCase{"LastUrlWins", "url=https://example.com/a;url=https://example.com/b", "", false,
                  "DeviceShareSheet.Share", "https://example.com/b", {"Enter", "Success"}, 10}),
    [](const ::testing::TestParamInfo<ShareCase>& param) { return std::string(param.param.name); });

// Without the device bridge there is no share service: the share buttons log and do nothing.
TEST(ShareRunTest, WithoutADeviceTheShareButtonDeclines)
{
    ScratchDir dir;
    // The last press aims at a sheet that should never have opened; the log line about a missing
    // control is the proof.
    ASSERT_TRUE(Files::WriteAtomic(dir / "share.txt", std::string_view("300 press UIHome.ShowOption\n"
                                                                        "400 press UIOption.FbShare\n"
                                                                        "500 press DeviceShareSheet.Share\n")));
    const std::string data = dir / "data";
    const RunResult run = RunGameLogged("--headless --frames 700 --summary --device none --data-dir " + data +
                                            " --input " + dir / "share.txt",
                                        dir / "run.log");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string log = Files::ReadAll(dir / "run.log").data;
    EXPECT_NE(log.find("FBSdk Share: sharing is not available on this platform"), std::string::npos) << log;
    EXPECT_NE(log.find("no active control is bound to"), std::string::npos) << "no share sheet to press";
    EXPECT_EQ(LastJsonLine(run.out)["coins"], 0);
    // Without the device not even the "Enter" event is written, as the journal file does not exist
    // at all.
    EXPECT_FALSE(Files::Exists(data + "/analytics.jsonl"));
}

} // namespace
} // namespace bb::test
