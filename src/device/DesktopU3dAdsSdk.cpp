/*
 * Emulates a video ad network whose placements load by themselves. Initialize registers the
 * configured placements and starts loading them after a delay, IsReady adds placements it has not
 * met, and StartLoad repeats until an ad is filled. Show uses up a ready ad and starts the next
 * load when it ends. Delays and results go through the runner, which is held weakly: once it is
 * gone, the calls here that need it do nothing.
 */
#include "device/DesktopU3dAdsSdk.h"

#include "device/TestAdRunner.h"
#include "engine/core/Log.h"

namespace bb {

void DesktopU3dAdsSdk::Initialize(const std::string& appId, bool testMode, const std::vector<std::string>& placements)
{
    auto runner = mRunner.lock();
    if (!runner)
        return;
    if (!TestAdRunner::MayInitialise(kNetwork, "Initialize", appId, mInitStarted))
        return;
    mTestMode = testMode;
    // The configured placements are known from the start and load once the SDK is ready.
    for (const std::string& placement : placements)
        if (!placement.empty())
            mPlacements.try_emplace(placement);
    Log::Info("TestAds {}: initialising with application {}, test mode {}, {} configured placement(s)", kNetwork,
              appId, testMode ? "on" : "off", placements.size());
    runner->After(runner->Settings().initLatency, mAlive, [this] {
        mInitialised = true;
        Log::Info("TestAds {}: initialised", kNetwork);
        // StartLoad looks up a key that already exists, so it inserts nothing and the loop's
        // iteration stays valid.
        for (auto& [placement, state] : mPlacements)
            if (!state.ready && !state.loading)
                StartLoad(placement);
    });
}

bool DesktopU3dAdsSdk::IsReady(const std::string& placement)
{
    // Asking about an unknown placement registers it. Before initialisation it is only noted, and
    // the callback in Initialize loads it later.
    auto [it, learned] = mPlacements.try_emplace(placement);
    if (learned && mInitialised)
        StartLoad(placement);
    return it->second.ready;
}

void DesktopU3dAdsSdk::StartLoad(const std::string& placement, double delay)
{
    auto runner = mRunner.lock();
    if (!runner)
        return;
    Placement& p = mPlacements[placement];
    p.loading = true;
    // Numbers the load so that an overtaken one is ignored: if load 2 starts while load 1 is
    // pending, the callback of load 1 finds 1 != 2 and returns.
    const uint64_t load = ++p.load;
    const TestAdRunner::LoadResult result = runner->DecideLoad(placement);
    Log::Info("TestAds {}: loading {}", kNetwork, placement);
    // The outcome is already decided; only its arrival waits. A retry delay of 5 s and a latency
    // of 2 s give 7 s.
    runner->After(delay + result.latency, mAlive, [this, placement, load, result] {
        Placement& state = mPlacements[placement];
        if (load != state.load)
            return;
        state.loading = false;
        state.ready = result.filled;
        if (result.filled) {
            Log::Info("TestAds {}: {} is ready", kNetwork, placement);
            return;
        }
        auto r = mRunner.lock();
        const double retry = r ? r->Settings().retryDelay : 0;
        Log::Warn("TestAds {}: {} failed to load: {}; trying again in {} s", kNetwork, placement, result.error, retry);
        // Sets loading again at once, so the placement counts as loading during the retry wait too
        // and no second load is started beside it.
        StartLoad(placement, retry);
    });
}

void DesktopU3dAdsSdk::Fail(const std::string& placement, ResultCallback onResult, const char* why)
{
    Log::Warn("TestAds {}: Show({}): {}; nothing shows", kNetwork, placement, why);
    if (!onResult)
        return;
    if (auto runner = mRunner.lock())
        runner->Notify(mAlive, [onResult = std::move(onResult)] { onResult(ShowResult::Failed); });
}

void DesktopU3dAdsSdk::Show(const std::string& placement, ResultCallback onResult)
{
    auto runner = mRunner.lock();
    if (!runner)
        return;
    if (!mInitialised) {
        Fail(placement, std::move(onResult), "the SDK is not initialised");
        return;
    }
    // IsReady also registers the placement, so showing an unknown one fails but starts its first
    // load.
    if (!IsReady(placement)) {
        Fail(placement, std::move(onResult), "not ready");
        return;
    }
    TestFullScreenAd ad = runner->FullScreenAd(kNetwork, placement, TestAdFormat::Video, mAlive);
    // Captures a copy of onResult, because the original is still needed for Fail if the runner
    // refuses the ad.
    ad.onEnd = [this, placement, onResult](TestAdEnd end) {
        const ShowResult result = end == TestAdEnd::Skipped  ? ShowResult::Skipped
                                  : end == TestAdEnd::Failed ? ShowResult::Failed
                                                             : ShowResult::Finished;
        // The placement loads its next ad by itself.
        if (!mPlacements[placement].loading)
            StartLoad(placement);
        if (onResult)
            onResult(result);
    };
    if (!runner->ShowFullScreen(std::move(ad))) {
        Fail(placement, std::move(onResult), "another ad is in front of the game");
        return;
    }
    // Cleared only once the runner has accepted the ad, so a refused Show leaves it ready for
    // another try.
    mPlacements[placement].ready = false;
}

} // namespace bb
