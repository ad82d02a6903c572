/*
 * Builds the test network's banners and interstitials on the shared TestAdRunner. A banner load
 * gets its result from the runner at once but acts on it in OnLoadEnded after the latency, which
 * updates the strip, reports the result and plans the refresh that calls LoadAd again. Callbacks
 * cannot be withdrawn here, so each carries a number and does nothing when a newer one has been
 * given out. Interstitials leave the work to TestInterstitial and turn its callbacks into events.
 */
#include "device/DesktopAdmobSdk.h"

#include "device/TestAdBanner.h"
#include "device/TestAdRunner.h"
#include "device/TestInterstitial.h"
#include "engine/core/Log.h"

namespace bb {

namespace {

constexpr const char* kNetwork = DesktopAdmobSdk::kNetwork;

// A banner that is visible only while it is both shown and loaded. It holds the runner weakly, so
// once the runner is gone a load returns without a notification.
class TestBannerView : public AdmobBannerView {
public:
    TestBannerView(std::weak_ptr<TestAdRunner> runner, std::string unitId, AdmobSdk::AdPosition position)
        : mRunner(std::move(runner)), mUnitId(std::move(unitId)), mPosition(position)
    {
    }

    void LoadAd() override
    {
        auto runner = mRunner.lock();
        if (!runner)
            return;
        // Calling LoadAd twice gives loads 1 and 2; when load 1 ends it finds mLoad at 2 and is
        // dropped without a notification.
        const uint64_t load = ++mLoad;
        ++mRefresh; // the load's end plans the next refresh
        const TestAdRunner::LoadResult result = runner->DecideLoad(mUnitId);
        Log::Info("TestAds {}: banner {} loading", kNetwork, mUnitId);
        runner->After(result.latency, mAlive, [this, load, result] { OnLoadEnded(load, result); });
    }

    void Show() override
    {
        mShown = true;
        // Before the first ad has loaded this only records the wish to be shown; OnLoadEnded then
        // brings the strip up.
        Refresh();
        ScheduleRefresh();
    }

    void Hide() override
    {
        mShown = false;
        // Makes the pending refresh outdated. A load already running keeps its number, so it still
        // ends and reports, but the strip stays hidden.
        ++mRefresh;
        Refresh();
    }

private:
    void OnLoadEnded(uint64_t load, const TestAdRunner::LoadResult& result)
    {
        if (load != mLoad)
            return; // a newer load replaced this one
        auto runner = mRunner.lock();
        if (!runner)
            return;
        if (result.filled) {
            mLoaded = true;
            ++mCreative;
            Log::Info("TestAds {}: banner {} loaded ad #{}", kNetwork, mUnitId, mCreative);
            runner->Notify(mAlive, [this] { onAdLoaded.Invoke(); });
        } else {
            // A banner that had an ad keeps showing it, as after a failed refresh on the phone.
            Log::Info("TestAds {}: banner {} failed to load: {}", kNetwork, mUnitId, result.error);
            runner->Notify(mAlive, [this, error = result.error] { onAdFailedToLoad.Invoke(error); });
        }
        Refresh();
        // Also planned after a failure, so a shown banner keeps trying at the refresh interval.
        ScheduleRefresh();
    }

    // While shown, the view fetches a new ad now and then by itself (a newer plan, a load or a
    // hide cancels the pending one).
    void ScheduleRefresh()
    {
        auto runner = mRunner.lock();
        const double every = runner ? runner->Settings().bannerRefresh : 0;
        // An interval of zero or less turns refreshing off, and with mLoad at 0 no ad has been
        // asked for yet.
        if (!runner || !mShown || every <= 0 || mLoad == 0)
            return;
        // If plan 3 is pending and Show() runs again, mRefresh becomes 4 and plan 3 does nothing
        // when its time comes.
        const uint64_t plan = ++mRefresh;
        runner->After(every, mAlive, [this, plan] {
            if (plan == mRefresh && mShown)
                LoadAd();
        });
    }

    void Refresh()
    {
        const bool visible = mShown && mLoaded;
        // The strip is made when it first has to be visible and afterwards only hidden or shown.
        // Without a banner layer it stays unmade, and the next Refresh tries again.
        if (!mStrip && visible) {
            auto runner = mRunner.lock();
            GameObject* layer = runner ? runner->BannerLayer() : nullptr;
            if (layer) {
                // The click handler holds the runner weakly and its own copy of the unit id
                // instead of `this`, so it does not depend on the view. The click address is
                // looked up at the click.
                std::weak_ptr<TestAdRunner> weak = mRunner;
                const std::string unit = mUnitId;
                mStrip = TestAdBanner::Create(
                    layer, kNetwork, mUnitId,
                    mPosition == AdmobSdk::AdPosition::Top ? TestAdBanner::Edge::Top : TestAdBanner::Edge::Bottom,
                    [weak, unit] {
                        if (auto r = weak.lock())
                            r->OpenClick(kNetwork, unit, r->Settings().ForUnit(unit).clickUrl);
                    });
            }
        }
        if (mStrip) {
            mStrip->SetCreative(mCreative);
            mStrip->SetVisible(visible);
        }
    }

    std::weak_ptr<TestAdRunner> mRunner;
    std::string mUnitId;
    AdmobSdk::AdPosition mPosition;
    // Passed along with callbacks that capture `this`, which must not run once the view is gone;
    // the number in it is not used here.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    std::unique_ptr<TestAdBanner> mStrip;
    uint64_t mLoad = 0;
    uint64_t mRefresh = 0;
    int mCreative = 0;
    bool mLoaded = false;
    bool mShown = false;
};

class TestAdmobInterstitial : public AdmobInterstitial {
public:
    TestAdmobInterstitial(std::weak_ptr<TestAdRunner> runner, std::string unitId)
        : mAd(std::move(runner), kNetwork, std::move(unitId))
    {
    }

    void LoadAd() override
    {
        mAd.Load([this] { onAdLoaded.Invoke(); },
                 [this](const std::string& error) { onAdFailedToLoad.Invoke(error); });
    }

    bool IsLoaded() const override { return mAd.IsLoaded(); }

    void Show() override
    {
        mAd.Show([this](TestFullScreenAd& ad) {
            ad.onOpening = [this] { onAdOpening.Invoke(); };
            // The way the ad ended is dropped, because onAdClosed has no argument for it.
            ad.onEnd = [this](TestAdEnd) { onAdClosed.Invoke(); };
        });
    }

private:
    TestInterstitial mAd;
};

} // namespace

std::unique_ptr<AdmobBannerView> DesktopAdmobSdk::CreateBannerView(const std::string& unitId, AdSize,
                                                                   AdPosition position)
{
    // The size is left unused, as AdSize has a single value.
    return std::make_unique<TestBannerView>(mRunner, unitId, position);
}

std::unique_ptr<AdmobInterstitial> DesktopAdmobSdk::CreateInterstitial(const std::string& unitId)
{
    return std::make_unique<TestAdmobInterstitial>(mRunner, unitId);
}

} // namespace bb
