#include "app/GameChild.h"
#include "app/RunLog.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace bb::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> LogFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the game briefly with `args` and the environment `env`; returns its exit status.
int RunBriefly(const ScratchDir& dir, std::vector<std::string> args,
               const std::vector<std::pair<std::string, std::string>>& env, std::string* err = nullptr)
{
    const std::vector<std::string> common{"--headless", "--frames", "30", "--device", "none", "--data-dir",
                                          dir / "data"};
    args.insert(args.begin(), common.begin(), common.end());
    GameChild game(args, dir / "out", dir / "err", env);
    if (!game.Wait(120))
        return -1;
    if (err)
        *err = game.Err();
    return game.ExitCode();
}

// Each run leaves its log in a file of its own under $XDG_STATE_HOME/bounceback (or
// ~/.local/state/bounceback), the same dated lines as on stderr, and the newest five runs' files
// are kept.
TEST(RunLogTest, EachRunWritesADatedLogFileAndTheNewestFiveAreKept)
{
    ScratchDir dir;
    const std::string state = dir / "state";
    std::string err;
    ASSERT_EQ(RunBriefly(dir, {}, {{"XDG_STATE_HOME", state}}, &err), 0) << err;
    std::vector<std::string> files = LogFilesIn(state + "/bounceback");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(bounceback-\d{8}T\d{6}Z-\d+\.log)"))) << files[0];
    const std::string kept = Files::ReadAll(state + "/bounceback/" + files[0]).data;
    EXPECT_EQ(kept, err) << "the file holds the run's log as stderr shows it";
    EXPECT_NE(kept.find("[info] RunLog: this run's log is also written to " + state + "/bounceback/" + files[0] + "\n"),
              std::string::npos)
        << kept;
    const std::regex dated(R"(\[\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}\] \[(info|warning|error)\] .*)");
    std::istringstream lines(kept);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, dated)) << line;
    EXPECT_GE(count, 1);

    // A file of no run's name is left alone; only the newest five runs' files stay.
    std::ofstream(state + "/bounceback/notes.txt") << "mine";
    const std::string oldest = files[0];
    std::vector<std::string> seen{oldest};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(RunBriefly(dir, {}, {{"XDG_STATE_HOME", state}}), 0);
        for (const std::string& name : LogFilesIn(state + "/bounceback"))
            if (name != "notes.txt" && std::find(seen.begin(), seen.end(), name) == seen.end())
                seen.push_back(name);
    }
    files = LogFilesIn(state + "/bounceback");
    EXPECT_EQ(files.size(), 6u) << "five runs' logs and notes.txt";
    EXPECT_TRUE(std::find(files.begin(), files.end(), "notes.txt") != files.end());
    ASSERT_EQ(seen.size(), 7u) << "each run had a file of its own";
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(std::find(files.begin(), files.end(), seen[i]) != files.end(), i >= 2)
            << seen[i] << ": the two oldest runs' files go, the newest five stay";

    // Without XDG_STATE_HOME (or with a relative one, which does not count) the folder is under
    // HOME.
    const std::string home = dir / "home";
    ASSERT_EQ(RunBriefly(dir, {}, {{"XDG_STATE_HOME", "relative/state"}, {"HOME", home}}), 0);
    EXPECT_EQ(LogFilesIn(home + "/.local/state/bounceback").size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "relative"));

    // A folder that cannot be made: the run plays on, its log on stderr only, and says so.
    std::ofstream(dir / "blocker") << "a file where the folder would be";
    ASSERT_EQ(RunBriefly(dir, {}, {{"XDG_STATE_HOME", dir / "blocker"}}, &err), 0) << err;
    EXPECT_NE(err.find("[warning] RunLog: Files: cannot create directory " + (dir / "blocker/bounceback")),
              std::string::npos)
        << err;
}

// --log-file puts the log where it says, and only there; a path that cannot be a log file (it
// would be renamed at the cap) stops the run as a command-line error.
TEST(RunLogTest, LogFileChoosesTheFileAndRefusesWhatIsNoFile)
{
    ScratchDir dir;
    const std::string state = dir / "state";
    const std::string chosen = dir / "logs/game.log";
    std::string err;
    ASSERT_EQ(RunBriefly(dir, {"--log-file", chosen}, {{"XDG_STATE_HOME", state}}, &err), 0) << err;
    EXPECT_EQ(Files::ReadAll(chosen).data, err);
    EXPECT_FALSE(fs::exists(state + "/bounceback")) << "no second file in the default folder";

    fs::create_directories(dir / "folder");
    const struct {
        std::string path;
        std::string error;
    } refused[] = {
        {"/dev/null", "Launcher: --log-file /dev/null is not a regular file"},
        {dir / "folder", "Launcher: --log-file " + (dir / "folder") + " is a directory"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(RunBriefly(dir, {"--log-file", c.path}, {{"XDG_STATE_HOME", state}}, &err), 2) << c.path;
        EXPECT_NE(err.find("[error] " + c.error), std::string::npos) << err;
    }
}

// An address with a user name, a password and a token in its query, for the online parameters
// and for every address they name: none of the secrets is written down, in the log, its file,
// the analytics journal or the kept parameters, while every address is still fetched.
TEST(RunLogTest, SecretsInAddressesAreNeverWrittenDown)
{
    ScratchDir dir;
    DevServerProcess server(dir / "requests.jsonl", {});
    ASSERT_TRUE(server.Ok());
    std::string params = Files::ReadAll(std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample/params.json").data;
    ASSERT_FALSE(params.empty());
    const std::string withUser = "http://promo:promo-pass@127.0.0.1:" + std::to_string(server.Port());
    for (size_t at = params.find("{{base}}"); at != std::string::npos; at = params.find("{{base}}", at))
        params.replace(at, 8, withUser);
    ASSERT_TRUE(server.SetParams(params));

    const std::string data = dir / "data";
    const std::string state = dir / "state";
    const std::string address =
        "http://agent:hunter2@127.0.0.1:" + std::to_string(server.Port()) + "/params?token=s3cr3t&v=2";
    GameChild game({"--headless", "--frames", "6000", "--autoplay", "--data-dir", data, "--online-params", address,
                    "--promo-base", server.Base()},
                   dir / "out", dir / "err", {{"XDG_STATE_HOME", state}});
    ASSERT_TRUE(game.Wait(300));
    ASSERT_EQ(game.ExitCode(), 0) << game.Err();

    const std::string log = game.Err();
    const std::vector<std::string> files = LogFilesIn(state + "/bounceback");
    ASSERT_EQ(files.size(), 1u);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const struct {
        const char* what;
        std::string text;
    } written[] = {
        {"stderr", log},
        {"log file", Files::ReadAll(state + "/bounceback/" + files[0]).data},
        {"analytics.jsonl", Files::ReadAll(data + "/analytics.jsonl").data},
        {"online_params.json", Files::ReadAll(data + "/online_params.json").data},
    };
    for (const auto& w : written) {
        ASSERT_FALSE(w.text.empty()) << w.what;
        for (const char* secret : {"hunter2", "s3cr3t", "agent:", "promo-pass", "promo:"}) {
            // The kept parameters are what the next run plays with when the server cannot be
            // reached: their own texts stay whole (an address in them keeps its user part, or
            // the next run could not fetch with it); only the source's address is cut.
            if (w.what == std::string("online_params.json") && std::string(secret).starts_with("promo"))
                continue;
            EXPECT_EQ(w.text.find(secret), std::string::npos) << w.what << " holds " << secret;
        }
    }
    EXPECT_NE(written[3].text.find("\"source\": \"" + base + "/params?token=*&v=*\""), std::string::npos)
        << written[3].text;
    // Still fetched, with the secrets: the parameters, the check, the catalogue, its pictures.
    EXPECT_NE(log.find("parameters from " + base + "/params?token=*&v=*"), std::string::npos) << log;
    EXPECT_NE(log.find("DelayInitAdConf chekcUrl resp: 0"), std::string::npos) << log;
    EXPECT_GE(server.CountRequests("/remote_config/conf/normal.conf"), 1);
    EXPECT_NE(log.find("AssetDownloader GET " + base + "/remote_config/conf/normal.conf (attempt"), std::string::npos)
        << log;
    EXPECT_NE(log.find("AssetDownloader GET " + base + "/check?req=*&t=* (attempt"), std::string::npos) << log;
}

} // namespace
} // namespace bb::test
