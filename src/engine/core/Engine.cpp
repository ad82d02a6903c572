/*
 * Drives the game frame by frame: services run by phase and, between them, the scene's starts,
 * fixed steps, updates, routines, destroys and loads. Game time advances by the target frame rate,
 * not the wall clock. A pause by the host stops frames entirely, while a foreground screen still
 * lets a shorter frame run; components hear of both as a single pause.
 */
#include "engine/core/Engine.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoadOperation.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <chrono>

namespace bb {

namespace {
Engine* gCurrent = nullptr;
// The physics step is fixed whatever the frame rate.
constexpr double kFixedStep = 1.0 / 60.0;
// Absorbs rounding in the accumulated time; without it a sum a hair under 1/60 would put off its
// step to the next frame.
constexpr double kStepEpsilon = 1e-9;
} // namespace

Engine::Engine()
{
    assert(!gCurrent && "only one engine at a time");
    gCurrent = this;
    // The clock is static and outlives an engine, so each new one must reset it.
    Time::sTime = 0;
    Time::sFrame = 0;
    Time::sFixedSteps = 0;
    Time::sTargetFrameRate = 60;
    Time::sDeltaTime = 1.0f / 60.0f;
    Time::sFixedDeltaTime = static_cast<float>(kFixedStep);
    Time::sStartWall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    RegisterEngineComponents();
    mRoutines = std::make_unique<RoutineScheduler>();
    mScene = std::make_unique<Scene>();
}

Engine::~Engine()
{
    mLoads.clear();
    mScene.reset(); // components stop their routines while the scheduler still exists
    mRoutines.reset();
    // Services go after the scene, so whatever they own, such as the audio system, is still there
    // while components are destroyed.
    mServices.clear();
    gCurrent = nullptr;
}

Engine& Engine::Current()
{
    assert(gCurrent && "no engine");
    return *gCurrent;
}

bool Engine::Exists() { return gCurrent != nullptr; }

Engine::ServiceId Engine::AddService(FramePhase phase, std::function<void()> fn)
{
    const ServiceId id = mNextServiceId++;
    mServices.push_back({id, phase, std::move(fn)});
    return id;
}

void Engine::RemoveService(ServiceId id)
{
    for (auto& s : mServices)
        if (s.id == id)
            s.fn = nullptr; // removed lazily: a service may remove itself while running
}

void Engine::RunServices(FramePhase phase)
{
    // Indexed because a service may add others and reallocate the list. One added for this same
    // phase still runs in this pass.
    for (size_t i = 0; i < mServices.size(); ++i)
        if (mServices[i].phase == phase && mServices[i].fn) {
            auto fn = mServices[i].fn; // the list may grow while it runs
            fn();
        }
    std::erase_if(mServices, [](const Service& s) { return !s.fn; });
}

void Engine::SetApplicationPaused(bool paused)
{
    if (paused == mPaused)
        return;
    // A foreground screen already holds the game paused: the host changes only whether frames run.
    const bool screened = mForegroundScreens > 0;
    if (paused) {
        if (!screened)
            mScene->BroadcastApplicationPause(true);
        // The flag changes after the pause broadcast but before the resume broadcast, so handlers
        // see IsSuspended() false in both.
        mPaused = true;
    } else {
        mPaused = false;
        if (!screened)
            mScene->BroadcastApplicationPause(false);
    }
}

void Engine::PushForegroundScreen()
{
    // Only the first push announces the pause; two pushes need two pops before the game resumes.
    if (mForegroundScreens == 0 && !mPaused)
        mScene->BroadcastApplicationPause(true);
    ++mForegroundScreens;
}

void Engine::PopForegroundScreen()
{
    assert(mForegroundScreens > 0 && "pop without a push");
    if (mForegroundScreens == 0)
        return;
    --mForegroundScreens;
    if (mForegroundScreens == 0 && !mPaused)
        mScene->BroadcastApplicationPause(false);
}

void Engine::NotifyApplicationQuit()
{
    if (mQuitNotified)
        return;
    // Set before the broadcast, so a handler that calls back in here does not start a second one.
    mQuitNotified = true;
    mScene->BroadcastApplicationQuit();
}

void Engine::Frame()
{
    // A paused or nested call returns before the frame count moves.
    if (mPaused || mInFrame)
        return;
    mInFrame = true;
    ++Time::sFrame;
    mInput.BeginFrame();
    RunServices(FramePhase::Foreground);
    if (mForegroundScreens > 0) {
        // Only the screen in front runs; the game stands still behind it.
        RunServices(FramePhase::Input);
        RunServices(FramePhase::Render);
        RunServices(FramePhase::EndFrame);
        mInFrame = false;
        return;
    }
    const double dt = 1.0 / static_cast<double>(Time::TargetFrameRate());
    Time::sDeltaTime = static_cast<float>(dt);
    Time::sTime += dt;

    RunServices(FramePhase::BeginFrame);
    mScene->RunPendingStarts();

    // At 30 frames per second each frame adds 1/30 s and runs two steps; at 120 a step runs every
    // second frame.
    mFixedAccumulator += dt;
    while (mFixedAccumulator + kStepEpsilon >= kFixedStep) {
        mFixedAccumulator -= kFixedStep;
        mScene->RunFixedUpdate();
        mScene->GetPhysics().Step(static_cast<float>(kFixedStep));
        ++Time::sFixedSteps;
        mScene->GetPhysics().DispatchEvents();
        mRoutines->ResumeFixedStep();
    }
    // The tolerance can let a step take slightly more than was there; the tiny debt is dropped.
    if (mFixedAccumulator < 0)
        mFixedAccumulator = 0;

    // Run again so that components created during the fixed steps get Start before their first
    // Update.
    mScene->RunPendingStarts();
    mScene->RunUpdate();
    mRoutines->ResumeFrame();
    mScene->RunLateUpdate();
    RunServices(FramePhase::Input);
    RunServices(FramePhase::Render);
    mRoutines->ResumeEndOfFrame();
    mScene->FlushDestroys();
    AdvanceSceneLoads();
    RunServices(FramePhase::EndFrame);
    mInFrame = false;
}

void Engine::RunFrames(uint64_t count)
{
    // Frames skipped by a pause count too, so the loop ends even while the application stays
    // paused.
    for (uint64_t i = 0; i < count && !mQuit; ++i)
        Frame();
}

void Engine::AdvanceSceneLoads()
{
    if (mLoads.empty())
        return;
    // Works on a copy because advancing a load may run code that requests another, which would
    // grow mLoads during the loop. Such a request first advances in the next frame.
    auto loads = mLoads;
    for (auto& op : loads)
        op->Advance();
    std::erase_if(mLoads, [](const auto& op) { return op->IsDone(); });
}

std::shared_ptr<SceneLoadOperation> Engine::LoadSceneAsync(const std::string& name)
{
    auto op = std::make_shared<SceneLoadOperation>(*this, name);
    mLoads.push_back(op);
    return op;
}

bool Engine::LoadScene(const std::string& name)
{
    // Kept out of mLoads and advanced to its end right here, so the load completes or fails before
    // the call returns.
    SceneLoadOperation op(*this, name);
    while (!op.IsDone())
        op.Advance();
    return !op.HasFailed();
}

} // namespace bb
