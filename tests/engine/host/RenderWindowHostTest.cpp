#include "engine/render/RenderTestFixture.h"

#include "engine/TestScratchDir.h"
#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/demo/GalleryBoard.h"
#include "engine/host/TestDisplay.h"
#include "support/PicturesApart.h"
#include "support/RunCommand.h"

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bb::test {

namespace {

class PauseProbe : public Component {
    BB_COMPONENT(PauseProbe)
public:
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    std::vector<bool> calls;
};

SDL_Event WindowEvent(SDL_WindowEventID id)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

} // namespace

TEST_F(RenderFixture, MinimisingOrLosingFocusPausesAndComingBackResumes)
{
    auto* probe = GameObject::Create("Probe")->AddComponent<PauseProbe>();
    struct Step {
        SDL_WindowEventID event;
        bool paused;
    };
    // Losing focus before ever having had it (a window opened behind another) does not pause.
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, false}, {SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {SDL_WINDOWEVENT_FOCUS_LOST, true},  {SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {SDL_WINDOWEVENT_MINIMIZED, true},   {SDL_WINDOWEVENT_FOCUS_GAINED, true}, // still minimised
        {SDL_WINDOWEVENT_RESTORED, false},
    };
    for (const Step& s : steps) {
        host->HandleEvent(WindowEvent(s.event));
        EXPECT_EQ(engine->IsApplicationPaused(), s.paused) << "after window event " << static_cast<int>(s.event);
    }
    EXPECT_EQ(probe->calls, (std::vector<bool>{true, false, true, false}));

    // While paused, frames do nothing.
    host->HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    const uint64_t frame = Time::FrameCount();
    engine->Frame();
    EXPECT_EQ(Time::FrameCount(), frame);
}

TEST_F(RenderFixture, EscapeIsTheBackKeyAndClosingQuits)
{
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    host->HandleEvent(key);
    engine->Frame();
    EXPECT_TRUE(engine->GetInput().KeyDown(KeyCode::Escape));
    key.key.repeat = 1; // auto-repeat is not a new press
    host->HandleEvent(key);
    key.type = SDL_KEYUP;
    key.key.repeat = 0;
    host->HandleEvent(key);
    engine->Frame();
    EXPECT_TRUE(engine->GetInput().KeyUp(KeyCode::Escape));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(engine->QuitRequested());
    host->HandleEvent(quit);
    EXPECT_TRUE(engine->QuitRequested());
    host->Run(std::nullopt); // returns at once once a quit is requested
}

TEST_F(RenderFixture, HeadlessRunStopsAtTheLastFrameAndCannotMinimise)
{
    host->Run(5);
    EXPECT_EQ(Time::FrameCount(), 5u);
    EXPECT_FALSE(host->Minimise());
    EXPECT_TRUE(host->IsHeadless());
}

// ---- A real window on an X display -------------------------------------------------------------

namespace {

// The gallery in a real desktop window.
class GalleryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        BB_NEED_DISPLAY();
        if (!TestDisplay::Get().IsPrivate())
            GTEST_SKIP() << "no Xvfb: the click test does not drive the pointer of the desktop on "
                         << TestDisplay::Get().Name();
        engine = std::make_unique<Engine>();
        host = WindowHost::Open(*engine, {.mode = WindowHost::Mode::Window, .width = 360, .height = 640, .vsync = false});
        ASSERT_NE(host, nullptr) << "a window opens on " << TestDisplay::Get().Name();
        ASSERT_FALSE(host->IsHeadless());
        ASSERT_TRUE(engine->LoadScene("Gallery"));
        Frames(5);
        board = engine->GetScene().FindComponent<GalleryBoard>();
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override
    {
        host.reset();
        engine.reset();
    }

    void Frames(int n) { host->Run(Time::FrameCount() + static_cast<uint64_t>(n)); }

    // Where a node's centre is on the X screen: canvas units, through the letterbox into the
    // window, plus the window's place on the screen.
    SDL_Point ScreenPointOf(const std::string& path)
    {
        GameObject* node = engine->GetScene().Find(path);
        EXPECT_NE(node, nullptr) << path;
        Vector2 canvas{0, 0};
        for (GameObject* n = node; n && n->GetParent(); n = n->GetParent())
            canvas = canvas + n->GetAnchoredPosition();
        const Vector2 output = host->GetRenderer().GetLetterbox().ScreenToOutput({360 + canvas.x, 640 + canvas.y});
        SDL_Window* window = host->GetSdlWindow();
        int wx = 0, wy = 0, ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(host->GetRenderer().Sdl(), &ow, &oh);
        const float toPoints = ow > 0 ? static_cast<float>(ww) / static_cast<float>(ow) : 1.0f;
        return {wx + static_cast<int>(output.x * toPoints), wy + static_cast<int>(output.y * toPoints)};
    }

    // A left click at `path` sent to the X server, the way a mouse sends it; frames run between
    // the pointer's move, the press and the release so each arrives in its own frame.
    void ClickAt(const std::string& path)
    {
        const SDL_Point p = ScreenPointOf(path);
        const XLib& x = XLib::Get();
        ASSERT_TRUE(x.CanInject()) << "libXtst cannot be loaded";
        void* display = x.open(TestDisplay::Get().Name().c_str());
        ASSERT_NE(display, nullptr);
        x.motion(display, -1, p.x, p.y, 0);
        x.sync(display, 0);
        Frames(3);
        x.button(display, 1, 1, 0);
        x.sync(display, 0);
        Frames(3);
        x.button(display, 1, 0, 0);
        x.sync(display, 0);
        Frames(3);
        x.close(display);
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowHost> host;
    GalleryBoard* board = nullptr;
};

TEST_F(GalleryWindow, AClickOnAButtonRunsItsActionThroughTheWindowsEventPath)
{
    ASSERT_EQ(board->GetClicks(), 0);
    ClickAt("Canvas/Widgets/Buttons/Play");
    for (int i = 0; i < 60 && board->GetClicks() == 0; ++i)
        Frames(1); // a slow server may deliver a frame late
    EXPECT_EQ(board->GetClicks(), 1);
    EXPECT_EQ(board->GetStatusText().rfind("Clicks 1 ", 0), 0u) << board->GetStatusText();

    // The disabled button beside it takes the click and does nothing; the toggle flips.
    ClickAt("Canvas/Widgets/Buttons/Disabled");
    ClickAt("Canvas/Widgets/Switch/Toggle");
    for (int i = 0; i < 60 && board->GetToggleChanges() == 0; ++i)
        Frames(1);
    EXPECT_EQ(board->GetClicks(), 1);
    EXPECT_EQ(board->GetToggleChanges(), 1);
    EXPECT_FALSE(board->GetLastToggle());
}

TEST(GalleryWindowLaunch, TheGameOpensTheGalleryInAWindowAndCapturesItsFrames)
{
    BB_NEED_DISPLAY();
    ScratchDir dir;
    const std::string shot = dir / "window.png";
    const std::string command = std::string(BB_BOUNCEBACK_EXE) + " --scene Gallery --frames 30 --screenshot 30:" + shot +
                                " --data-dir " + dir.Path() + " 2>&1";
    const RunResult run = RunCommand(command);
    const std::string& out = run.out;
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_NE(out.find("WindowHost: "), std::string::npos) << out;
    EXPECT_EQ(out.find("no display"), std::string::npos) << out;
    // The capture is the game view, 720 x 1280, whatever the window's size.
    std::ifstream png(shot, std::ios::binary);
    unsigned char header[24] = {};
    ASSERT_TRUE(png.read(reinterpret_cast<char*>(header), sizeof header)) << "no picture at " << shot;
    const auto be32 = [&](int at) {
        return (uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) | (uint32_t{header[at + 2]} << 8) |
               header[at + 3];
    };
    EXPECT_EQ(be32(16), 720u);
    EXPECT_EQ(be32(20), 1280u);
    // And it is the picture a headless run saves of the same frame, though the window (the
    // display's size picks it) is not 720 x 1280.
    EXPECT_EQ(out.find("output 720 x 1280"), std::string::npos) << out;
    const std::string headless = dir / "headless.png";
    const RunResult again = RunCommand(std::string(BB_BOUNCEBACK_EXE) + " --headless --scene Gallery --frames 30 --screenshot 30:" +
                                       headless + " --data-dir " + dir.Path() + " 2>&1");
    ASSERT_EQ(again.exitCode, 0) << again.out;
    const double apart = PercentApart(shot, headless, 16);
    EXPECT_GE(apart, 0);
    EXPECT_LE(apart, 0.5) << apart << " % of the pixels are more than 16 levels apart";
}

// A resized window is drawn at its new size: the game view letterboxed in the middle, black bars
// beside it, as the window shows it.
TEST_F(GalleryWindow, AResizedWindowShowsTheGameViewLetterboxedAtItsNewSize)
{
    ASSERT_TRUE(host->GetRenderer().DrawsOwnPicture()) << "the test display's window is drawn in software";
    SDL_Renderer* output = host->GetRenderer().OutputSdl();
    SDL_SetWindowSize(host->GetSdlWindow(), 600, 640);
    int w = 0, h = 0;
    for (int i = 0; i < 120 && w != 600; ++i) {
        Frames(1); // the X server answers the resize in its own time
        SDL_GetRendererOutputSize(output, &w, &h);
    }
    ASSERT_EQ(w, 600);
    ASSERT_EQ(h, 640);
    Frames(2);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    ASSERT_EQ(SDL_RenderReadPixels(output, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0) << SDL_GetError();
    // 640 high makes the view 360 wide: bars 120 wide on either side.
    auto columnIsBlack = [&](int x) {
        for (int y = 0; y < h; ++y)
            if ((pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF) != 0)
                return false;
        return true;
    };
    for (int x : {0, 60, 117, 482, 540, 599})
        EXPECT_TRUE(columnIsBlack(x)) << "column " << x << " lies in a bar";
    for (int x : {123, 300, 476})
        EXPECT_FALSE(columnIsBlack(x)) << "column " << x << " lies in the game view";
}

// A screen of the phone's own over the paused game (the store sheet, an ad) keeps the window's
// frames going at their pace, where the window's own pause sleeps; minimising the window stops
// them.
TEST_F(GalleryWindow, AForegroundScreenKeepsTheWindowsFramesGoingWhileTheGameIsPaused)
{
    auto* probe = GameObject::Create("probe")->AddComponent<PauseProbe>();
    engine->PushForegroundScreen();
    EXPECT_EQ(probe->calls, std::vector<bool>{true});
    const uint64_t frame = Time::FrameCount();
    Frames(10);
    EXPECT_EQ(Time::FrameCount(), frame + 10);
    host->HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(engine->IsSuspended());
    engine->Frame();
    EXPECT_EQ(Time::FrameCount(), frame + 10) << "a minimised window runs no frames";
    host->HandleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(engine->IsSuspended());
    Frames(5);
    EXPECT_EQ(Time::FrameCount(), frame + 15);
    engine->PopForegroundScreen();
    EXPECT_EQ(probe->calls, (std::vector<bool>{true, false}));
}

TEST(GalleryWindowLaunch, WithoutADisplayTheGameSaysSoInOneLineAndPointsToHeadless)
{
    ScratchDir dir;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(BB_BOUNCEBACK_EXE) +
                                " --scene Gallery --frames 5 --data-dir " + dir.Path() + " 2>&1";
    const RunResult run = RunCommand(command);
    const std::string& out = run.out;
    EXPECT_EQ(run.exitCode, 1) << out;
    int lines = 0;
    for (size_t at = out.find("no display"); at != std::string::npos; at = out.find("no display", at + 1)) {
        ++lines;
        const size_t end = out.find('\n', at);
        EXPECT_NE(out.substr(at, end - at).find("--headless"), std::string::npos) << out;
    }
    EXPECT_EQ(lines, 1) << out;
}

} // namespace

} // namespace bb::test
