#pragma once

#include "engine/core/Input.h"
#include "engine/core/Routine.h"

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
    // First of all, right after input is read, in every frame: also in the frames of a
    // foreground screen (see PushForegroundScreen). The phone's own screens and notifications
    // run here.
    Foreground,
};

// The engine: one scene world, the routine scheduler, input, and the frame loop in this order:
//   read input -> Foreground services -> BeginFrame services -> Start -> fixed steps
//   (FixedUpdate, physics step, contact and trigger events, routines waiting for the step) ->
//   Start -> Update -> routines waiting a frame, seconds or a condition -> LateUpdate -> Input
//   services -> Render -> routines waiting for the end of the frame -> pending destroys -> scene
//   activation -> EndFrame services.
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
    ServiceId AddService(FramePhase phase, std::function<void()> fn);
    void RemoveService(ServiceId id);

    // Application pause (window minimised or unfocused; phone app in the background):
    // OnApplicationPause reaches every active component. While paused, Frame() does nothing.
    void SetApplicationPaused(bool paused);
    // Whether the game is paused, by the host or by a foreground screen.
    bool IsApplicationPaused() const { return mPaused || mForegroundScreens > 0; }
    // Whether the host paused the application: then frames do nothing at all.
    bool IsSuspended() const { return mPaused; }

    // Frames that nobody sees or hears (a balance simulator's worker): components whose work is
    // only how a frame looks skip it (a control's pressed and disabled tint, a ball's trail, the
    // sparks of an emitter), while everything the game itself reads goes on as ever, so a game
    // plays the same either way. Off unless the host's owner turns it on.
    void SetUnseen(bool unseen) { mUnseen = unseen; }
    bool IsUnseen() const { return mUnseen; }

    // A screen of the phone's own in front of the game (a full-screen ad): as when another app
    // comes to the front, the application is paused (OnApplicationPause(true) reaches every active
    // component unless it already was paused), but frames go on for that screen. Such a frame
    // runs the Foreground, Input, Render and EndFrame services and nothing of the scene: no
    // Start, fixed step, physics, Update, routine, LateUpdate, destroy or scene load, no
    // BeginFrame service (tweens, HTTP completions), and game time stands still. The frame count
    // goes on, so scripted input and screenshots by frame still work. The last pop resumes the
    // application unless the host still holds it paused. A push or pop made in the Foreground
    // phase already decides the kind of the frame it is made in.
    void PushForegroundScreen();
    void PopForegroundScreen();
    int ForegroundScreenCount() const { return mForegroundScreens; }

    // Scenes by name ("MainScene" -> resources/Scenes/MainScene.json). Loading replaces every
    // object of the current scene except persistent ones. Returns false (and logs) on failure,
    // leaving the current scene as it was.
    bool LoadScene(const std::string& name);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    const std::string& GetActiveSceneName() const { return mSceneName; }

    void Quit() { mQuit = true; }
    bool QuitRequested() const { return mQuit; }
    // The run is over, however it ended: OnApplicationQuit reaches every active component, once
    // (later calls do nothing). The launcher calls it after the last frame, before its final save.
    void NotifyApplicationQuit();

private:
    friend class SceneLoadOperation;
    void RunServices(FramePhase phase);
    void AdvanceSceneLoads();

    std::unique_ptr<RoutineScheduler> mRoutines;
    std::unique_ptr<Scene> mScene;
    Input mInput;
    struct Service {
        ServiceId id;
        FramePhase phase;
        std::function<void()> fn;
    };
    std::vector<Service> mServices;
    ServiceId mNextServiceId = 1;
    std::vector<std::shared_ptr<SceneLoadOperation>> mLoads;
    std::string mSceneName;
    double mFixedAccumulator = 0;
    bool mPaused = false; // by the host
    bool mUnseen = false;
    int mForegroundScreens = 0;
    bool mQuit = false;
    bool mQuitNotified = false;
    bool mInFrame = false;
};

} // namespace bb
