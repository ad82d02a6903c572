/*
 * Feeds hand-made SDL events to the window host and checks what reaches the engine: pause state,
 * key state and the quit request. The fixture supplies the host and the engine. Pause and quit
 * show as soon as HandleEvent returns, while key changes are read after the next engine frame.
 */
#include "RenderTestFixture.h"

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Time.h"

#include <SDL.h>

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
    // The seven events change the state four times, so the probe hears four calls. Regaining focus
    // while minimised must not resume; only the restore does.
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
    // The same event object is reused and still names Escape, so the type and the repeat flag must
    // both be reset to make it a plain release.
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
    // No frame limit is given here, so the quit request is what ends the run; if it were ignored,
    // the test would hang.
    host->Run(std::nullopt); // returns at once once a quit is requested
}

TEST_F(RenderFixture, HeadlessRunStopsAtTheLastFrameAndCannotMinimise)
{
    host->Run(5);
    EXPECT_EQ(Time::FrameCount(), 5u);
    EXPECT_FALSE(host->Minimise());
    EXPECT_TRUE(host->IsHeadless());
}

} // namespace bb::test
