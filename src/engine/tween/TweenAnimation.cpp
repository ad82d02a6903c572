/*
 * Plays a keyed value onto one property of a target node, forwards or backwards, with delay, loops
 * and easing. The whole state of playback is the playhead mElapsed, in seconds including the
 * delay, with mDirection and mPlaying. Update moves the playhead, Evaluate turns it into a value
 * without side effects, and ApplyAt writes that value to the node. Restart, Rewind and Complete
 * set the playhead and apply it at once, while PlayForward and PlayBackwards continue from where
 * it stands.
 */
#include "engine/tween/TweenAnimation.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/CanvasGroup.h"
#include "engine/render/Graphic.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace bb {

namespace {

// Slack in seconds, so that a playhead summed from frame times counts as arrived when rounding
// leaves it just short of an end.
constexpr double kEpsilon = 1e-6;

// Writes `out` only on success, so after a false return the caller still has its old value.
bool ReadValue(const nlohmann::json& j, Vector3& out)
{
    if (j.is_number()) {
        const float v = j.get<float>();
        out = {v, v, v};
        return true;
    }
    if (!j.is_array() || j.empty() || j.size() > 3)
        return false;
    float v[3] = {0, 0, 0};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            return false;
        v[i] = j[i].get<float>();
    }
    // Two numbers are x and y; a lone number fills all three (a uniform scale, an alpha).
    out = j.size() == 1 ? Vector3{v[0], v[0], v[0]} : Vector3{v[0], v[1], j.size() == 3 ? v[2] : 0.0f};
    return true;
}

} // namespace

void TweenAnimation::BindFields(FieldBinder& b)
{
    std::string name;
    b.Bind("property", name);
    if (name == "scale")
        property = Property::Scale;
    else if (name == "anchoredPosition")
        property = Property::AnchoredPosition;
    else if (name == "position")
        property = Property::Position;
    else if (name == "rotation")
        property = Property::Rotation;
    else if (name == "alpha")
        property = Property::Alpha;
    else if (!name.empty())
        b.Error("field 'property': '{}' is not scale, anchoredPosition, position, rotation or alpha", name);
    b.Bind("target", target);
    b.Bind("delay", delay);
    b.Bind("duration", duration);
    b.Bind("loops", loops);
    std::string loop;
    b.Bind("loopType", loop);
    if (loop == "Yoyo")
        loopType = LoopType::Yoyo;
    else if (loop == "Restart")
        loopType = LoopType::Restart;
    else if (!loop.empty())
        b.Error("field 'loopType': '{}' is not Restart or Yoyo", loop);
    std::string easeName;
    b.Bind("ease", easeName);
    if (!easeName.empty() && !TweenEase::Parse(easeName, ease))
        b.Error("field 'ease': unknown ease '{}'", easeName);
    b.Bind("autoPlay", autoPlay);
    b.BindAction("onComplete", onComplete);
    b.BindAction("onRewind", onRewind);

    // A "keys" field takes precedence: when it is present, "from" and "to" are not read. Bad
    // entries are reported and skipped, and if none is left the old keys stay.
    std::vector<Key> keys;
    if (const nlohmann::json* raw = b.Raw("keys")) {
        if (!raw->is_array()) {
            b.Error("field 'keys': expected a list of {{\"t\": .., \"value\": ..}}");
        } else {
            for (const auto& k : *raw) {
                Vector3 v;
                if (!k.is_object() || !k.contains("t") || !k["t"].is_number() || !k.contains("value") ||
                    !ReadValue(k["value"], v)) {
                    b.Error("field 'keys': an entry is not {{\"t\": number, \"value\": number or [x, y, z]}}; skipped");
                    continue;
                }
                keys.push_back({k["t"].get<float>(), v});
            }
        }
    } else {
        // Starts from the current first and last values, so one field may be given alone: with
        // ends 0 and 1, "to": 5 yields keys 0 and 5. Keys in between are dropped. Reading front()
        // and back() relies on mKeys holding at least one key.
        Vector3 from = mKeys.front().value, to = mKeys.back().value;
        bool any = false;
        for (const char* field : {"from", "to"}) {
            if (const nlohmann::json* given = b.Raw(field)) {
                Vector3 v;
                if (!ReadValue(*given, v)) {
                    b.Error("field '{}': expected a number or [x, y, z]", field);
                    continue;
                }
                (field[0] == 'f' ? from : to) = v;
                any = true;
            }
        }
        if (any)
            keys = {{0, from}, {1, to}};
    }
    if (!keys.empty())
        SetKeys(std::move(keys));
    if (!std::isfinite(duration) || duration < 0) {
        b.Error("field 'duration': {} is not a time; using 0", duration);
        duration = 0;
    }
    if (!std::isfinite(delay) || delay < 0) {
        b.Error("field 'delay': {} is not a time; using 0", delay);
        delay = 0;
    }
    if (loops == 0) {
        b.Error("field 'loops': 0 plays nothing; using 1");
        loops = 1;
    }
}

void TweenAnimation::SetKeys(std::vector<Key> keys)
{
    // Evaluate and BindFields read mKeys.front() unchecked, so an empty list must not replace the
    // old one.
    if (keys.empty()) {
        Log::Warn("TweenAnimation: '{}': no keys given; keeping the old ones", GetGameObject()->GetPath());
        return;
    }
    // Evaluate walks the keys in rising t. The stable sort keeps keys of equal t in the given
    // order, which makes a step: the value reaches the first of them, then goes on from the last.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.t < b.t; });
    mKeys = std::move(keys);
}

void TweenAnimation::Start()
{
    if (autoPlay)
        Restart();
}

GameObject* TweenAnimation::Target() const
{
    GameObject* t = target.Get();
    return t ? t : GetGameObject();
}

float TweenAnimation::GetDuration() const
{
    if (Endless())
        return std::numeric_limits<float>::infinity();
    // The delay counts once, not per loop: delay 0.5, duration 2 and 3 loops make 6.5 seconds.
    return delay + duration * static_cast<float>(loops);
}

Vector3 TweenAnimation::Evaluate(double elapsed) const
{
    // With delay 0.5, duration 2 and Yoyo, elapsed 3 gives q = 2.5, loop 1 and t = 0.25, which is
    // mirrored to 0.75. During the delay q is not positive and t stays 0, so the starting value
    // shows.
    double q = elapsed - delay;
    double t = 0;
    int loopIndex = 0;
    if (q > 0) {
        if (duration <= 0) {
            t = 1;
            loopIndex = Endless() ? 0 : loops - 1;
        } else if (!Endless() && q >= static_cast<double>(duration) * loops - kEpsilon) {
            // The end is handled apart because the division below would put q = 6 of 3 loops at
            // the beginning of a fourth, and a Restart animation would snap back to its start.
            t = 1;
            loopIndex = loops - 1;
        } else {
            loopIndex = static_cast<int>(std::floor(q / duration));
            t = (q - static_cast<double>(loopIndex) * duration) / duration;
        }
    }
    // Mirrored before easing, so the way back retraces the same curve. An even number of Yoyo
    // loops therefore ends at the starting value.
    if (loopType == LoopType::Yoyo && loopIndex % 2 == 1)
        t = 1 - t;
    const float e = TweenEase::Evaluate(ease, static_cast<float>(t));
    if (mKeys.size() == 1)
        return mKeys.front().value;
    // The segment around e; eased curves that overshoot (back) extrapolate the first or last one.
    size_t i = 1;
    // Keys are matched against the eased value, so one ease spans the whole track and not each
    // segment. With keys at 0, 0.25 and 1, e = 0.5 picks the last segment, a third of the way in.
    while (i + 1 < mKeys.size() && e > mKeys[i].t)
        ++i;
    const Key& a = mKeys[i - 1];
    const Key& b = mKeys[i];
    const float span = b.t - a.t;
    return Vector3::Lerp(a.value, b.value, span > 0 ? (e - a.t) / span : 1.0f);
}

void TweenAnimation::ApplyAt(double elapsed)
{
    GameObject* node = Target();
    if (!node)
        return;
    const Vector3 v = Evaluate(elapsed);
    switch (property) {
    case Property::Scale:
        node->SetLocalScale(v);
        break;
    case Property::AnchoredPosition:
        node->SetAnchoredPosition(v.XY());
        break;
    case Property::Position:
        node->SetLocalPosition(v);
        break;
    case Property::Rotation:
        // Rotation and alpha are single numbers and take x alone.
        node->SetLocalRotation(v.x);
        break;
    case Property::Alpha:
        // The components to fade are looked up again when the structure epoch or the target has
        // changed, which saves a search of the children on every frame.
        if (mFadeEpoch != GameObject::StructureEpoch() || mFadeTarget.Get() != node) {
            mFadeEpoch = GameObject::StructureEpoch();
            mFadeTarget = Ref<GameObject>(node);
            mFadeGroup = Ref<CanvasGroup>(node->GetComponent<CanvasGroup>());
            mFadeGraphics.clear();
            // A CanvasGroup on the node takes the fade by itself. Without one, each graphic below
            // gets the alpha, inactive ones too, so they match when they are shown later.
            if (!mFadeGroup)
                for (Graphic* g : node->GetComponentsInChildren<Graphic>(GameObject::Inactive::Include))
                    mFadeGraphics.emplace_back(g);
        }
        if (CanvasGroup* group = mFadeGroup.Get()) {
            group->alpha = v.x;
        } else {
            for (const Ref<Graphic>& ref : mFadeGraphics) {
                Graphic* g = ref.Get();
                if (!g)
                    continue;
                Color c = g->GetColor();
                // Replaces the graphic's own alpha instead of scaling it, so graphics that
                // differed in alpha end up alike.
                c.a = v.x;
                g->SetColor(c);
            }
        }
        break;
    }
}

void TweenAnimation::PlayForward()
{
    // Already at the end: it stops without running onComplete again.
    if (!Endless() && mElapsed >= GetDuration() - kEpsilon) {
        mPlaying = false;
        return;
    }
    mDirection = 1;
    mPlaying = true;
}

void TweenAnimation::PlayBackwards()
{
    if (mElapsed <= kEpsilon) {
        mPlaying = false;
        return;
    }
    mDirection = -1;
    mPlaying = true;
}

void TweenAnimation::Restart()
{
    mElapsed = 0;
    // Applied now, so the starting value shows without waiting for the next Update.
    ApplyAt(0);
    mDirection = 1;
    mPlaying = true;
}

void TweenAnimation::Rewind()
{
    mPlaying = false;
    mElapsed = 0;
    ApplyAt(0);
}

void TweenAnimation::Complete()
{
    // An endless animation has no end to jump to, so the call changes nothing and it plays on.
    // Otherwise onComplete runs even if the animation was not playing.
    if (Endless())
        return;
    mPlaying = false;
    mElapsed = GetDuration();
    ApplyAt(mElapsed);
    onComplete.Invoke();
}

void TweenAnimation::Update()
{
    if (!mPlaying)
        return;
    mElapsed += static_cast<double>(Time::DeltaTime()) * mDirection;
    if (mDirection > 0 && !Endless() && mElapsed >= GetDuration() - kEpsilon) {
        // Set to the exact end, so a later PlayBackwards starts from there and not from an
        // overshoot.
        mElapsed = GetDuration();
        mPlaying = false;
        ApplyAt(mElapsed);
        onComplete.Invoke();
        return;
    }
    // Playing backwards also crosses the delay: with a delay of 0.5, onRewind runs half a second
    // after the value is back at its start. State is settled before the callback, which may
    // therefore start playback again.
    if (mDirection < 0 && mElapsed <= kEpsilon) {
        mElapsed = 0;
        mPlaying = false;
        ApplyAt(0);
        onRewind.Invoke();
        return;
    }
    ApplyAt(mElapsed);
}

} // namespace bb
