#pragma once

#include "device/GameViewInset.h"
#include "device/TestAdSettings.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class GameObject;
class TestAdScreen;

// How a full-screen test ad ended.
enum class TestAdEnd {
    Closed,   // a still ad was closed
    Finished, // a video was watched to its end and closed
    Skipped,  // a video was skipped
    Failed,   // the ad could not be shown
};

// A full-screen test ad to show.
struct TestFullScreenAd {
    std::string network; // the name shown on the ad ("admob")
    std::string unitId;
    TestAdFormat format = TestAdFormat::Interstitial;
    TestAdUnit unit;
    bool soundOff = false;
    // The notifications below are dropped once the owner is gone.
    std::weak_ptr<const void> owner;
    std::function<void()> onOpening;      // reaches the game just before the ad comes up
    std::function<void(TestAdEnd)> onEnd; // after it has gone and the game has resumed
    std::function<void()> onClick;        // once per click, after the ad has gone
};

// The machinery the emulated phone's test ad networks share: their settings, their clock,
// their random fill, the queue of notifications to the game, the overlay they draw on, and the
// one full-screen ad that may be in front of the game.
//
// Timing: it runs once a frame in the engine's Foreground phase, which comes first in every
// frame, also while a full-screen ad holds the game paused. Its clock advances 1 / target frame
// rate a frame. The game's calls only queue work; notifications are delivered in a later
// Foreground phase, never from inside the call that caused them, and only while no full-screen
// ad is up (they wait for it to go, as the game's main loop waits on the phone). A notification
// queued while the queue is delivered waits for the next frame.
//
// A full-screen ad asked for in frame N comes up in frame N + 1: its opening is delivered, then
// its screen is built and the engine's foreground screen pushed (application pause). A control
// (or the back key) that ends it in frame M takes it down in frame M + 1: the screen goes, the
// foreground screen is popped (application resume), then its click and end notifications are
// delivered. The back key thus never reaches the game as well.
//
// It attaches to the current engine on first use and again after that engine is gone. Owned by
// DesktopAdNetworks; the SDK objects hold it weakly and do nothing once it is gone.
class TestAdRunner : public std::enable_shared_from_this<TestAdRunner> {
public:
    using Owner = std::weak_ptr<const void>;

    TestAdRunner(TestAdSettings settings, uint64_t seed);
    ~TestAdRunner();
    TestAdRunner(const TestAdRunner&) = delete;
    TestAdRunner& operator=(const TestAdRunner&) = delete;

    const TestAdSettings& Settings() const { return mSettings; }
    // Seconds on the networks' clock.
    double Now() const { return mNow; }

    // How a load for `unitId` will end: an empty id is an invalid request, an id beginning with
    // "fail" always fails, any other finds an ad with the unit's fill rate.
    struct LoadResult {
        bool filled = false;
        std::string error; // when not filled
        double latency = 0;
    };
    LoadResult DecideLoad(const std::string& unitId);

    // Runs `fn` in the Foreground phase once `seconds` have passed on the networks' clock (at the
    // earliest in the next frame), unless the owner is gone by then. Every timer and notification
    // has an owner (an SDK object's life token, or the runner itself).
    void After(double seconds, Owner owner, std::function<void()> fn);
    // Queues a notification to the game (see the class comment).
    void Notify(Owner owner, std::function<void()> fn);

    // The first check of an emulated SDK's initialisation, `call` being the SDK's name for it:
    // it runs once, and only with an application id; a refused call is logged and leaves
    // `started` as it was. True (with `started` set) when the initialisation may go ahead.
    static bool MayInitialise(const char* network, const char* call, const std::string& appId, bool& started);

    // A full-screen ad of `unitId` as its unit's settings describe it, in `defaultFormat` unless
    // the unit names one; its notifications belong to `owner`.
    TestFullScreenAd FullScreenAd(const char* network, const std::string& unitId, TestAdFormat defaultFormat,
                                  Owner owner) const;
    // Asks for a full-screen ad; false (logged) while another is up or on its way.
    bool ShowFullScreen(TestFullScreenAd ad);
    // From the moment a full-screen ad is asked for until the resume that its going sends has
    // been broadcast.
    bool IsFullScreenShowing() const { return mPending || mScreen || mScreenComing || mScreenGoing; }
    // The full-screen ad's screen while it is up (tests look at it).
    TestAdScreen* Screen() const { return mScreen.get(); }

    // The overlay canvas above everything else, a persistent root on the "Overlay" sorting
    // layer with "Banners" under "FullScreen" (made on first use; null without an engine).
    GameObject* Overlay();
    GameObject* BannerLayer();
    // A click on a test ad: logged, and its address, if any, opened through the phone.
    void OpenClick(const std::string& network, const std::string& unitId, const std::string& url);

    // One frame's work (the engine service calls it).
    void Tick();

private:
    void EnsureAttached();
    void Deliver();
    void RunDueTimers();
    void OpenPending();
    void ClosePending();
    void LayOutView();

    struct Timer {
        double due;
        uint64_t sequence;
        Owner owner;
        std::function<void()> fn;
    };
    struct Notification {
        Owner owner;
        std::function<void()> fn;
    };

    TestAdSettings mSettings;
    uint64_t mRandom;
    double mNow = 0;
    uint64_t mSequence = 0;
    std::vector<Timer> mTimers;
    std::vector<Notification> mQueue;
    std::weak_ptr<void> mAttachment; // alive while the engine's service that ticks us is
    int mService = 0;
    int mLayoutService = 0;
    GameViewInset mViewInset; // the game's view beside the banner strips
    Ref<GameObject> mOverlay;

    std::unique_ptr<TestFullScreenAd> mPending;
    std::unique_ptr<TestFullScreenAd> mShowing;
    std::unique_ptr<TestAdScreen> mScreen;
    int mClicks = 0;
    bool mPushed = false; // we hold the engine's foreground screen
    bool mScreenComing = false;
    bool mScreenGoing = false;
};

} // namespace bb
