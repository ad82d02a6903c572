/*
 * Runs a headless engine with a small game and a simulated phone activity, and follows links
 * passed to OpenUrl until they open a store sheet, go to an outside program or are refused. While
 * a sheet is open the game counts as paused but the engine keeps running frames, so the tests
 * compare frame numbers, game time and the probe's own counters. The probe records each pause and
 * resume the game hears, and its list shows whether they come in pairs. Other cases take the
 * engine, the activity or the sheet's objects away in different orders and check that the game is
 * not left paused.
 */
#include "device/DesktopActivity.h"
#include "device/DesktopStoreSheet.h"

#include "engine/TestScratchDir.h"
#include "device/SheetControls.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/WindowHost.h"
#include "engine/platform/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace bb {
namespace {

// A game component that notes what the game sees: application pause and resume, its own
// frames, and the back key.
class GameProbe : public Component {
    BB_COMPONENT(GameProbe)
public:
    std::vector<bool> pauses;
    // Stands still while the game is paused even though frames go on, which is how the tests tell
    // a paused game from a stopped engine.
    int updates = 0;
    int backKeys = 0;
    void Update() override
    {
        ++updates;
        if (Input::BackKeyDown())
            ++backKeys;
    }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

// Each test gets its own engine, window host and activity, plus a script in the scratch folder in
// place of the program that opens web addresses.
class DesktopStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<Engine>();
        host = WindowHost::Open(*engine, {.mode = WindowHost::Mode::Headless});
        ASSERT_NE(host, nullptr);
        GameObject* canvas = test::CreateGameUnderASheet(gameClicks);
        probe = canvas->AddComponent<GameProbe>();

        // A stand-in for xdg-open that records its arguments, one per line.
        recorder = dir / "opener";
        ASSERT_TRUE(Files::WriteAtomic(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                                                     dir / "args.txt" + "\"\n"));
        ::chmod(recorder.c_str(), 0755);
        activity = std::make_unique<DesktopActivity>("com.bounceback.game", "BounceBack",
                                                     std::vector<std::string>{"com.bounceback.installed"});
        activity->SetOpenProgram(recorder);
        // One frame before any link is opened, so the probe has started and the game is running
        // when the first pause comes.
        engine->Frame(); // the game runs
    }
    void TearDown() override
    {
        // The activity goes first while its engine still exists, then the host, which was opened
        // on that engine. The probe belongs to the scene and is invalid once the engine is gone.
        activity.reset();
        host.reset();
        engine.reset();
    }

    DesktopStoreSheet& Store() { return activity->GetStore(); }
    std::string Label(const char* path)
    {
        return test::SheetLabel(Store().GetRoot(), path);
    }
    bool Press(const char* action) { return test::PressControl(*engine, action); }
    void Frames(int n) { test::RunFrames(*engine, n); }
    // The opener is a process of its own, so its file is polled: 300 tries 10 ms apart, about 3
    // seconds. Text that does not end in a line break is taken as half written and read again. An
    // empty result means that nothing came.
    std::string Opened()
    {
        for (int i = 0; i < 300; ++i) {
            FileReadResult read = Files::ReadAll(dir / "args.txt");
            if (read.ok && !read.data.empty() && read.data.back() == '\n')
                return read.data;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    test::ScratchDir dir;
    std::string recorder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<DesktopActivity> activity;
    // Not owned. It points into the scene of the engine made in SetUp and must not be used after
    // that engine is reset.
    GameProbe* probe = nullptr;
    int gameClicks = 0;
};

TEST_F(DesktopStoreTest, AStorePageComesToTheFrontAndInstallingReturnsToTheGame)
{
    // The referrer is itself percent-encoded: %3D is "=", %26 is "&" and %2C is ",". Decoded once,
    // it reads utm_source=com.bounceback.game&utm_campaign=p1.jpg,quit, and the encoded & keeps it
    // a single parameter of the outer link.
    const std::string link = "market://details?id=com.bounceback.pebblepilot"
                             "&referrer=utm_source%3Dcom.bounceback.game%26utm_campaign%3Dp1.jpg%2Cquit";
    LogCapture log;
    ASSERT_TRUE(activity->OpenUrl(link));
    ASSERT_TRUE(Store().IsOpen());
    EXPECT_EQ(Store().GetPackageId(), "com.bounceback.pebblepilot");
    // Checked before any frame has run, so the pause reaches the game within OpenUrl itself.
    EXPECT_EQ(probe->pauses, std::vector<bool>{true}) << "the game is paused when the store comes to the front";
    EXPECT_TRUE(engine->IsApplicationPaused());

    // The phone's frames go on (so the sheet is drawn and takes input) while the game stands still.
    const int updates = probe->updates;
    const uint64_t frame = Time::FrameCount();
    const double gameTime = Time::Now();
    Frames(5);
    EXPECT_EQ(Time::FrameCount(), frame + 5);
    EXPECT_EQ(probe->updates, updates);
    EXPECT_EQ(Time::Now(), gameTime);
    // A headless run with the sheet up still ends at its last frame.
    host->Run(Time::FrameCount() + 10);
    // Run takes the frame number to stop at, not a number of frames: 5 frames were run above, and
    // stopping 10 later gives 15.
    EXPECT_EQ(Time::FrameCount(), frame + 15);

    EXPECT_EQ(Label("Sheet/PackageId"), "com.bounceback.pebblepilot");
    EXPECT_EQ(Label("Sheet/Name"), "Pebblepilot");
    EXPECT_EQ(Label("Sheet/Status"), "Not installed");
    // For display the & between the parts is shown as a space; the log line further down keeps it.
    EXPECT_EQ(Label("Sheet/Referrer"), "Referrer: utm_source=com.bounceback.game utm_campaign=p1.jpg,quit");

    // What the player sees: the game dimmed behind a sheet with the store's green Install button.
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(host->GetRenderer().CaptureGameView(pixels));
    // Pixels lie row by row from the top, so the index is the row times the screen width plus x.
    // The mask drops the top byte and leaves 24 bits of colour.
    auto at = [&](int x, int yFromTop) { return pixels[static_cast<size_t>(yFromTop) * Screen::kWidth + x] & 0xFFFFFF; };
    EXPECT_LT(at(360, 200) & 0xFF, 0x80u) << "the game above the sheet is dimmed";
    EXPECT_EQ(at(650, 860), 0xFFFFFFu) << "the sheet is white";
    const uint32_t install = at(100, 1060);
    // The middle byte is the green part and must be strong, while the byte above it must be weak.
    // Ranges are used here because the exact shade does not matter.
    EXPECT_GT((install >> 8) & 0xFF, 0x70u);
    EXPECT_LT((install >> 16) & 0xFF, 0x40u) << std::hex << install;
    const std::string shots = std::string(BB_TEST_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(host->GetRenderer().SaveGameView(shots + "/store-sheet.png"));

    // The sheet takes all input: a click where the game's button lies does not reach it.
    EventSystem::QueueClick(engine->GetInput(), engine->GetScene().Find("Canvas/GameButton"));
    // Gives the queued click time to be delivered. If it got past the sheet, the game's button
    // would have counted it by now.
    Frames(3);
    EXPECT_EQ(gameClicks, 0);
    EXPECT_TRUE(Store().IsOpen());

    ASSERT_TRUE(Press(DesktopStoreSheet::kInstallAction));
    EXPECT_FALSE(Store().IsOpen());
    EXPECT_EQ(activity->InstalledPackages(),
              (std::vector<std::string>{"com.bounceback.installed", "com.bounceback.pebblepilot"}));
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false})) << "and resumed when it closes";
    EXPECT_FALSE(engine->IsApplicationPaused());
    EXPECT_TRUE(log.Contains("DesktopActivity store: installed com.bounceback.pebblepilot, referrer "
                             "utm_source=com.bounceback.game&utm_campaign=p1.jpg,quit"));
    // The counter is read again here because the resumed game may already have run frames during
    // the press; from now on 2 frames must mean 2 updates.
    const int afterInstall = probe->updates;
    Frames(2);
    EXPECT_EQ(probe->updates, afterInstall + 2) << "the game runs again";
    EXPECT_EQ(engine->GetScene().FindByName("DeviceStoreSheet"), nullptr) << "the sheet is gone";
    EXPECT_EQ(gameClicks, 0);

    // Installing again from a later page changes nothing: the page says it is installed.
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.pebblepilot&utm_campaign=more"));
    EXPECT_EQ(Label("Sheet/Status"), "Installed on this phone");
    // The page of an installed app has no Install control at all, so a second install cannot be
    // pressed.
    EXPECT_EQ(EventSystem::FindControlByAction(DesktopStoreSheet::kInstallAction), nullptr);
    ASSERT_TRUE(Press(DesktopStoreSheet::kCloseAction));
    EXPECT_EQ(activity->InstalledPackages().size(), 2u);
}

TEST_F(DesktopStoreTest, CloseAndTheBackKeyReturnWithoutInstalling)
{
    for (const bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "Close");
        // The fixture is shared by both rounds, so the pauses of the first are cleared before the
        // second opens its page.
        probe->pauses.clear();
        ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.jellyorbit"));
        Frames(2);
        if (backKey) {
            // Press and release are queued together, so the single frame below handles the whole
            // key stroke.
            engine->GetInput().QueueKey(KeyCode::Escape, true);
            engine->GetInput().QueueKey(KeyCode::Escape, false);
            Frames(1);
            EXPECT_FALSE(Store().IsOpen()) << "the sheet goes at once";
            // The resume waits for a frame on purpose: if the game resumed within the frame that
            // carries the key, it could see the same key as its own.
            EXPECT_EQ(probe->pauses, std::vector<bool>{true}) << "the game resumes at the start of the next frame";
            Frames(1);
        } else {
            ASSERT_TRUE(Press(DesktopStoreSheet::kCloseAction));
        }
        EXPECT_FALSE(Store().IsOpen());
        EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
        // Lets the game run on for a few frames, so a key passed on late would still be counted.
        Frames(3);
        EXPECT_EQ(probe->backKeys, 0) << "the back key went to the sheet, not to the game";
        EXPECT_EQ(activity->InstalledPackages(), std::vector<std::string>{"com.bounceback.installed"});
    }
}

TEST_F(DesktopStoreTest, OnlyStorePagesWebAddressesOpen)
{
    enum class Opens { Sheet, Opener, Nothing };
    struct Case {
        std::string url;
        Opens opens;
        std::string package; // of the sheet
    };
    // A store link needs a details page and an id that looks like a package name. The scheme may
    // be in capitals and the id may stand anywhere in the query. Ids without a dot, with an empty
    // part, with a slash or with a leading digit are refused. Web addresses go to the opener;
    // other schemes, bare paths and "--help", which a program would read as an option, go nowhere.
    const Case cases[] = {
        {"market://details?id=com.bounceback.cactusbloom", Opens::Sheet, "com.bounceback.cactusbloom"},
        {"MARKET://details?id=com.Studio_2.app&referrer=x%3Dy", Opens::Sheet, "com.Studio_2.app"},
        {"market://details?hl=en&id=com.bounceback.hexaharbor", Opens::Sheet, "com.bounceback.hexaharbor"},
        {"https://example.com/games?x=1", Opens::Opener, ""},
        {"http://example.com/", Opens::Opener, ""},
        {"market://details?id=", Opens::Nothing, ""},
        {"market://details?id=nodots", Opens::Nothing, ""},
        {"market://details?id=com..bounceback", Opens::Nothing, ""},
        {"market://details?id=com.bounce/../../etc", Opens::Nothing, ""},
        {"market://details?id=1com.app", Opens::Nothing, ""},
        {"market://search?q=bounce", Opens::Nothing, ""},
        {"market://details", Opens::Nothing, ""},
        {"file:///etc/passwd", Opens::Nothing, ""},
        {"javascript:alert(1)", Opens::Nothing, ""},
        {"intent://details?id=com.a.b#Intent;scheme=market;end", Opens::Nothing, ""},
        {"data:text/html,<b>hi</b>", Opens::Nothing, ""},
        {"remote_config/pic/p1.jpg", Opens::Nothing, ""},
        {"/etc/passwd", Opens::Nothing, ""},
        {"--help", Opens::Nothing, ""},
        {"", Opens::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Removes the previous answer, so Opened cannot return the address of an earlier row.
        std::filesystem::remove(dir / "args.txt");
        probe->pauses.clear();
        LogCapture log;
        Log::SetQuiet(true);
        const bool opened = activity->OpenUrl(c.url);
        Log::SetQuiet(false);
        EXPECT_EQ(opened, c.opens != Opens::Nothing);
        EXPECT_EQ(Store().IsOpen(), c.opens == Opens::Sheet);
        switch (c.opens) {
        case Opens::Sheet:
            EXPECT_EQ(Store().GetPackageId(), c.package);
            EXPECT_EQ(probe->pauses, std::vector<bool>{true});
            Store().Close();
            // Close alone does not resume the game; the second entry in the list appears with the
            // next frame.
            Frames(1);
            EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
            break;
        case Opens::Opener:
            EXPECT_EQ(Opened(), "[" + c.url + "]\n");
            EXPECT_TRUE(probe->pauses.empty());
            break;
        case Opens::Nothing:
            EXPECT_TRUE(log.Contains("DesktopActivity OpenUrl refused")) << "a log line says why";
            EXPECT_TRUE(probe->pauses.empty());
            break;
        }
    }
    // An opener that was started would write its file a little later, so the check waits a moment
    // before it looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Files::Exists(dir / "args.txt")) << "nothing refused reached the opener";
    EXPECT_EQ(activity->InstalledPackages(), std::vector<std::string>{"com.bounceback.installed"});
}

TEST_F(DesktopStoreTest, ThePhoneKeepsTheSheetBalancedWithTheWindowsOwnPause)
{
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.lanterndrift"));
    // The window is minimised and restored while the store is in front: the game stays paused
    // and hears of it once; a minimised window runs no frames at all.
    engine->SetApplicationPaused(true);
    // The window and the sheet now both hold the game paused, and these are separate reasons: the
    // window's stops the frames, the sheet's just the game.
    const uint64_t frame = Time::FrameCount();
    Frames(3);
    EXPECT_EQ(Time::FrameCount(), frame);
    engine->SetApplicationPaused(false);
    // The window's reason is gone but the sheet's remains, so frames run again while the game
    // stays paused.
    EXPECT_TRUE(engine->IsApplicationPaused());
    Frames(3);
    EXPECT_EQ(Time::FrameCount(), frame + 3);
    // Another page while one is shown replaces it.
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.rocketradish"));
    EXPECT_EQ(Label("Sheet/PackageId"), "com.bounceback.rocketradish");
    // A single entry after a minimise, a restore and a second page: none of them told the game
    // anything new.
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    ASSERT_TRUE(Press(DesktopStoreSheet::kInstallAction));
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(activity->InstalledPackages().back(), "com.bounceback.rocketradish");
}

TEST_F(DesktopStoreTest, TheSheetEndsWithItsEngineOrItsActivity)
{
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.cometchef"));
    // The activity goes first (the bridge is uninstalled): the sheet goes and the game resumes.
    activity.reset();
    // No frame has run since the activity went, so in this case the resume is delivered at once.
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(engine->IsApplicationPaused());
    Frames(2);

    // The engine goes first: the activity outlives it and opens pages in the next one.
    activity = std::make_unique<DesktopActivity>("com.bounceback.game", "BounceBack", std::vector<std::string>{});
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.cometchef"));
    // From here on the probe is gone together with its scene, so the rest of the test asks the new
    // engine for its pause state.
    host.reset();
    engine.reset();
    EXPECT_FALSE(Store().IsOpen());
    {
        LogCapture log;
        Log::SetQuiet(true);
        // The link is a good one. OpenUrl still reports false, because a sheet needs a running
        // engine, and the log gives that as the reason.
        EXPECT_FALSE(activity->OpenUrl("market://details?id=com.bounceback.cometchef")) << "no engine to draw on";
        Log::SetQuiet(false);
        EXPECT_TRUE(log.Contains("DesktopStoreSheet: no engine runs"));
    }
    engine = std::make_unique<Engine>();
    host = WindowHost::Open(*engine, {.mode = WindowHost::Mode::Headless});
    // The same activity as before the engine went away: it finds the new engine without being told
    // about it.
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.cometchef"));
    EXPECT_TRUE(Store().IsOpen());
    EXPECT_TRUE(engine->IsApplicationPaused());
    ASSERT_TRUE(Press(DesktopStoreSheet::kInstallAction));
    EXPECT_FALSE(engine->IsApplicationPaused());
    // This activity was made with no installed packages, so the list holds just the one from the
    // press.
    EXPECT_EQ(activity->InstalledPackages(), std::vector<std::string>{"com.bounceback.cometchef"});
}

TEST_F(DesktopStoreTest, ASheetWhoseObjectsAreDestroyedDoesNotLeaveTheGamePaused)
{
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.hexaharbor"));
    // Closed and opened again before the next frame: the game never hears a resume in between.
    Store().Close();
    // The resume due from the Close above has not been delivered yet. Opening again cancels it,
    // which is why the list still holds a single true after 2 frames.
    ASSERT_TRUE(activity->OpenUrl("market://details?id=com.bounceback.hexaharbor"));
    Frames(2);
    EXPECT_TRUE(Store().IsOpen());
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    // Takes the sheet's objects away without going through Close, as a scene that is cleared
    // might. The following frames must notice the loss, close the store and let the game resume.
    GameObject::Destroy(Store().GetRoot());
    LogCapture log;
    Log::SetQuiet(true);
    Frames(2);
    Log::SetQuiet(false);
    EXPECT_FALSE(Store().IsOpen());
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.Contains("lost its objects"));
}

// The page names the game itself by its display name, a promoted app by the title the store was
// given for it, and only an app it knows nothing of by its package id.
TEST_F(DesktopStoreTest, ThePageNamesAppsByTheirTitles)
{
    // An empty answer means that the title is not known, and the page then makes a name from the
    // package id.
    activity->SetAppTitleLookup([](const std::string& id) {
        return id == "com.bounceback.pebblepilot" ? std::string("Pebble Pilot") : std::string();
    });
    const struct {
        const char* id;
        const char* shown;
    } rows[] = {
        {"com.bounceback.game", "BounceBack"},
        {"com.bounceback.pebblepilot", "Pebble Pilot"},
        {"com.example.unknownapp", "Unknownapp"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(activity->OpenUrl(std::string("market://details?id=") + row.id));
        ASSERT_TRUE(Store().IsOpen());
        EXPECT_EQ(Label("Sheet/Name"), row.shown) << row.id;
        Store().Close();
        // Lets the closed sheet disappear and the game resume before the next page opens.
        Frames(3);
    }
}

TEST(DesktopStoreLinks, PackageAndReferrerOfAStoreLink)
{
    EXPECT_EQ(DesktopActivity::StorePagePackageOf("market://details?id=com.a.b&referrer=x"), "com.a.b");
    EXPECT_EQ(DesktopActivity::StorePagePackageOf("https://play.example/details?id=com.a.b"), "");
    // %E2%82%AC is one character in three bytes of UTF-8. Each byte outside plain ASCII becomes
    // its own question mark, so the text ends in three.
    EXPECT_EQ(DesktopActivity::StorePageReferrerOf("market://details?id=com.a.b&referrer=utm_source%3Da%26b%3D%E2%82%AC"),
              "utm_source=a&b=???");
    // Without a referrer parameter the utm parameters of the link itself are used, and the id is
    // left out.
    EXPECT_EQ(DesktopActivity::StorePageReferrerOf("market://details?id=com.a.b&utm_source=com.g&utm_campaign=more"),
              "utm_source=com.g&utm_campaign=more");
    EXPECT_EQ(DesktopActivity::StorePageReferrerOf("market://details?id=com.a.b"), "");
    EXPECT_EQ(DesktopStoreSheet::DisplayNameOf("com.bounceback.pebblepilot"), "Pebblepilot");
}

} // namespace
} // namespace bb
