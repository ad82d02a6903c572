/*
 * Plays out an emulated interstitial's life on the shared test ad runner. Load fixes the outcome
 * at once but applies it after the latency, setting the flag that Show requires and then spends.
 * Without a runner, neither does anything.
 */
#include "device/TestInterstitial.h"

#include "engine/core/Log.h"

namespace bb {

void TestInterstitial::Load(std::function<void()> onLoaded, std::function<void(const std::string&)> onFailed)
{
    auto runner = mRunner.lock();
    if (!runner)
        return;
    // An ad from an earlier load is given up here, even if the new load later fails.
    mLoaded = false;
    // With loads 1 and 2 pending, timer 1 finds mLoad at 2 and returns without calling either
    // callback.
    const uint64_t load = ++mLoad;
    const TestAdRunner::LoadResult result = runner->DecideLoad(mUnitId);
    Log::Info("TestAds {}: interstitial {} loading", mNetwork, mUnitId);
    runner->After(result.latency, mAlive,
                  [this, load, result, onLoaded = std::move(onLoaded), onFailed = std::move(onFailed)] {
                      if (load != mLoad)
                          return; // a newer load replaced this one
                      auto r = mRunner.lock();
                      if (!r)
                          return;
                      mLoaded = result.filled;
                      if (result.filled) {
                          Log::Info("TestAds {}: interstitial {} loaded", mNetwork, mUnitId);
                          r->Notify(mAlive, onLoaded);
                      } else {
                          Log::Info("TestAds {}: interstitial {} failed to load: {}", mNetwork, mUnitId, result.error);
                          r->Notify(mAlive, [onFailed, error = result.error] { onFailed(error); });
                      }
                  });
}

bool TestInterstitial::Show(const std::function<void(TestFullScreenAd&)>& notify)
{
    auto runner = mRunner.lock();
    if (!runner)
        return false;
    if (!mLoaded) {
        Log::Warn("TestAds {}: interstitial {} is not loaded; nothing to show", mNetwork, mUnitId);
        return false;
    }
    TestFullScreenAd ad = runner->FullScreenAd(mNetwork, mUnitId, TestAdFormat::Interstitial, mAlive);
    // The notifications must be set before the ad is moved into the runner.
    notify(ad);
    // A refused show leaves mLoaded true, so the same ad can be tried again.
    if (!runner->ShowFullScreen(std::move(ad)))
        return false;
    mLoaded = false; // one ad shows once
    return true;
}

} // namespace bb
