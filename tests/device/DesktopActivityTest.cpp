#include "device/DesktopActivity.h"

#include "device/DesktopAnalyticsAgent.h"
#include "device/DeviceBridge.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace bb {
namespace {

// Waits (a bounded time) for a file that another process writes.
std::string WaitForFile(const std::string& path)
{
    // 500 tries with 10 ms sleeps give the other process at least five seconds.
    for (int i = 0; i < 500; ++i) {
        FileReadResult read = Files::ReadAll(path);
        // The shell creates the file before printf fills it, so an early read can find it empty.
        // With one argument free of line breaks, the closing newline is the last byte written and
        // marks a complete record.
        if (read.ok && !read.data.empty() && read.data.back() == '\n')
            return read.data;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On a timeout the empty string makes the caller's comparison fail instead of hanging the
    // test.
    return {};
}

class DesktopActivityOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A stand-in for xdg-open that records its arguments, one per line.
        mRecorder = mDir / "opener";
        // The quoted "$@" keeps each argument whole and the brackets show its edges, so an address
        // split in two would give two bracketed lines.
        ASSERT_TRUE(Files::WriteAtomic(mRecorder, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                                                      mDir / "args.txt" + "\"\n"));
        ::chmod(mRecorder.c_str(), 0755);
        mActivity.SetOpenProgram(mRecorder);
    }
    test::ScratchDir mDir;
    std::string mRecorder;
    DesktopActivity mActivity{"com.bounceback.game", "BounceBack", {}};
};

TEST_F(DesktopActivityOpen, PassesTheAddressAsOneArgumentWithoutAShell)
{
    // A shell would act on the &, the semicolon, the quotes and both substitutions; the touch
    // would leave a file behind as proof.
    const std::string url = "https://example.com/a?x=1&y=$(touch " + mDir / "pwned" + ");z=`id` 'q' \"w\"";
    ASSERT_TRUE(mActivity.OpenUrl(url));
    EXPECT_EQ(WaitForFile(mDir / "args.txt"), "[" + url + "]\n");
    // Checked after the record has arrived, when the opener has already been started with the
    // address.
    EXPECT_FALSE(Files::Exists(mDir / "pwned"));
}

TEST_F(DesktopActivityOpen, StoreLinksGoToThePhonesStoreNeverToTheOpener)
{
    // The store page is a sheet drawn by the engine (DesktopStoreTest); with no engine running
    // there is nothing to show it on, and the link is not handed to the desktop instead.
    LogCapture log;
    // The capture still receives messages while the log is quiet. EXPECT does not leave the test
    // on failure, so the reset below is still reached.
    Log::SetQuiet(true);
    EXPECT_FALSE(mActivity.OpenUrl("market://details?id=com.bounceback.game"));
    Log::SetQuiet(false);
    EXPECT_TRUE(log.Contains("DesktopStoreSheet: no engine runs to show the store page of com.bounceback.game"));
    // A wrongly started opener would need a moment to write its record; checking at once could
    // miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Files::Exists(mDir / "args.txt"));
}

TEST_F(DesktopActivityOpen, RefusesWhatIsNotAWebOrStoreAddress)
{
    LogCapture log;
    Log::SetQuiet(true);
    for (const char* bad : {"", "--help", "-x http://a", "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)",
                            "http://", "http://a\nb", "ftp://host/file", "https:/one-slash"}) {
        EXPECT_FALSE(mActivity.OpenUrl(bad)) << bad;
    }
    Log::SetQuiet(false);
    // One refusal for each of the ten addresses above; a change to that list must change this
    // number too.
    EXPECT_EQ(log.Count("DesktopActivity OpenUrl refused"), 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Files::Exists(mDir / "args.txt"));
    EXPECT_TRUE(DesktopActivity::IsOpenableUrl("HTTPS://Example.com"));
}

TEST_F(DesktopActivityOpen, AMissingOpenerIsReportedNotFatal)
{
    mActivity.SetOpenProgram(mDir / "no-such-program");
    LogCapture log;
    Log::SetQuiet(true);
    EXPECT_FALSE(mActivity.OpenUrl("https://example.com"));
    Log::SetQuiet(false);
    EXPECT_TRUE(log.Contains("DesktopActivity OpenUrl: cannot start"));
}

TEST(DesktopActivity, PackageListFromTheCommandLine)
{
    EXPECT_EQ(DesktopActivity::ParsePackageList("com.a,com.b"), (std::vector<std::string>{"com.a", "com.b"}));
    // The commas cut this into five pieces, " com.a ", " ", "", "com.b" and ""; trimming and
    // dropping the blank ones leaves two.
    EXPECT_EQ(DesktopActivity::ParsePackageList(" com.a , ,,com.b,"), (std::vector<std::string>{"com.a", "com.b"}));
    EXPECT_TRUE(DesktopActivity::ParsePackageList("").empty());
    EXPECT_TRUE(DesktopActivity::ParsePackageList(",,").empty());
}

TEST(DesktopActivity, SendToBackCallsTheWindowHook)
{
    DesktopActivity activity("com.bounceback.game", "BounceBack", {"com.a"});
    EXPECT_EQ(activity.PackageId(), "com.bounceback.game");
    EXPECT_EQ(activity.DisplayName(), "BounceBack");
    LogCapture log;
    EXPECT_FALSE(activity.MoveTaskToBack()) << "no window host yet";
    int minimised = 0;
    activity.SetSendToBackHook([&] {
        ++minimised;
        return true;
    });
    EXPECT_TRUE(activity.MoveTaskToBack());
    EXPECT_EQ(minimised, 1);
}

TEST(DeviceBridge, InstallsAndRemovesThePhoneServices)
{
    // The bridge is shared by the whole process, so the test clears it first rather than rely on
    // what ran before.
    DeviceBridge::Uninstall();
    EXPECT_FALSE(DeviceBridge::IsInstalled());
    EXPECT_EQ(DeviceBridge::GetActivity(), nullptr);
    EXPECT_EQ(DeviceBridge::GetAnalytics(), nullptr);

    test::ScratchDir dir;
    // Both services are handed over as unique_ptr, so the bridge owns them from here on.
    DeviceBridge::Install(std::make_unique<DesktopActivity>("id", "name", std::vector<std::string>{}),
                          std::make_unique<DesktopAnalyticsAgent>(dir / "events.jsonl"));
    ASSERT_TRUE(DeviceBridge::IsInstalled());
    EXPECT_EQ(DeviceBridge::GetActivity()->PackageId(), "id");
    ASSERT_NE(DeviceBridge::GetAnalytics(), nullptr);
    DeviceBridge::Uninstall();
    EXPECT_FALSE(DeviceBridge::IsInstalled());
    EXPECT_EQ(DeviceBridge::GetAnalytics(), nullptr);
}

TEST(DesktopAnalyticsAgent, AppendsOneJsonLinePerEvent)
{
    test::ScratchDir dir;
    // The scratch folder has no "sub" yet; the agent has to create it.
    DesktopAnalyticsAgent agent(dir / "sub/analytics.jsonl");
    agent.OnEvent("ShowInterstitial", "admob");
    // The line break in the value must be written escaped, or this event would spread over two
    // lines and the parse of the second line would fail.
    agent.OnEvent("quote\"key", "line\nbreak");
    const FileReadResult read = Files::ReadAll(dir / "sub/analytics.jsonl");
    ASSERT_TRUE(read.ok) << read.message;
    const size_t newline = read.data.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const auto first = nlohmann::json::parse(read.data.substr(0, newline));
    const auto second = nlohmann::json::parse(read.data.substr(newline + 1));
    EXPECT_EQ(first["key"], "ShowInterstitial");
    EXPECT_EQ(first["value"], "admob");
    EXPECT_TRUE(first["time"].is_number_integer());
    EXPECT_EQ(second["key"], "quote\"key");
    EXPECT_EQ(second["value"], "line\nbreak");
}

} // namespace
} // namespace bb
