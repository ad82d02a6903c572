/*
 * Emulates an ad network whose placements go from loading to available to played, with each delay
 * and outcome taken from the shared TestAdRunner. Init registers the placements, LoadAd starts a
 * load for a registered one, and PlayAd uses up the available ad and starts the next load when it
 * ends. The runner is held weakly, so Init, StartLoad and PlayAd do nothing once it has gone.
 */
#include "device/DesktopVungleSdk.h"

#include "device/TestAdRunner.h"
#include "engine/core/Log.h"

#include <fmt/format.h>

namespace bb {

void DesktopVungleSdk::Note(const std::string& line) const
{
    if (mLog)
        Log::Info("TestAds {}: {}", kNetwork, line);
}

void DesktopVungleSdk::Init(const std::string& appId, const std::vector<std::string>& placements)
{
    auto runner = mRunner.lock();
    if (!runner)
        return;
    if (!TestAdRunner::MayInitialise(kNetwork, "Init", appId, mInitStarted))
        return;
    // A name listed twice gets one entry, though the log line below counts both. The keys stored
    // here are the ones LoadAd accepts later.
    for (const std::string& p : placements)
        mPlacements.emplace(p, Placement{});
    Note(fmt::format("initialising with application {} and {} placement(s)", appId, placements.size()));
    runner->After(runner->Settings().initLatency, mAlive, [this] {
        mInitialised = true;
        Note("initialised");
        if (auto r = mRunner.lock())
            r->Notify(mAlive, [this] { onInitialize.Invoke(); });
    });
}

void DesktopVungleSdk::LoadAd(const std::string& placement)
{
    if (!mInitialised) {
        Log::Warn("TestAds {}: LoadAd({}) before the SDK is initialised; ignored", kNetwork, placement);
        return;
    }
    auto it = mPlacements.find(placement);
    if (it == mPlacements.end()) {
        Log::Warn("TestAds {}: LoadAd({}): not a placement given to Init; ignored", kNetwork, placement);
        return;
    }
    // One ad at most is held or under way per placement, so asking again changes nothing.
    if (it->second.available || it->second.loading) {
        Note(fmt::format("LoadAd({}): already {}", placement, it->second.available ? "available" : "loading"));
        return;
    }
    StartLoad(placement);
}

void DesktopVungleSdk::StartLoad(const std::string& placement)
{
    auto runner = mRunner.lock();
    if (!runner)
        return;
    Placement& p = mPlacements[placement];
    p.loading = true;
    // Numbers this load so that its callback can tell whether it is still the latest. If load 1 is
    // pending when load 2 starts, the callback holding 1 finds 2 in the entry and leaves the flags
    // alone.
    const uint64_t load = ++p.load;
    const TestAdRunner::LoadResult result = runner->DecideLoad(placement);
    Note(fmt::format("loading {}", placement));
    runner->After(result.latency, mAlive, [this, placement, load, result] {
        Placement& state = mPlacements[placement];
        if (load != state.load)
            return;
        state.loading = false;
        // A failed load leaves both flags false and schedules no retry; the placement stays empty
        // until LoadAd is called again.
        if (!result.filled) {
            Log::Warn("TestAds {}: placement {} failed to load: {}", kNetwork, placement, result.error);
            return;
        }
        state.available = true;
        Note(fmt::format("placement {} is playable", placement));
        if (auto r = mRunner.lock())
            r->Notify(mAlive, [this, placement] { onAdPlayableChanged.Invoke(placement, true); });
    });
}

bool DesktopVungleSdk::IsAdvertAvailable(const std::string& placement) const
{
    auto it = mPlacements.find(placement);
    return it != mPlacements.end() && it->second.available;
}

void DesktopVungleSdk::PlayAd(const std::string& placement)
{
    auto runner = mRunner.lock();
    if (!runner)
        return;
    if (!IsAdvertAvailable(placement)) {
        Log::Warn("TestAds {}: PlayAd({}): no ad available; nothing plays", kNetwork, placement);
        return;
    }
    TestFullScreenAd ad = runner->FullScreenAd(kNetwork, placement, TestAdFormat::Video, mAlive);
    ad.soundOff = !mSound;
    // The end handler reports the result first and looks at the placement afterwards, because a
    // listener may already have called LoadAd; the loading check then prevents a second load.
    ad.onEnd = [this, placement](TestAdEnd end) {
        const bool completed = end == TestAdEnd::Finished || end == TestAdEnd::Closed;
        Note(fmt::format("ad of {} finished, completed view: {}", placement, completed));
        onAdFinished.Invoke(placement, completed);
        // The SDK caches its placements again by itself once their ad has played.
        if (!IsAdvertAvailable(placement) && !mPlacements[placement].loading)
            StartLoad(placement);
    };
    // A refused show returns before the flag is cleared, so the ad stays available for another
    // PlayAd.
    if (!runner->ShowFullScreen(std::move(ad)))
        return;
    mPlacements[placement].available = false;
    Note(fmt::format("playing {}", placement));
    runner->Notify(mAlive, [this, placement] { onAdPlayableChanged.Invoke(placement, false); });
}

} // namespace bb
