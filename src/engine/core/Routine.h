#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bb {

class Component;
struct RoutineState;

// A timed routine: a C++20 coroutine started on a component with `StartRoutine`.
//
//     Routine UIGame::DoAutoSupplyBall()
//     {
//         while (!gameGiveUp) {
//             ...
//             co_await WaitFrame{};
//         }
//     }
//
// It runs synchronously up to its first wait and is then resumed by the frame loop. A routine
// may `co_await` another Routine, which runs at once and hands control back when it ends. All
// routines of a component end when its object is deactivated or destroyed; ending takes effect
// at the routine's next wait (its locals are destroyed then; no exception is thrown), and the
// frame is only ever freed while the routine is suspended.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr; // the scheduler record of the outermost routine
        Handle parent;                 // the routine awaiting this one, if any

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept;
    };

    Routine(Routine&& other) noexcept : mHandle(other.mHandle) { other.mHandle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine from another one runs it as a nested step.
    bool await_ready() const noexcept { return !mHandle || mHandle.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

    Handle Release()
    {
        Handle h = mHandle;
        mHandle = {};
        return h;
    }

private:
    explicit Routine(Handle h) : mHandle(h) {}
    Handle mHandle;
};

// What a suspended routine waits for.
enum class RoutineWait : uint8_t { None, Frame, Seconds, EndOfFrame, FixedStep, Until };

// Scheduler record of one started routine (the outermost coroutine and whichever nested one is
// currently waiting). Shared between the owner component and the scheduler's queues.
struct RoutineState {
    Routine::Handle root;
    Routine::Handle leaf;
    RoutineWait wait = RoutineWait::None;
    double resumeTime = 0;        // Seconds: game time at which it may resume
    uint64_t issuedFrame = 0;     // frame in which the wait began
    uint64_t issuedFixedStep = 0; // fixed step count when the wait began
    std::function<bool()> until;
    bool running = false; // inside resume(): never freed from here
    bool ended = false;   // stopped by its owner; freed at the next suspension
    bool done = false;    // ran to its end
    const Component* owner = nullptr;
    std::weak_ptr<RoutineState> self;
};

// Waits for the next frame (resumes after Update of the next frame).
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of game time; resumes in the first later frame at or past that time.
struct WaitSeconds {
    double seconds = 0;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits for the end of the current frame (after rendering); from the end-of-frame step itself,
// the end of the next frame.
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits for the next physics step; resumes after that step's contact events.
struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until `predicate` holds; checked at once, then once a frame after Update.
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate && predicate(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Lets a component stop one of its routines.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : mState(std::move(s)) {}
    // True while the routine has neither finished nor been stopped.
    bool IsRunning() const;

private:
    friend class Component;
    friend class RoutineScheduler;
    std::weak_ptr<RoutineState> mState;
};

// Owns the queues of suspended routines and resumes them at the frame loop's fixed points.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine`: runs it synchronously to its first wait.
    std::shared_ptr<RoutineState> Start(Routine routine, const Component* owner);
    // Ends a routine: frees it now if it is suspended, else at its next suspension.
    void Stop(const std::shared_ptr<RoutineState>& state);

    void ResumeFixedStep();  // after a physics step and its events
    void ResumeFrame();      // after Update: WaitFrame, WaitSeconds, WaitUntil
    void ResumeEndOfFrame(); // after rendering

    // Called by the awaiters.
    void Suspend(Routine::Handle leaf, RoutineWait wait, double seconds = 0, std::function<bool()> until = {});

    size_t SuspendedCount() const;

private:
    using Queue = std::vector<std::shared_ptr<RoutineState>>;
    void Resume(const std::shared_ptr<RoutineState>& state);
    void Finish(RoutineState& state);
    template<typename Ready>
    void Drain(Queue& queue, Ready&& ready);

    // Takes `queue`'s routines for a pass and leaves it empty but with room, so that the routines
    // waiting again during the pass do not grow a fresh vector every frame; Release hands the
    // emptied batch back for the next pass.
    Queue TakeBatch(Queue& queue);
    void Release(Queue& batch);

    Queue mFrameQueue;
    Queue mFixedQueue;
    Queue mEndOfFrameQueue;
    Queue mSpare; // empty; its capacity is reused by TakeBatch
};

} // namespace bb
