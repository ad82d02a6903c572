#include "device/DesktopFacebookAdSdk.h"

#include "device/TestAdRunner.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ref.h"

#include <algorithm>

namespace bb {

namespace {

constexpr const char* kNetwork = DesktopFacebookAdSdk::kNetwork;

class TestInterstitialAd : public FacebookInterstitialAd {
public:
    TestInterstitialAd(std::weak_ptr<TestAdRunner> runner, std::string placementId)
        : mRunner(std::move(runner)), mPlacementId(std::move(placementId))
    {
    }

    void Register(GameObject* uiObject) override
    {
        mRegistered = uiObject;
        mHasRegistration = uiObject != nullptr;
    }

    void LoadAd() override
    {
        auto runner = mRunner.lock();
        if (!runner)
            return;
        mLoaded = false;
        const uint64_t load = ++mLoad;
        const TestAdRunner::LoadResult result = runner->DecideLoad(mPlacementId);
        Log::Info("TestAds {}: interstitial {} loading", kNetwork, mPlacementId);
        runner->After(result.latency, mAlive, [this, load, result] {
            if (load != mLoad)
                return;
            mLoaded = result.filled;
            if (result.filled) {
                Log::Info("TestAds {}: interstitial {} loaded", kNetwork, mPlacementId);
                Send([this] { onDidLoad.Invoke(); });
            } else {
                Log::Info("TestAds {}: interstitial {} failed to load: {}", kNetwork, mPlacementId, result.error);
                Send([this, error = result.error] { onDidFail.Invoke(error); });
            }
        });
    }

    bool Show() override
    {
        auto runner = mRunner.lock();
        if (!runner)
            return false;
        if (!mLoaded) {
            Log::Warn("TestAds {}: interstitial {} is not loaded; nothing to show", kNetwork, mPlacementId);
            return false;
        }
        TestFullScreenAd ad;
        ad.network = kNetwork;
        ad.unitId = mPlacementId;
        ad.unit = runner->Settings().ForUnit(mPlacementId);
        ad.format = ad.unit.format.value_or(TestAdFormat::Interstitial);
        ad.owner = mAlive;
        ad.onClick = [this] { Deliver([this] { onDidClick.Invoke(); }); };
        if (!runner->ShowFullScreen(std::move(ad)))
            return false;
        mLoaded = false; // one ad shows once
        return true;
    }

private:
    // Notifications go through the registered UI object: none once it has been destroyed.
    void Send(std::function<void()> fn)
    {
        if (auto runner = mRunner.lock())
            runner->Notify(mAlive, [this, fn = std::move(fn)] { Deliver(fn); });
    }
    void Deliver(const std::function<void()>& fn)
    {
        if (mHasRegistration && !mRegistered) {
            Log::Warn("TestAds {}: interstitial {}: its UI object is gone; a notification is dropped", kNetwork,
                      mPlacementId);
            return;
        }
        fn();
    }

    std::weak_ptr<TestAdRunner> mRunner;
    std::string mPlacementId;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    Ref<GameObject> mRegistered;
    bool mHasRegistration = false;
    uint64_t mLoad = 0;
    bool mLoaded = false;
};

} // namespace

std::unique_ptr<FacebookInterstitialAd> DesktopFacebookAdSdk::CreateInterstitialAd(const std::string& placementId)
{
    return std::make_unique<TestInterstitialAd>(mRunner, placementId);
}

void DesktopFacebookAdSdk::AddTestDevice(const std::string& deviceId)
{
    if (std::find(mTestDevices.begin(), mTestDevices.end(), deviceId) == mTestDevices.end())
        mTestDevices.push_back(deviceId);
    Log::Info("TestAds {}: test device {} added ({} in all)", kNetwork, deviceId, mTestDevices.size());
}

} // namespace bb
