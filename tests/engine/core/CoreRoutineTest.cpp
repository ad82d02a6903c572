/*
 * Checks when routines (C++ coroutines owned by a component) start, resume, nest and get freed as
 * the engine steps its frames. The tests start a routine on a component, advance a known number of
 * frames, then compare counters or a log of what ran. A Probe held as a local lives in the
 * coroutine's own frame, so the static count Probe::alive tells when that frame is released.
 * Ending a routine is tested through its handle, through its owner's deactivation or destruction,
 * and through a parent's deactivation.
 */
#include "engine/core/CoreTestUtil.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb {
namespace {

using test::Probe;

// A component whose routines record what happened and when.
class Runner : public Component {
public:
    std::vector<std::string> log;
    // The frame number goes into the entry, as in "resumed@7", so one string comparison checks
    // both what ran and when.
    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::FrameCount())); }
};

class RoutineTest : public ::testing::Test {
protected:
    // The count is static and outlives a test, so it starts from zero here.
    void SetUp() override { Probe::alive = 0; }
    // Members are built in this order and destroyed in reverse: the engine must exist before the
    // two initialisers below create an object and a component, and must go last.
    Engine engine;
    GameObject* object = GameObject::Create("runner");
    Runner* runner = object->AddComponent<Runner>();
};

// The coroutine outlives the call that made it and keeps only the pointer, so the caller's int
// must stay alive for as long as frames are run.
Routine CountFrames(Runner*, int* count)
{
    for (;;) {
        // Counting comes before the wait, so the start itself counts one: 1 at once, 2 after a
        // frame, 12 after ten more.
        ++*count;
        co_await WaitFrame{};
    }
}

TEST_F(RoutineTest, RunsSynchronouslyToItsFirstWaitThenOncePerFrame)
{
    int count = 0;
    runner->StartRoutine(CountFrames(runner, &count));
    EXPECT_EQ(count, 1) << "the body up to the first wait runs inside StartRoutine";
    engine.Frame();
    EXPECT_EQ(count, 2);
    engine.RunFrames(10);
    EXPECT_EQ(count, 12);
}

Routine WaitThenNote(Runner* r, double seconds)
{
    r->Note("start");
    co_await WaitSeconds{seconds};
    r->Note("resumed");
}

TEST_F(RoutineTest, WaitSecondsResumesInTheFirstFrameAtOrPastTheTime)
{
    struct Case {
        double seconds;
        uint64_t frames; // frames after the start frame
    };
    // 60 frames a second: 0.1 s is 6 frames, 0.08 s rounds up to 5, 0 still waits one frame.
    for (const Case c : {Case{0.1, 6}, Case{0.08, 5}, Case{1.0, 60}, Case{0.0, 1}, Case{0.35, 21}}) {
        engine.Frame();
        runner->log.clear();
        // Taken before the start, so the expected frame is start + frames. For 0.08 s, which is
        // 4.8 frames, four frames must leave only the "start" entry and the fifth must add
        // "resumed". For 0 s the first RunFrames gets 0 and the single Frame does the work.
        const uint64_t start = Time::FrameCount();
        runner->StartRoutine(WaitThenNote(runner, c.seconds));
        engine.RunFrames(c.frames - 1);
        EXPECT_EQ(runner->log.size(), 1u) << c.seconds << " s resumed too early";
        engine.Frame();
        ASSERT_EQ(runner->log.size(), 2u) << c.seconds << " s did not resume on time";
        EXPECT_EQ(runner->log[1], "resumed@" + std::to_string(start + c.frames));
    }
}

// Logs every hook and routine phase so the order within one frame can be read back.
class OrderProbe : public Component {
public:
    std::vector<std::string>* out = nullptr;
    void Awake() override { out->push_back("Awake"); }
    void OnEnable() override { out->push_back("OnEnable"); }
    // The three routines run to their first wait inside this call and log nothing yet, since each
    // one waits before it logs. Their entries therefore mark the phase in which they are resumed.
    void Start() override
    {
        out->push_back("Start");
        StartRoutine(Fixed());
        StartRoutine(Frame());
        StartRoutine(End());
    }
    void FixedUpdate() override { out->push_back("FixedUpdate"); }
    void Update() override { out->push_back("Update"); }
    void LateUpdate() override { out->push_back("LateUpdate"); }
    void OnDisable() override { out->push_back("OnDisable"); }
    void OnDestroy() override { out->push_back("OnDestroy"); }
    Routine Fixed()
    {
        for (;;) {
            co_await WaitFixedStep{};
            out->push_back("routine:fixed");
        }
    }
    Routine Frame()
    {
        for (;;) {
            co_await WaitFrame{};
            out->push_back("routine:frame");
        }
    }
    Routine End()
    {
        for (;;) {
            co_await WaitEndOfFrame{};
            out->push_back("routine:end");
        }
    }
};

TEST(FrameOrderTest, HooksAndRoutinesRunInTheEnginesFrameOrder)
{
    Engine engine;
    std::vector<std::string> order;
    GameObject* o = GameObject::Create("probe");
    // With the object off, adding the component does not run Awake or OnEnable. That leaves time
    // to set `out`, which both hooks write through and which is still null until then.
    o->SetActive(false);
    auto* probe = o->AddComponent<OrderProbe>();
    probe->out = &order;
    o->SetActive(true);
    EXPECT_EQ(order, (std::vector<std::string>{"Awake", "OnEnable"}));

    order.clear();
    engine.Frame(); // Start runs at the top of the frame; its routines wait from there
    // There is no "routine:frame" yet: that routine began its wait during this frame and resumes
    // in the next. The fixed and end-of-frame phases still lie ahead when Start runs, so those two
    // resume in the same frame.
    EXPECT_EQ(order, (std::vector<std::string>{"Start", "FixedUpdate", "routine:fixed", "Update", "LateUpdate",
                                                "routine:end"}));
    order.clear();
    engine.Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"FixedUpdate", "routine:fixed", "Update", "routine:frame", "LateUpdate",
                                                "routine:end"}));
    order.clear();
    GameObject::Destroy(o);
    engine.Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"OnDisable", "OnDestroy"}))
        << "a destroyed object gets no more hooks or routines, and its OnDestroy comes at the frame's end";
}

TEST(FrameOrderTest, TargetFrameRateSetsTheFrameLengthButNotThePhysicsStep)
{
    Engine engine;
    Time::SetTargetFrameRate(30);
    engine.Frame();
    EXPECT_NEAR(Time::DeltaTime(), 1.0f / 30.0f, 1e-6);
    EXPECT_EQ(Time::FixedStepCount(), 2u) << "two 1/60 s physics steps in a 1/30 s frame";
    Time::SetTargetFrameRate(60);
    engine.Frame();
    // The step count is a running total: two steps from the long frame plus one from the 1/60 s
    // frame.
    EXPECT_EQ(Time::FixedStepCount(), 3u);
}

Routine Guarded(Runner*, int* resumed)
{
    // Destroyed with the coroutine frame, even when the body never reaches its end, which is how
    // the endless loop below can still be seen to be freed.
    Probe local;
    for (;;) {
        co_await WaitFrame{};
        ++*resumed;
    }
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheOwnerEndsItsRoutinesAtOnce)
{
    int resumed = 0;
    runner->StartRoutine(Guarded(runner, &resumed));
    runner->StartRoutine(Guarded(runner, &resumed));
    EXPECT_EQ(Probe::alive, 2);
    engine.Frame();
    EXPECT_EQ(resumed, 2);

    object->SetActive(false);
    EXPECT_EQ(Probe::alive, 0) << "suspended frames are freed when the owner is deactivated";
    object->SetActive(true);
    // Frames are run so that a routine left over from before would show up by raising `resumed`.
    engine.RunFrames(3);
    EXPECT_EQ(resumed, 2) << "reactivating does not bring old routines back";

    runner->StartRoutine(Guarded(runner, &resumed));
    EXPECT_EQ(Probe::alive, 1);
    GameObject::Destroy(object);
    EXPECT_EQ(Probe::alive, 0) << "destroying ends routines before the end of the frame";
    engine.RunFrames(2);
    EXPECT_EQ(resumed, 2);
}

TEST_F(RoutineTest, ParentDeactivationEndsTheRoutinesOfChildren)
{
    GameObject* parent = GameObject::Create("parent");
    object->SetParent(parent);
    int resumed = 0;
    runner->StartRoutine(Guarded(runner, &resumed));
    // Only the parent's flag changes; the runner's own object stays switched on by itself, yet its
    // routine must end.
    parent->SetActive(false);
    EXPECT_EQ(Probe::alive, 0);
}

Routine SelfDeactivating(Runner*, GameObject* owner, int* afterDeactivate, int* resumedLater)
{
    Probe local;
    co_await WaitFrame{};
    owner->SetActive(false); // ends this very routine, but only at its next wait
    // Still runs, because a coroutine that is executing cannot be freed beneath itself.
    ++*afterDeactivate;
    // Here the routine suspends and is freed, so the increment after this wait is not reached,
    // even once the owner is active again.
    co_await WaitFrame{};
    ++*resumedLater;
}

TEST_F(RoutineTest, ARoutineThatEndsItselfRunsOnToItsNextWaitAndIsFreedThere)
{
    int after = 0, later = 0;
    runner->StartRoutine(SelfDeactivating(runner, object, &after, &later));
    engine.Frame();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(Probe::alive, 0) << "freed once it suspended";
    object->SetActive(true);
    engine.RunFrames(3);
    EXPECT_EQ(later, 0);
}

Routine Child(Runner* r, int frames)
{
    Probe local;
    r->Note("child-start");
    // With `frames` at 0 the loop does not suspend at all, so the child finishes within the
    // parent's co_await and both carry on in the same frame.
    for (int i = 0; i < frames; ++i)
        co_await WaitFrame{};
    r->Note("child-end");
}

Routine Parent(Runner* r)
{
    r->Note("parent-start");
    co_await Child(r, 2);
    r->Note("parent-after-child");
    co_await Child(r, 0); // a routine that never waits hands back at once
    r->Note("parent-end");
}

TEST_F(RoutineTest, ARoutineCanAwaitAnotherAndResumesWhenItEnds)
{
    const uint64_t f = Time::FrameCount();
    auto at = [f](uint64_t d) { return "@" + std::to_string(f + d); };
    runner->StartRoutine(Parent(runner));
    EXPECT_EQ(runner->log, (std::vector<std::string>{"parent-start" + at(0), "child-start" + at(0)}));
    engine.RunFrames(2);
    // The first child waits two frames and ends in frame f + 2. The parent resumes in that same
    // frame, runs the second child through without a wait and ends there too, so five entries
    // share one stamp.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"parent-start" + at(0), "child-start" + at(0),
                                                     "child-end" + at(2), "parent-after-child" + at(2),
                                                     "child-start" + at(2), "child-end" + at(2),
                                                     "parent-end" + at(2)}));
    EXPECT_EQ(Probe::alive, 0);
}

TEST_F(RoutineTest, DestroyingTheOwnerDuringANestedWaitFreesBothFrames)
{
    runner->StartRoutine(Parent(runner));
    // Only Child holds a Probe, so the count is 1 although two coroutine frames are suspended.
    EXPECT_EQ(Probe::alive, 1);
    GameObject::Destroy(object);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(runner->log.size(), 2u);
    // A routine resumed after this would write into the freed component (AddressSanitizer).
    engine.RunFrames(3);
}

Routine UntilFlag(Runner* r, const bool* flag)
{
    // The lambda copies the pointer, not the flag, so each check reads the current value and the
    // flag must outlive the wait.
    co_await WaitUntil{[flag] { return *flag; }};
    r->Note("flag");
}

TEST_F(RoutineTest, WaitUntilChecksOnceAFrame)
{
    bool flag = false;
    runner->StartRoutine(UntilFlag(runner, &flag));
    engine.RunFrames(3);
    EXPECT_TRUE(runner->log.empty());
    flag = true;
    engine.Frame();
    EXPECT_EQ(runner->log.size(), 1u);

    bool already = true;
    runner->StartRoutine(UntilFlag(runner, &already));
    EXPECT_EQ(runner->log.size(), 2u) << "a condition that already holds does not wait";
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutineAndStartingOnAnInactiveObjectDoesNothing)
{
    int a = 0, b = 0;
    RoutineHandle ha = runner->StartRoutine(CountFrames(runner, &a));
    runner->StartRoutine(CountFrames(runner, &b));
    engine.Frame();
    runner->StopRoutine(ha);
    EXPECT_FALSE(ha.IsRunning());
    engine.Frame();
    // Both counters reach 2 after the start and one frame; the stop freezes `a` there while `b`
    // goes on to 3.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);

    object->SetActive(false);
    int c = 0;
    // On an inactive object the body does not run even to its first wait, and the handle that
    // comes back already reads as not running.
    RoutineHandle hc = runner->StartRoutine(CountFrames(runner, &c));
    EXPECT_EQ(c, 0);
    EXPECT_FALSE(hc.IsRunning());
}

} // namespace
} // namespace bb
