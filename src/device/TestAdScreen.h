#pragma once

#include "device/TestAdRunner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace bb {

class Text;

// The full-screen test ad in front of the game, built from "Device/TestAdInterstitial" or
// "Device/TestAdVideo": "Test ad" and the network's name at the top, the unit id, and a card
// that is the ad's click target. A still ad has a close control. A video counts down its length
// with a progress bar; its skip control appears after the settings' skip_after seconds and its
// close control at the end, when the skip control goes. The controls carry the actions
// "TestAd.Close", "TestAd.Skip" and "TestAd.Click" (scripted input can press them).
//
// Ending is only recorded here (with the frame it happened in); TestAdRunner takes the screen
// down in a later frame. Destroying the object destroys its nodes.
class TestAdScreen {
public:
    // Null (logged) when the template is missing or lacks a control.
    static std::unique_ptr<TestAdScreen> Open(GameObject* parent, const TestFullScreenAd& ad, double skipAfter,
                                              std::function<void()> onClick);
    ~TestAdScreen();
    TestAdScreen(const TestAdScreen&) = delete;
    TestAdScreen& operator=(const TestAdScreen&) = delete;

    // The video's clock; a still ad ignores it.
    void Advance(double seconds);
    // The back key: closes a still ad or an ended video, skips a running one once it may be
    // skipped, and is ignored before that.
    void Back();

    const std::optional<TestAdEnd>& Ending() const { return mEnding; }
    uint64_t EndingFrame() const { return mEndingFrame; }
    GameObject* Node() const { return mNode.Get(); }
    bool IsVideo() const { return mVideo; }
    // Seconds of video left (0 for a still ad).
    double Remaining() const;

private:
    TestAdScreen() = default;
    void End(TestAdEnd how);
    void Refresh();
    void OnClick();

    Ref<GameObject> mNode;
    Ref<GameObject> mSkip, mClose, mFill;
    Ref<Text> mCountdown, mStatus, mClicks;
    std::function<void()> mOnClick;
    bool mVideo = false;
    double mLength = 0;
    double mElapsed = 0;
    double mSkipAfter = 0;
    int mClickCount = 0;
    std::optional<TestAdEnd> mEnding;
    uint64_t mEndingFrame = 0;
};

} // namespace bb
