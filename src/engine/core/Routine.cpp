/*
 * Runs coroutines in steps: Start resumes one until it waits, the awaiter calls Suspend to file
 * its record in one of three queues, and the matching Resume pass picks it up from there. A nested
 * routine shares the record of the outermost one, whose leaf is the coroutine to resume and whose
 * root is the frame to free. Queues hold shared pointers to records, while promises hold raw ones.
 * Frames are freed through Finish, which refuses while the routine is running.
 */
#include "engine/core/Routine.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <exception>

namespace bb {

namespace {
// Tolerance for comparing accumulated frame times against a wait's target.
constexpr double kTimeEpsilon = 1e-6;

RoutineScheduler& Scheduler() { return Engine::Current().Routines(); }
} // namespace

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept
{
    promise_type& p = h.promise();
    if (p.parent)
        return p.parent; // the awaiting routine goes on at once
    // The frame is not freed here, because resume() is still on the stack; Resume sees done once
    // that call returns and frees it.
    if (p.state)
        p.state->done = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept
{
    try {
        // Rethrown to reach its type. As nothing leaves this function, the routine then ends as if
        // it had returned, and a routine awaiting it carries on.
        throw;
    } catch (const std::exception& e) {
        Log::Error("Routine: uncaught exception ended a routine: {}", e.what());
    } catch (...) {
        Log::Error("Routine: uncaught exception ended a routine");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other) {
        if (mHandle)
            mHandle.destroy();
        mHandle = other.mHandle;
        other.mHandle = {};
    }
    return *this;
}

Routine::~Routine()
{
    if (mHandle)
        mHandle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept
{
    promise_type& child = mHandle.promise();
    // The child takes over the caller's record, so a wait at any depth files the whole chain under
    // one entry. Returning the child's handle starts it without a trip through the scheduler.
    child.parent = awaiting;
    child.state = awaiting.promise().state;
    return mHandle;
}

void WaitFrame::await_suspend(Routine::Handle h) const { Scheduler().Suspend(h, RoutineWait::Frame); }
void WaitSeconds::await_suspend(Routine::Handle h) const { Scheduler().Suspend(h, RoutineWait::Seconds, seconds); }
void WaitEndOfFrame::await_suspend(Routine::Handle h) const { Scheduler().Suspend(h, RoutineWait::EndOfFrame); }
void WaitFixedStep::await_suspend(Routine::Handle h) const { Scheduler().Suspend(h, RoutineWait::FixedStep); }
void WaitUntil::await_suspend(Routine::Handle h)
{
    Scheduler().Suspend(h, RoutineWait::Until, 0, std::move(predicate));
}

bool RoutineHandle::IsRunning() const
{
    auto s = mState.lock();
    return s && !s->ended && !s->done;
}

RoutineScheduler::~RoutineScheduler()
{
    // Frames still suspended at shutdown are freed here; their owners are already gone.
    for (Queue* q : {&mFrameQueue, &mFixedQueue, &mEndOfFrameQueue}) {
        for (auto& s : *q) {
            // Marked first, so that a RoutineHandle asked while the frame's locals are being
            // destroyed already reports the routine as not running.
            s->ended = true;
            Finish(*s);
        }
        q->clear();
    }
}

std::shared_ptr<RoutineState> RoutineScheduler::Start(Routine routine, const Component* owner)
{
    auto state = std::make_shared<RoutineState>();
    // Suspend gets just a raw record pointer from the promise and needs this to put a shared one
    // in a queue; being weak, it does not keep the record alive by itself.
    state->self = state;
    state->owner = owner;
    state->root = routine.Release();
    // An empty Routine, such as one moved from, counts as finished.
    if (!state->root) {
        state->done = true;
        return state;
    }
    state->root.promise().state = state.get();
    state->leaf = state->root;
    Resume(state);
    return state;
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& state)
{
    if (!state || state->ended || state->done)
        return;
    state->ended = true;
    // A routine that stops itself is still running, so Resume frees it after it suspends. One that
    // is suspended is freed now, and its entry stays in the queue until the next pass drops it.
    if (!state->running)
        Finish(*state);
}

void RoutineScheduler::Finish(RoutineState& state)
{
    if (state.running)
        return;
    if (state.root) {
        // The record is emptied before the frame goes, so code run by the destructors of its
        // locals finds no handle to free a second time.
        Routine::Handle root = state.root;
        state.root = {};
        state.leaf = {};
        state.until = {};
        root.destroy(); // destroys nested routines held in its frame too
    }
}

void RoutineScheduler::Suspend(Routine::Handle leaf, RoutineWait wait, double seconds, std::function<bool()> until)
{
    RoutineState* state = leaf.promise().state;
    if (!state) {
        Log::Error("Routine: a routine waited without being started with StartRoutine");
        return;
    }
    state->leaf = leaf;
    state->wait = wait;
    // These stamps keep a wait from being satisfied by a pass in the same frame or step in which
    // it was issued.
    state->issuedFrame = Time::FrameCount();
    state->issuedFixedStep = Time::FixedStepCount();
    state->resumeTime = Time::Now() + seconds;
    state->until = std::move(until);
    auto shared = state->self.lock();
    switch (wait) {
    case RoutineWait::Frame:
    case RoutineWait::Seconds:
    case RoutineWait::Until: mFrameQueue.push_back(std::move(shared)); break;
    case RoutineWait::EndOfFrame: mEndOfFrameQueue.push_back(std::move(shared)); break;
    case RoutineWait::FixedStep: mFixedQueue.push_back(std::move(shared)); break;
    case RoutineWait::None: break;
    }
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state)
{
    // Cleared before resuming, not after: the routine may wait again inside resume(), and Suspend
    // then writes the new wait, predicate and leaf into this record.
    state->wait = RoutineWait::None;
    state->until = {};
    state->running = true;
    state->leaf.resume();
    state->running = false;
    if (state->done || state->ended)
        Finish(*state);
}

template<typename Ready>
void RoutineScheduler::Drain(Queue& queue, Ready&& ready)
{
    // Work on a snapshot: routines that wait again while we drain go to the live queue and are
    // looked at in the next pass, never twice in this one.
    Queue batch = TakeBatch(queue);
    for (size_t i = 0; i < batch.size(); ++i) {
        auto& s = batch[i];
        if (s->ended || s->done || !s->root)
            continue;
        if (!ready(*s)) {
            // Waits that are not ready go back in turn with those issued during the pass: for A,
            // B, C with just B resumed and waiting again, the queue is again A, B, C.
            queue.push_back(std::move(s));
            continue;
        }
        Resume(s);
    }
    Release(batch);
}

RoutineScheduler::Queue RoutineScheduler::TakeBatch(Queue& queue)
{
    Queue batch;
    batch.swap(queue);
    queue.swap(mSpare); // a pass that runs inside another finds no spare and grows its own
    return batch;
}

void RoutineScheduler::Release(Queue& batch)
{
    batch.clear(); // the finished routines' states go here, in order, as before
    // The larger buffer is kept as the spare, and the other is freed with the caller's batch.
    if (batch.capacity() > mSpare.capacity())
        mSpare.swap(batch);
}

void RoutineScheduler::ResumeFixedStep()
{
    const uint64_t step = Time::FixedStepCount();
    // A wait issued at step count 5 resumes in the first pass that sees 6 or more.
    Drain(mFixedQueue, [step](const RoutineState& s) { return step > s.issuedFixedStep; });
}

void RoutineScheduler::ResumeFrame()
{
    const uint64_t frame = Time::FrameCount();
    const double now = Time::Now();
    Drain(mFrameQueue, [frame, now](RoutineState& s) {
        // A wait stamped with frame 10 is first tested at 11, so WaitSeconds(0) also takes a
        // frame, and an Until predicate is not called again in the frame where it began.
        if (frame <= s.issuedFrame)
            return false;
        switch (s.wait) {
        // Ten frames of 0.1 add up to 0.9999999999999999, which must still satisfy a wait for 1.0.
        case RoutineWait::Seconds: return now + kTimeEpsilon >= s.resumeTime;
        case RoutineWait::Until: return !s.until || s.until();
        default: return true;
        }
    });
}

void RoutineScheduler::ResumeEndOfFrame()
{
    // No readiness test is needed: whatever was queued before this point is due, even if it was
    // issued in this same frame.
    Queue batch = TakeBatch(mEndOfFrameQueue);
    for (auto& s : batch) {
        if (s->ended || s->done || !s->root)
            continue;
        Resume(s); // a wait issued now lands in the live queue: the end of the next frame
    }
    Release(batch);
}

size_t RoutineScheduler::SuspendedCount() const
{
    size_t n = 0;
    // Stopped routines linger in the queues until a pass drops them, so they are filtered out of
    // the count.
    for (const Queue* q : {&mFrameQueue, &mFixedQueue, &mEndOfFrameQueue})
        for (const auto& s : *q)
            n += (!s->ended && !s->done && s->root) ? 1 : 0;
    return n;
}

} // namespace bb
