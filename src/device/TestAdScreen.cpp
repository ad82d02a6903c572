/*
 * Builds a full-screen test ad from a template, wires its controls and runs the countdown of a
 * video. The runner's calls to Advance move the elapsed time, while the button listeners and Back
 * choose how the ad ends. Both lead to End, which stores the first result with its frame; from
 * then on time, keys and clicks change nothing. Refresh derives what a video shows from the
 * elapsed time, so it has to follow each change of it.
 */
#include "device/TestAdScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace bb {

namespace {

// A missing node, or one without a Text, is passed over silently: labels are optional in a
// template, unlike the controls that Open insists on.
void SetText(GameObject* root, const char* path, const std::string& value)
{
    if (GameObject* node = root->Find(path))
        if (Text* text = node->GetComponent<Text>())
            text->SetText(value);
}

Button* ButtonAt(GameObject* root, const char* path)
{
    GameObject* node = root->Find(path);
    return node ? node->GetComponent<Button>() : nullptr;
}

std::string Times(int n) { return n == 1 ? "once" : fmt::format("{} times", n); }

} // namespace

std::unique_ptr<TestAdScreen> TestAdScreen::Open(GameObject* parent, const TestFullScreenAd& ad, double skipAfter,
                                                 std::function<void()> onClick)
{
    const bool video = ad.format == TestAdFormat::Video;
    const char* templ = video ? "Device/TestAdVideo" : "Device/TestAdInterstitial";
    GameObject* node = Templates::Instantiate(templ, parent);
    if (!node) {
        Log::Error("TestAds {}: no screen for the ad of {} ({} is missing)", ad.network, ad.unitId, templ);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<TestAdScreen> screen(new TestAdScreen());
    // Set before the controls are checked, so that the early return below still removes the
    // instantiated nodes.
    screen->mNode = node;
    screen->mVideo = video;
    screen->mLength = video ? ad.unit.videoLength : 0;
    screen->mSkipAfter = skipAfter;
    screen->mOnClick = std::move(onClick);

    Button* close = ButtonAt(node, "Header/Close");
    Button* click = ButtonAt(node, "Creative");
    Button* skip = video ? ButtonAt(node, "Header/Skip") : nullptr;
    GameObject* countdown = video ? node->Find("Screen/Countdown") : nullptr;
    // A still ad needs only its close and click controls; a video also needs the skip control and
    // a countdown with a Text, or the player could not follow or leave it.
    if (!close || !click || (video && (!skip || !countdown || !countdown->GetComponent<Text>()))) {
        Log::Error("TestAds {}: the screen {} lacks its controls; the ad of {} cannot show", ad.network, templ,
                   ad.unitId);
        return nullptr; // the destructor takes the nodes away
    }
    // The listeners keep this bare address. It stays the same when the unique_ptr moves to the
    // caller, but they must not fire once the screen object is gone.
    TestAdScreen* self = screen.get();
    close->onClick.AddListener([self] { self->End(self->mVideo ? TestAdEnd::Finished : TestAdEnd::Closed); },
                               "TestAd.Close");
    click->onClick.AddListener([self] { self->OnClick(); }, "TestAd.Click");
    screen->mClose = close->GetGameObject();
    if (skip) {
        skip->onClick.AddListener([self] { self->End(TestAdEnd::Skipped); }, "TestAd.Skip");
        screen->mSkip = skip->GetGameObject();
        screen->mCountdown = countdown->GetComponent<Text>();
    }
    // Status, click label and progress bar may be absent; their references then stay empty and the
    // updates skip them.
    if (GameObject* status = node->Find("Screen/Status"))
        screen->mStatus = status->GetComponent<Text>();
    if (GameObject* clicks = node->Find(video ? "Clicks" : "Creative/Clicks"))
        screen->mClicks = clicks->GetComponent<Text>();
    screen->mFill = node->Find("Progress/Fill");

    SetText(node, "Header/Network", ad.network);
    SetText(node, "Unit", fmt::format("Unit: {}", ad.unitId.empty() ? "(none)" : ad.unitId));
    SetText(node, "Screen/Sound", ad.soundOff ? "Sound off" : "Sound on");
    // Sets the controls for time zero, because the first Advance comes only in a later frame: a
    // video starts with its close control hidden.
    screen->Refresh();
    return screen;
}

TestAdScreen::~TestAdScreen()
{
    if (GameObject* node = mNode.Get())
        GameObject::Destroy(node);
}

// The elapsed time sums 1/60 s steps: a 2 s video ends on its 120th frame.
double TestAdScreen::Remaining() const
{
    const double left = mLength - mElapsed;
    return left < 1e-9 ? 0.0 : left;
}

void TestAdScreen::Advance(double seconds)
{
    if (!mVideo || mEnding)
        return;
    // Capped at the length, so a long last step cannot push the progress bar past its full width.
    mElapsed = std::min(mLength, mElapsed + seconds);
    Refresh();
}

void TestAdScreen::Back()
{
    if (mEnding)
        return;
    // The end is tested before the skip, since a video that has run out has usually passed the
    // skip time too and would count as skipped. With a 15 s video and a skip time of 5 s, the key
    // does nothing at 3 s, skips at 8 s and finishes at 15 s.
    if (!mVideo)
        End(TestAdEnd::Closed);
    else if (Remaining() <= 0)
        End(TestAdEnd::Finished);
    else if (mElapsed >= mSkipAfter)
        End(TestAdEnd::Skipped);
}

void TestAdScreen::End(TestAdEnd how)
{
    if (mEnding)
        return;
    // The runner compares this frame with the current one: an ad ended in frame 100 is taken down
    // in frame 101 at the earliest.
    mEnding = how;
    mEndingFrame = Time::FrameCount();
}

void TestAdScreen::OnClick()
{
    if (mEnding)
        return;
    // This count only feeds the label; the runner counts for itself through the callback.
    ++mClickCount;
    if (Text* clicks = mClicks.Get())
        clicks->SetText(fmt::format("Clicked {}: the advertiser's page opens on a phone", Times(mClickCount)));
    if (mOnClick)
        mOnClick();
}

void TestAdScreen::Refresh()
{
    if (!mVideo)
        return;
    const double left = Remaining();
    const bool ended = left <= 0;
    // Skip and close are never active together. If the skip time is not below the video's length,
    // the skip control never appears.
    if (GameObject* skip = mSkip.Get())
        skip->SetActive(!ended && mElapsed >= mSkipAfter);
    if (GameObject* close = mClose.Get())
        close->SetActive(ended);
    // Rounded up, so 14.2 s left reads 15 and 0 appears only at the end. The small subtraction
    // keeps a rounding residue just above 14 from reading 15.
    if (Text* countdown = mCountdown.Get())
        countdown->SetText(ended ? "0" : fmt::format("{}", static_cast<int>(std::ceil(left - 1e-9))));
    if (Text* status = mStatus.Get())
        status->SetText(ended ? "Watched to the end: close to return"
                              : fmt::format("Playing: {} s left, skipping gives no reward",
                                            static_cast<int>(std::ceil(left - 1e-9))));
    if (GameObject* fill = mFill.Get()) {
        RectData& r = fill->GetRectData();
        // The bar grows by its right anchor: 6 s of 15 s gives 0.4. A zero length shows a full bar
        // instead of dividing by zero.
        r.anchorMax.x = mLength > 0 ? static_cast<float>(mElapsed / mLength) : 1.0f;
    }
}

} // namespace bb
