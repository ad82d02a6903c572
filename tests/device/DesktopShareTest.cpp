/*
 * Drives the desktop share sheet against a running headless engine and checks what the game
 * notices of it. A probe component and the share callback write to one timeline, so a single
 * comparison proves the order of pause, resume and result. A share opens the sheet and pauses the
 * game; a pressed control or the back key closes it, the game resumes, and the result follows in a
 * later frame. Shares that are refused skip the sheet and only deliver an error. Since input and
 * results are handled in frames, the tests run frames between an action and its check.
 */
#include "device/DesktopShareSdk.h"

#include "device/SheetControls.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bb {
namespace {

// What the game sees, in order: "pause", "resume", the frames it runs, the back key, and the
// share results ("result error=... cancelled=...").
class ShareProbe : public Component {
    BB_COMPONENT(ShareProbe)
public:
    // Owned by the fixture and set right after the component is added. OnApplicationPause uses it
    // without a null check, so it must be set before the first pause.
    std::vector<std::string>* timeline = nullptr;
    int updates = 0;
    int backKeys = 0;
    void Update() override
    {
        ++updates;
        if (Input::BackKeyDown())
            ++backKeys;
    }
    void OnApplicationPause(bool paused) override { timeline->push_back(paused ? "pause" : "resume"); }
};

std::string Describe(const ShareSdk::Result& r)
{
    return "result error=" + r.error + " cancelled=" + (r.cancelled ? "yes" : "no");
}

// Holds the engine, a headless window host and a game canvas with a button under the place where
// the sheet appears. The SDK is not made in SetUp, so that a test can choose its failure text or
// leave it uninitialised.
class DesktopShareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<Engine>();
        host = WindowHost::Open(*engine, {.mode = WindowHost::Mode::Headless});
        ASSERT_NE(host, nullptr);
        GameObject* canvas = test::CreateGameUnderASheet(gameClicks);
        probe = canvas->AddComponent<ShareProbe>();
        probe->timeline = &timeline;
        engine->Frame(); // the game runs
    }
    // The SDK goes first because its sheet stands in the engine's scene, and the host goes before
    // the engine it was opened on.
    void TearDown() override
    {
        share.reset();
        host.reset();
        engine.reset();
    }

    // A non-empty failWith makes a pressed Share button answer with that text as the error; an
    // empty one lets the share succeed.
    void MakeSdk(const std::string& failWith = "")
    {
        share = std::make_unique<DesktopShareSdk>(failWith);
        share->Initialize();
    }
    void Share(const std::string& url)
    {
        // The callback writes to the same timeline as the probe, which is what lets the tests see
        // a result arriving before or after the resume.
        share->ShareLink({.contentUrl = url, .title = "", .description = "", .imageUrl = ""},
                         [this](const ShareSdk::Result& r) { timeline.push_back(Describe(r)); });
    }
    std::string Label(const char* path)
    {
        return test::SheetLabel(share->GetRoot(), path);
    }
    bool Press(const char* action) { return test::PressControl(*engine, action); }
    void Frames(int n) { test::RunFrames(*engine, n); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<DesktopShareSdk> share;
    ShareProbe* probe = nullptr;
    std::vector<std::string> timeline;
    int gameClicks = 0;
};

TEST_F(DesktopShareTest, TheShareSheetShowsTheLinkOverThePausedGameAndTakesAllInput)
{
    MakeSdk();
    const std::string link = "https://play.google.com/store/apps/details?id=com.bounceback.game";
    Share(link);
    ASSERT_TRUE(share->IsOpen());
    EXPECT_EQ(timeline, std::vector<std::string>{"pause"}) << "the game pauses when the sheet comes up";
    EXPECT_EQ(Label("Sheet/Site"), "play.google.com");
    EXPECT_EQ(Label("Sheet/AppTile/Initial"), "P");
    EXPECT_EQ(Label("Sheet/Link"), link);
    // The title, description and picture were passed empty, and the sheet says so for each.
    EXPECT_EQ(Label("Sheet/Details"), "No title, no description, no picture");
    EXPECT_EQ(share->GetContent().contentUrl, link);

    const int updates = probe->updates;
    Frames(5);
    EXPECT_EQ(probe->updates, updates) << "the game stands still behind the sheet";

    // What the player sees: the game dimmed behind a white sheet with a blue Share button.
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(host->GetRenderer().CaptureGameView(pixels));
    // Rows are stored from the top, so a pixel lies at y * width + x. The mask drops the top byte
    // and leaves red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    auto at = [&](int x, int yFromTop) { return pixels[static_cast<size_t>(yFromTop) * Screen::kWidth + x] & 0xFFFFFF; };
    EXPECT_LT(at(360, 200) & 0xFF, 0x80u) << "the game above the sheet is dimmed";
    EXPECT_EQ(at(650, 900), 0xFFFFFFu) << "the sheet is white";
    const uint32_t button = at(100, 1060);
    // The colour is tested by range, with blue high and red low, so a small change of shade does
    // not break the test.
    EXPECT_GT(button & 0xFF, 0xA0u) << std::hex << button;
    EXPECT_LT((button >> 16) & 0xFF, 0x70u) << std::hex << button;
    const std::string shots = std::string(BB_TEST_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(host->GetRenderer().SaveGameView(shots + "/share-sheet.png"));

    // The click is only queued here; the frames that follow are what would deliver it to the
    // button.
    EventSystem::QueueClick(engine->GetInput(), engine->GetScene().Find("Canvas/GameButton"));
    Frames(3);
    EXPECT_EQ(gameClicks, 0) << "a click on the game behind the sheet does not reach it";
    EXPECT_TRUE(share->IsOpen());
    EXPECT_EQ(timeline, std::vector<std::string>{"pause"}) << "no result while the sheet is up";
}

// One way to answer the sheet, with the result and the sent count expected from it. A share that
// fails still counts as sent, while a cancelled one does not.
struct AnswerCase {
    const char* name;
    const char* failWith; // the --share-error setting
    const char* answer;   // an action to press, or "back" for the back key
    const char* result;
    int sent;
};

class ShareAnswerTest : public DesktopShareTest, public ::testing::WithParamInterface<AnswerCase> {};

// Every answer comes back once, after the game has its foreground again, in the frame after the
// sheet went; the back key that cancels never reaches the game.
TEST_P(ShareAnswerTest, TheAnswerComesOnceAfterTheGameResumes)
{
    const AnswerCase c = GetParam();
    MakeSdk(c.failWith);
    Share("http://example.com/bounce");
    Frames(2);
    if (std::string(c.answer) == "back") {
        // Press and release are both queued before any frame runs. The three frames leave room for
        // the sheet to close, the game to resume and the result to arrive.
        engine->GetInput().QueueKey(KeyCode::Escape, true);
        engine->GetInput().QueueKey(KeyCode::Escape, false);
        Frames(3);
    } else {
        // No frames are run between this and the checks below, so Press itself has to run those in
        // which the sheet closes and the result is delivered.
        ASSERT_TRUE(Press(c.answer));
    }
    EXPECT_FALSE(share->IsOpen());
    EXPECT_FALSE(share->HoldsForeground());
    EXPECT_EQ(timeline, (std::vector<std::string>{"pause", "resume", c.result}));
    EXPECT_EQ(share->SentCount(), c.sent);
    Frames(5);
    EXPECT_EQ(timeline.size(), 3u) << "one answer only";
    EXPECT_EQ(probe->backKeys, 0);
    EXPECT_EQ(engine->GetScene().FindByName("DeviceShareSheet"), nullptr) << "the sheet is gone";

    // The phone shares again afterwards.
    timeline.clear();
    // The same SDK object is used again. Cancelling gives an empty error even in the cases with a
    // failure text, since that text belongs to the Share button alone.
    Share("https://example.com/again");
    EXPECT_TRUE(share->IsOpen());
    ASSERT_TRUE(Press(DesktopShareSdk::kCancelAction));
    EXPECT_EQ(timeline, (std::vector<std::string>{"pause", "resume", "result error= cancelled=yes"}));
}

// The name of each case becomes the end of its test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, ShareAnswerTest,
    ::testing::Values(AnswerCase{"Shared", "", DesktopShareSdk::kShareAction, "result error= cancelled=no", 1},
                      AnswerCase{"Cancelled", "", DesktopShareSdk::kCancelAction, "result error= cancelled=yes", 0},
                      AnswerCase{"BackKey", "", "back", "result error= cancelled=yes", 0},
                      AnswerCase{"Failed", "no network", DesktopShareSdk::kShareAction,
                                 "result error=no network cancelled=no", 1},
                      AnswerCase{"FailingPhoneCancelled", "no network", DesktopShareSdk::kCancelAction,
                                 "result error= cancelled=yes", 0}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

// Shares that cannot start answer with an error in the next frame (never inside the call, so the
// game's "share started" comes first), and no sheet shows.
TEST_F(DesktopShareTest, AShareThatCannotStartAnswersWithAnErrorInTheNextFrame)
{
    share = std::make_unique<DesktopShareSdk>();
    EXPECT_FALSE(share->IsInitialized());
    Share("https://example.com/");
    // Still empty straight after the call: the error is held back until a frame runs.
    EXPECT_TRUE(timeline.empty());
    Frames(1);
    EXPECT_EQ(timeline, std::vector<std::string>{"result error=the share SDK is not initialised cancelled=no"});
    share->Initialize();
    EXPECT_TRUE(share->IsInitialized());

    // Refused for different reasons: a scheme other than http or https, no host after the slashes,
    // a space in the host, or no address at all.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "market://details?id=com.a.b", "https://",
                            "https:///path", "https://exa mple.com/", "ftp://example.com/", "", "--help"}) {
        SCOPED_TRACE(url);
        timeline.clear();
        Share(url);
        EXPECT_FALSE(share->IsOpen());
        Frames(1);
        EXPECT_EQ(timeline, std::vector<std::string>{"result error=the link is not an http or https address cancelled=no"});
    }

    // One share at a time: a second one while the sheet is up is refused; the first goes on.
    timeline.clear();
    Share("https://example.com/first");
    Share("https://example.com/second");
    Frames(1);
    // The single "pause" belongs to the first share. The refusal of the second arrives while the
    // first sheet is still up, so no "resume" stands before it.
    EXPECT_EQ(timeline, (std::vector<std::string>{"pause", "result error=a share is in progress already cancelled=no"}));
    EXPECT_EQ(Label("Sheet/Link"), "https://example.com/first");
    ASSERT_TRUE(Press(DesktopShareSdk::kShareAction));
    EXPECT_EQ(timeline.back(), "result error= cancelled=no");
}

// The SDK ending while its sheet is up takes the sheet down and gives the game back at once.
TEST_F(DesktopShareTest, TheSdkEndingWithTheSheetUpResumesTheGame)
{
    MakeSdk();
    Share("https://example.com/");
    ASSERT_TRUE(share->IsOpen());
    // The check that follows runs no frame first, so the resume has to happen inside the
    // destructor. Removing the sheet's objects may take the frames run after it.
    share.reset();
    EXPECT_FALSE(engine->IsApplicationPaused());
    Frames(2);
    EXPECT_EQ(engine->GetScene().FindByName("DeviceShareSheet"), nullptr);
}

TEST(DesktopShareSiteTest, TheSiteOfALink)
{
    EXPECT_EQ(DesktopShareSdk::SiteOf("https://www.example.com/x?y"), "www.example.com");
    // User name, password and port are cut away, leaving the host the player would recognise. A
    // text without a scheme, as in the next check, has no site.
    EXPECT_EQ(DesktopShareSdk::SiteOf("http://user:pw@example.com:8080/"), "example.com");
    EXPECT_EQ(DesktopShareSdk::SiteOf("example.com"), "");
}

} // namespace
} // namespace bb
