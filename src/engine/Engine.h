#pragma once

#include "engine/Input.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class Scene;
class SceneLoadOperation;

// Points in the frame at which engine services (HTTP polling, UI events, rendering, audio) hook
// into the loop without the core knowing them.
enum class FramePhase {
    BeginFrame, // after input is read, before the fixed steps
    Input,      // after LateUpdate: UI event routing runs here
    Render,     // after the input phase, before end-of-frame routines
    EndFrame,   // after pending destroys
};

// The engine: one scene world, the routine scheduler, input, and the frame loop in this order:
//   read input -> BeginFrame services -> Start -> fixed steps (FixedUpdate, physics step, contact
//   and trigger events, routines waiting for the step) -> Start -> Update -> routines waiting a
//   frame, seconds or a condition -> LateUpdate -> Input services -> Render -> routines waiting
//   for the end of the frame -> pending destroys -> scene activation -> EndFrame services.
// Each logical frame lasts 1 / target frame rate; there is one fixed step per 1/60 s of game time.
// Exactly one engine exists at a time; `Current()` reaches it.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool Exists();

    Scene& GetScene() { return *mScene; }
    RoutineScheduler& Routines() { return *mRoutines; }
    Input& GetInput() { return mInput; }

    // Runs one logical frame of 1 / target frame rate seconds.
    void Frame();
    // Runs frames until `count` have passed or a quit was requested.
    void RunFrames(uint64_t count);

    using ServiceId = int;
    // Which frames a service runs in: only the game's, or also the system frames that go on
    // while a system screen is shown (see ShowSystemScreen).
    enum class ServiceRun { GameFrames, AlsoSystemFrames };
    ServiceId AddService(FramePhase phase, std::function<void()> fn, ServiceRun run = ServiceRun::GameFrames);
    void RemoveService(ServiceId id);

    // Application pause (window minimised or unfocused; phone app in the background):
    // OnApplicationPause reaches every active component. While paused, Frame() does nothing
    // (but for the system frames below).
    void SetApplicationPaused(bool paused);
    bool IsApplicationPaused() const { return mPaused; }

    // A screen of the phone's own (the emulated store sheet) in front of the game, the way
    // another app comes to the front on a phone: the application is paused while at least one
    // is shown and resumes when the last one goes (unless the host paused it as well). Frames go
    // on meanwhile as system frames: Frame() counts the frame, reads input and runs only the
    // services added with ServiceRun::AlsoSystemFrames (UI events, rendering, scripted input),
    // then frees destroyed objects; the game's hooks, routines, physics and game time stand
    // still. Every Show is matched by one Hide.
    void ShowSystemScreen();
    void HideSystemScreen();
    bool IsShowingSystemScreen() const { return mSystemScreens > 0; }
    // Whether Frame() runs system frames now (a minimised window runs none).
    bool RunsSystemFrames() const { return mSystemScreens > 0 && !mHostPaused; }

    // Scenes by name ("MainScene" -> resources/Scenes/MainScene.json). Loading replaces every
    // object of the current scene except persistent ones. Returns false (and logs) on failure,
    // leaving the current scene as it was.
    bool LoadScene(const std::string& name);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    const std::string& GetActiveSceneName() const { return mSceneName; }

    void Quit() { mQuit = true; }
    bool QuitRequested() const { return mQuit; }

private:
    friend class SceneLoadOperation;
    void RunServices(FramePhase phase, bool systemFrame = false);
    void AdvanceSceneLoads();
    void ApplyPause();
    void SystemFrame();

    std::unique_ptr<RoutineScheduler> mRoutines;
    std::unique_ptr<Scene> mScene;
    Input mInput;
    struct Service {
        ServiceId id;
        FramePhase phase;
        std::function<void()> fn;
        ServiceRun run;
    };
    std::vector<Service> mServices;
    ServiceId mNextServiceId = 1;
    std::vector<std::shared_ptr<SceneLoadOperation>> mLoads;
    std::string mSceneName;
    double mFixedAccumulator = 0;
    bool mPaused = false;     // what components were last told
    bool mHostPaused = false; // the window or system says so
    int mSystemScreens = 0;
    bool mQuit = false;
    bool mInFrame = false;
};

} // namespace bb
