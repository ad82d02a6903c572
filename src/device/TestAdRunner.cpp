#include "device/TestAdRunner.h"

#include "device/Activity.h"
#include "device/DeviceBridge.h"
#include "device/TestAdScreen.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Canvas.h"

#include <algorithm>
#include <tuple>

namespace bb {

namespace {

// SplitMix64: the networks draw their fill from a generator of their own, so ads never shift
// the game's random numbers; seeded from the run's seed, a headless run replays exactly.
uint64_t NextRandom(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// What the engine's service holds: it keeps our attachment alive for as long as the engine keeps
// the service, and reaches the runner only weakly.
struct Ticker {
    std::weak_ptr<TestAdRunner> runner;
};

GameObject* Layer(GameObject* root, const char* name)
{
    GameObject* layer = GameObject::Create(name, root);
    RectData& r = layer->GetRectData();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    return layer;
}

const char* EndName(TestAdEnd end)
{
    switch (end) {
    case TestAdEnd::Closed: return "closed";
    case TestAdEnd::Finished: return "watched to the end";
    case TestAdEnd::Skipped: return "skipped";
    case TestAdEnd::Failed: return "failed";
    }
    return "?";
}

} // namespace

TestAdRunner::TestAdRunner(TestAdSettings settings, uint64_t seed)
    : mSettings(std::move(settings)), mRandom(seed ^ 0x7E57AD5EEDull)
{
}

TestAdRunner::~TestAdRunner()
{
    // The networks are going (the bridge is taken away): so does whatever they show.
    const bool live = !mAttachment.expired() && Engine::Exists();
    mScreen.reset();
    if (!live)
        return;
    Engine& engine = Engine::Current();
    engine.RemoveService(mService);
    engine.RemoveService(mLayoutService);
    if (GameObject* overlay = mOverlay.Get())
        GameObject::Destroy(overlay);
    mViewInset.Apply(0, 0); // the game's view has the whole screen again
    if (mPushed) {
        mPushed = false;
        engine.PopForegroundScreen();
    }
}

void TestAdRunner::EnsureAttached()
{
    if (!mAttachment.expired() || !Engine::Exists())
        return;
    // A screen we had up belonged to an engine that is gone, with its nodes.
    mScreen.reset();
    mShowing.reset();
    mPushed = mScreenComing = mScreenGoing = false;
    mOverlay.Reset();
    auto ticker = std::make_shared<Ticker>(Ticker{weak_from_this()});
    mService = Engine::Current().AddService(FramePhase::Foreground, [ticker] {
        if (auto runner = ticker->runner.lock())
            runner->Tick();
    });
    // After the frame's own work has shown or hidden a banner, before its touches are routed and
    // it is drawn.
    mLayoutService = Engine::Current().AddService(FramePhase::Input, [ticker] {
        if (auto runner = ticker->runner.lock())
            runner->LayOutView();
    });
    mAttachment = ticker;
}

void TestAdRunner::LayOutView()
{
    float bottom = 0, top = 0;
    GameViewInset::StripsOf(mOverlay.Get() ? mOverlay.Get()->Find("Banners") : nullptr, bottom, top);
    mViewInset.Apply(bottom, top);
}

TestAdRunner::LoadResult TestAdRunner::DecideLoad(const std::string& unitId)
{
    const TestAdUnit unit = mSettings.ForUnit(unitId);
    LoadResult result;
    result.latency = unit.loadLatency;
    if (unitId.empty()) {
        result.error = "Invalid request: no ad unit id";
    } else if (unitId.starts_with("fail")) {
        result.error = "Internal error: the test unit " + unitId + " always fails to load";
    } else {
        if (unit.fillRate >= 1)
            result.filled = true;
        else if (unit.fillRate > 0)
            result.filled = static_cast<double>(NextRandom(mRandom) >> 11) * 0x1.0p-53 < unit.fillRate;
        if (!result.filled)
            result.error = "No fill";
    }
    return result;
}

void TestAdRunner::After(double seconds, Owner owner, std::function<void()> fn)
{
    EnsureAttached();
    mTimers.push_back({mNow + std::max(0.0, seconds), mSequence++, std::move(owner), std::move(fn)});
}

void TestAdRunner::Notify(Owner owner, std::function<void()> fn)
{
    EnsureAttached();
    mQueue.push_back({std::move(owner), std::move(fn)});
}

bool TestAdRunner::MayInitialise(const char* network, const char* call, const std::string& appId, bool& started)
{
    if (started) {
        Log::Warn("TestAds {}: already initialised; {} ignored", network, call);
        return false;
    }
    if (appId.empty()) {
        Log::Error("TestAds {}: {} needs an application id; the SDK stays uninitialised", network, call);
        return false;
    }
    started = true;
    return true;
}

TestFullScreenAd TestAdRunner::FullScreenAd(const char* network, const std::string& unitId,
                                            TestAdFormat defaultFormat, Owner owner) const
{
    TestFullScreenAd ad;
    ad.network = network;
    ad.unitId = unitId;
    ad.unit = mSettings.ForUnit(unitId);
    ad.format = ad.unit.format.value_or(defaultFormat);
    ad.owner = std::move(owner);
    return ad;
}

bool TestAdRunner::ShowFullScreen(TestFullScreenAd ad)
{
    EnsureAttached();
    if (IsFullScreenShowing()) {
        Log::Warn("TestAds {}: another ad is in front of the game; the ad of {} does not show", ad.network, ad.unitId);
        return false;
    }
    mPending = std::make_unique<TestFullScreenAd>(std::move(ad));
    return true;
}

GameObject* TestAdRunner::Overlay()
{
    EnsureAttached();
    if (!Engine::Exists())
        return nullptr;
    if (GameObject* overlay = mOverlay.Get())
        return overlay;
    GameObject* root = GameObject::Create("TestAds");
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->SetSortingLayerName("Overlay");
    canvas->sortingOrder = 1000;
    Layer(root, "Banners");
    Layer(root, "FullScreen");
    root->GetScene().DontDestroyOnLoad(root);
    mOverlay = root;
    return root;
}

GameObject* TestAdRunner::BannerLayer()
{
    GameObject* overlay = Overlay();
    return overlay ? overlay->Find("Banners") : nullptr;
}

void TestAdRunner::OpenClick(const std::string& network, const std::string& unitId, const std::string& url)
{
    if (url.empty()) {
        Log::Info("TestAds {}: the ad of {} was clicked", network, unitId);
        return;
    }
    Log::Info("TestAds {}: the ad of {} was clicked; opening {}", network, unitId, url);
    if (Activity* activity = DeviceBridge::GetActivity())
        activity->OpenUrl(url);
}

void TestAdRunner::Tick()
{
    auto keep = shared_from_this(); // game code that we call may take the bridge away
    const double dt = 1.0 / std::max(1, Time::TargetFrameRate());
    mNow += dt;
    ClosePending();
    // Another of the phone's screens in front (the store page an ad's click opened) holds the ad
    // still and takes the back key; a new ad and the notifications wait until it has gone.
    const int others = Engine::Current().ForegroundScreenCount() - (mPushed ? 1 : 0);
    if (mScreen && others == 0) {
        if (Input::BackKeyDown())
            mScreen->Back();
        mScreen->Advance(dt);
    }
    RunDueTimers();
    LayOutView();
    if (others > 0)
        return;
    if (mPending && !mScreen)
        OpenPending();
    if (!mScreen)
        Deliver();
}

void TestAdRunner::RunDueTimers()
{
    const uint64_t limit = mSequence; // timers set while these run wait for the next frame
    // The clock sums 1/60 s steps: half a second is due on the 30th frame, not the 31st.
    const double now = mNow + 1e-9;
    for (;;) {
        auto due = mTimers.end();
        for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
            if (it->sequence < limit && it->due <= now &&
                (due == mTimers.end() || std::tie(it->due, it->sequence) < std::tie(due->due, due->sequence)))
                due = it;
        if (due == mTimers.end())
            return;
        Timer timer = std::move(*due);
        mTimers.erase(due);
        if (!timer.owner.expired())
            timer.fn();
    }
}

void TestAdRunner::Deliver()
{
    std::vector<Notification> batch;
    batch.swap(mQueue);
    for (Notification& n : batch)
        if (!n.owner.expired())
            n.fn();
}

void TestAdRunner::OpenPending()
{
    std::unique_ptr<TestFullScreenAd> ad = std::move(mPending);
    mScreenComing = true;
    if (ad->onOpening)
        Notify(ad->owner, ad->onOpening);
    Deliver(); // the opening, and whatever else waits, reaches the game before it is paused
    GameObject* overlay = Overlay();
    GameObject* parent = overlay ? overlay->Find("FullScreen") : nullptr;
    const std::string network = ad->network, unitId = ad->unitId, url = ad->unit.clickUrl;
    if (parent)
        mScreen = TestAdScreen::Open(parent, *ad, mSettings.skipAfter, [this, network, unitId, url] {
            ++mClicks;
            OpenClick(network, unitId, url);
        });
    if (!mScreen) {
        mScreenComing = false;
        if (ad->onEnd)
            Notify(ad->owner, [onEnd = ad->onEnd] { onEnd(TestAdEnd::Failed); });
        return;
    }
    Log::Info("TestAds {}: the {} of {} is in front of the game", network,
              mScreen->IsVideo() ? "video" : "interstitial", unitId);
    mShowing = std::move(ad);
    mClicks = 0;
    mPushed = true;
    Engine::Current().PushForegroundScreen(); // application pause, as the phone's ad screen sends
    mScreenComing = false;
}

void TestAdRunner::ClosePending()
{
    if (!mScreen || !mScreen->Ending() || mScreen->EndingFrame() >= Time::FrameCount())
        return;
    const TestAdEnd end = *mScreen->Ending();
    std::unique_ptr<TestFullScreenAd> ad = std::move(mShowing);
    const int clicks = mClicks;
    mClicks = 0;
    mScreenGoing = true;
    mScreen.reset();
    if (mPushed) {
        mPushed = false;
        Engine::Current().PopForegroundScreen(); // application resume
    }
    mScreenGoing = false;
    if (!ad)
        return;
    Log::Info("TestAds {}: the ad of {} has gone ({})", ad->network, ad->unitId, EndName(end));
    if (ad->onClick)
        for (int i = 0; i < clicks; ++i)
            Notify(ad->owner, ad->onClick);
    if (ad->onEnd)
        Notify(ad->owner, [onEnd = ad->onEnd, end] { onEnd(end); });
}

} // namespace bb
