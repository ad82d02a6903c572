/*
 * Runs timed changes of a node's local scale or position from a single list. The static Tween
 * calls check their input and reach a TweenRunner, which is made on the first start and registered
 * as a service of the current engine. Each pass of Advance works out every live tween's value from
 * its start time, writes it to the node, removes the finished and killed ones, and then runs the
 * completion callbacks. Killing merely sets a flag that the next pass acts on.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"

#include <cmath>
#include <memory>
#include <vector>

namespace bb {

namespace {

enum class Channel { Scale, Position };

// One entry of the list. `from` is the node's value at the moment of starting, and a killed entry
// stays in place until Advance erases it, so lookups have to skip it.
struct Running {
    uint64_t id;
    Ref<GameObject> node;
    Channel channel;
    Vector3 from, to;
    double start;
    float duration;
    Ease ease;
    std::function<void()> onComplete;
    bool killed = false;
};

// The running tweens of one engine. It lives in the engine's service list, so it ends with the
// engine and never outlives the objects it points at by more than handles that read empty.
class TweenRunner {
public:
    // The pointer outlives the temporary lock because the engine's service holds the runner; use
    // it at once and don't store it. Null means no tween was started in this engine, and nothing
    // is created.
    static TweenRunner* Find() { return Slot().lock().get(); }
    static TweenRunner& Ensure()
    {
        if (auto live = Slot().lock())
            return *live;
        auto made = std::make_shared<TweenRunner>();
        // The captured shared_ptr owns the runner while Slot holds a weak one: when the service
        // goes, the slot expires and the next Ensure builds a new runner.
        Engine::Current().AddService(FramePhase::BeginFrame, [made] { made->Advance(); });
        Slot() = made;
        return *made;
    }

    TweenHandle Start(GameObject* node, Channel channel, Vector3 to, float duration, std::function<void()> onComplete,
                      Ease ease)
    {
        const Vector3 from = channel == Channel::Scale ? node->GetLocalScale() : node->GetLocalPosition();
        const uint64_t id = mNextId++;
        // Earlier tweens of the same node and channel are not stopped. Both write in every pass,
        // in list order, so the later one wins until it ends.
        mTweens.push_back({id, node, channel, from, to, Time::Now(), duration, ease, std::move(onComplete)});
        return {id};
    }

    Running* Get(uint64_t id)
    {
        for (Running& r : mTweens)
            if (r.id == id && !r.killed)
                return &r;
        return nullptr;
    }

    void KillAll(const GameObject* node)
    {
        for (Running& r : mTweens)
            if (r.node.Get() == node)
                r.killed = true;
    }

    size_t Count() const
    {
        size_t n = 0;
        for (const Running& r : mTweens)
            if (!r.killed && r.node)
                ++n;
        return n;
    }

private:
    static std::weak_ptr<TweenRunner>& Slot()
    {
        static std::weak_ptr<TweenRunner> slot;
        return slot;
    }

    static void Apply(GameObject& node, Channel channel, Vector3 value)
    {
        if (channel == Channel::Scale)
            node.SetLocalScale(value);
        else
            node.SetLocalPosition(value);
    }

    void Advance()
    {
        const double now = Time::Now();
        // Only the tweens that existed when the pass began advance: one started by a callback
        // begins with the next frame. Completed ones leave the list before their callback runs.
        const size_t count = mTweens.size();
        // Callbacks wait here until the loop is over, since one that starts a tween grows mTweens
        // and would leave `r` dangling.
        std::vector<std::function<void()>> callbacks;
        for (size_t i = 0; i < count; ++i) {
            Running& r = mTweens[i];
            GameObject* node = r.node.Get();
            if (r.killed || !node) {
                r.killed = true;
                continue;
            }
            const double elapsed = now - r.start;
            // Progress comes from the start time, not from a sum of steps. A duration of 0 counts
            // as finished at the first pass.
            const double t = r.duration > 0 ? elapsed / r.duration : 1.0;
            // The small tolerance lets a tween end on its intended frame when rounding leaves t a
            // hair below 1.
            if (t >= 1.0 - 1e-6) {
                Apply(*node, r.channel, r.to);
                r.killed = true;
                if (r.onComplete)
                    callbacks.push_back(std::move(r.onComplete));
            } else {
                Apply(*node, r.channel, Vector3::Lerp(r.from, r.to, TweenEase::Evaluate(r.ease, static_cast<float>(t))));
            }
        }
        // Erasing keeps the order of the rest, and a callback that asks IsActive about its own
        // tween already gets false.
        std::erase_if(mTweens, [](const Running& r) { return r.killed; });
        for (auto& cb : callbacks)
            cb();
    }

    std::vector<Running> mTweens;
    uint64_t mNextId = 1;
};

TweenHandle StartTween(GameObject* node, Channel channel, Vector3 target, float duration,
                       std::function<void()> onComplete, Ease ease)
{
    if (!node || !node->IsAlive()) {
        Log::Warn("Tween: no node to tween; nothing started");
        return {};
    }
    // An infinite duration would hold t at 0 and never finish; with 0 the tween jumps to its
    // target at the next pass and still runs its callback.
    if (!std::isfinite(duration) || duration < 0) {
        Log::Warn("Tween: '{}': duration {} is not a time; using 0", node->GetPath(), duration);
        duration = 0;
    }
    return TweenRunner::Ensure().Start(node, channel, target, duration, std::move(onComplete), ease);
}

} // namespace

TweenHandle Tween::ScaleTo(GameObject* node, Vector3 target, float duration, std::function<void()> onComplete, Ease ease)
{
    return StartTween(node, Channel::Scale, target, duration, std::move(onComplete), ease);
}

TweenHandle Tween::MoveTo(GameObject* node, Vector3 target, float duration, std::function<void()> onComplete, Ease ease)
{
    return StartTween(node, Channel::Position, target, duration, std::move(onComplete), ease);
}

void Tween::Kill(TweenHandle handle)
{
    // An empty handle matches nothing, because ids start at 1.
    if (TweenRunner* runner = TweenRunner::Find())
        if (Running* r = runner->Get(handle.id))
            r->killed = true;
}

void Tween::KillAll(const GameObject* node)
{
    if (TweenRunner* runner = TweenRunner::Find())
        runner->KillAll(node);
}

bool Tween::IsActive(TweenHandle handle)
{
    TweenRunner* runner = TweenRunner::Find();
    Running* r = runner ? runner->Get(handle.id) : nullptr;
    return r && r->node;
}

size_t Tween::ActiveCount()
{
    TweenRunner* runner = TweenRunner::Find();
    return runner ? runner->Count() : 0;
}

} // namespace bb
