/*
 * Drives the promotion's dialogs, its ad adapter and the home screen's gift icons inside a running
 * scene, with a catalogue loaded first in each test. A typical test takes a unit from the
 * catalogue, creates a dialog under the canvas, gives it the unit before showing it, lets frames
 * pass and then clicks its actions. Checks made before the first frame see the state while the
 * picture is still awaited, those after kSettle frames the finished one. The scene, the catalogue,
 * the input queue and the pixel buffer come from the base fixture and are shared by the steps of a
 * test.
 */
#include "promotion/PromotionSceneFixture.h"

#include "monetisation/SelfAdWrapper.h"
#include "promotion/SelfAdInterstitial.h"
#include "promotion/SelfAdQuitDialog.h"
#include "screens/UIGiftIcon.h"

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/RawImage.h"
#include "engine/render/Text.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace bb::test {
namespace {

// Adds a counter of requests to send the game to the back. The hook writes to this object through
// its captured pointer; googletest builds a new fixture object for each test, so the count starts
// at 0 every time.
class PromotionDialogs : public PromotionSceneFixture {
protected:
    void SetUp() override
    {
        PromotionSceneFixture::SetUp();
        Phone()->SetSendToBackHook([this] {
            ++sentToBack;
            return true;
        });
    }
    GameObject* Canvas() const { return control->GetCanvasObject(); }
    // A null node counts as not visible, and so does an active node under an inactive parent. Use
    // ActiveSelf instead where only the node's own switch matters.
    static bool Visible(const GameObject* node) { return node != nullptr && node->ActiveInHierarchy(); }
    int sentToBack = 0;
};

TEST_F(PromotionDialogs, TheOwnInterstitialShowsThePictureOpensTheStoreAndRunsItsCloseActionOnce)
{
    LoadWithCatalogue();
    const std::optional<SelfAdUnit> unit = catalogue->GetAvaiableAd("interstitial", false);
    ASSERT_TRUE(unit.has_value());
    SelfAdInterstitial* dialog = UIDialog::Create<SelfAdInterstitial>(Canvas(), SelfAdInterstitial::kTemplate);
    ASSERT_NE(dialog, nullptr);
    // The dialog destroys itself after closing, which would leave the raw pointer dangling. The
    // Ref turns empty then, so it is what tells whether the pointer may still be used.
    const Ref<SelfAdInterstitial> ref(dialog);
    int closed = 0;
    dialog->SetAd(unit);
    dialog->ShowAdInterstitial([&closed] { ++closed; });
    EXPECT_FALSE(Visible(dialog->uiAdImage->GetGameObject())) << "the picture waits for its file";
    EXPECT_FALSE(Visible(dialog->uiCloseBtn->GetGameObject()));
    Frames(kSettle);
    ASSERT_TRUE(dialog->IsShow());
    EXPECT_TRUE(Visible(dialog->uiAdImage->GetGameObject()));
    EXPECT_TRUE(Visible(dialog->uiCloseBtn->GetGameObject()));
    EXPECT_FALSE(Visible(dialog->uiAdTag->GetGameObject())) << "the tag stays hidden";
    ASSERT_NE(dialog->uiAdImage->GetTexture(), nullptr);
    EXPECT_EQ(dialog->uiAdImage->GetTexture()->Width(), 720) << "the promoted app's picture, not the template's";
    EXPECT_EQ(dialog->uiAdImage->GetTexture()->Height(), 1280);
    Keep("own-interstitial");

    // Two clicks on the picture open the store link twice; the dialog stays.
    LogCapture log;
    // Each round closes the store sheet again, so that the second click meets the dialog and not
    // the sheet, and IsOpen in round two speaks of a new opening.
    for (int i = 0; i < 2; ++i) {
        ClickAction("SelfAdInterstitial.OnAdClick", 3);
        ASSERT_TRUE(Phone()->GetStore().IsOpen());
        ClickAction(DesktopStoreSheet::kCloseAction, 3);
    }
    // One line for the opening and one for the closing in each round: 2 x 2 = 4.
    EXPECT_EQ(log.Count("DesktopStoreSheet: the store page of "), 4) << "opened and closed twice";
    // The log has the referrer in plain text, with = and a comma; the link itself carries it
    // percent-encoded.
    EXPECT_TRUE(log.Contains("referrer utm_source=com.bounceback.game&utm_campaign=" + unit->assetName + ",interstitial"));
    // The Ref is tested first, so the pointer is followed only while the dialog exists.
    EXPECT_TRUE(ref && dialog->IsShow());
    EXPECT_EQ(closed, 0);

    ClickAction(SelfAdInterstitial::kCloseAction, 2);
    EXPECT_EQ(closed, 0) << "not before the exit animations are over";
    Frames(kSettle);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ref.IsEmpty()) << "the interstitial destroys itself";
    // A second wait with the dialog already gone: a close action that ran again late would raise
    // the count to 2.
    Frames(kSettle);
    EXPECT_EQ(closed, 1);
}

// The own-promotion adapter shows the catalogue's interstitial: it makes the dialog under its
// canvas when it has none, reports opened once it is shown and closed once the dialog has closed.
TEST_F(PromotionDialogs, TheOwnPromotionAdapterReportsOpenedAndThenClosed)
{
    LoadWithCatalogue();
    // Declared before the wrapper, so it is destroyed after it: the callback holds a reference to
    // this list for as long as the wrapper lives.
    std::vector<AdBase::AdEvent> heard;
    SelfAdWrapper wrapper;
    wrapper.Init(Canvas(), nullptr, [&heard](AdBase*, AdBase::AdEvent e) { heard.push_back(e); });
    EXPECT_TRUE(wrapper.IsInterstitalLoaded()) << "the catalogue has something to show";
    EXPECT_FALSE(wrapper.IsBannerLoaded());
    LogCapture log;
    wrapper.ShowInterstitial();
    EXPECT_TRUE(log.Contains("uiInterstitial == null create one!"));
    // No frame has run since ShowInterstitial, so the opened event has to be sent from within that
    // call and not after the picture is ready.
    EXPECT_EQ(heard, std::vector<AdBase::AdEvent>{AdBase::AdEvent::interstitial_opened});
    Frames(kSettle);
    // The cast gives null both for an empty reference and for a dialog of another type; the ASSERT
    // catches either.
    SelfAdInterstitial* dialog = dynamic_cast<SelfAdInterstitial*>(wrapper.uiInterstitial.Get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShow());
    EXPECT_TRUE(dialog->adUnit->url.ends_with("%2Cinterstitial"));
    ClickAction(SelfAdInterstitial::kCloseAction);
    // The whole list is compared, so a repeated event or a wrong order fails as well as a missing
    // one.
    EXPECT_EQ(heard, (std::vector<AdBase::AdEvent>{AdBase::AdEvent::interstitial_opened,
                                                   AdBase::AdEvent::interstitial_closed}));
    EXPECT_TRUE(wrapper.uiInterstitial.IsEmpty()) << "the next one makes a new dialog";
}

// Runs four ways out of the quit dialog, each on a newly made dialog. All four must close it and
// run the close action once; only the exit button may also reach the send-to-back hook.
TEST_F(PromotionDialogs, TheQuitDialogWaitsForItsPictureAndItsMoreButtonIsItsCloseButton)
{
    LoadWithCatalogue();
    enum class Then { Stay, Exit };
    const std::pair<const char*, Then> cases[] = {{SelfAdQuitDialog::kCancelAction, Then::Stay},
                                                  {SelfAdQuitDialog::kMoreAction, Then::Stay},
                                                  {"back key", Then::Stay},
                                                  {SelfAdQuitDialog::kExitAction, Then::Exit}};
    // Only the first round keeps a picture, as the dialog looks the same in all four before the
    // press.
    bool kept = false;
    for (const auto& [press, then] : cases) {
        SCOPED_TRACE(press);
        // The counter belongs to the test, not to the round, so it is cleared here to keep one
        // case from counting for the next.
        sentToBack = 0;
        const std::optional<SelfAdUnit> unit = catalogue->GetAvaiableAd("quit", true);
        ASSERT_TRUE(unit.has_value());
        SelfAdQuitDialog* dialog = UIDialog::Create<SelfAdQuitDialog>(Canvas(), SelfAdQuitDialog::kTemplate);
        ASSERT_NE(dialog, nullptr);
        const Ref<SelfAdQuitDialog> ref(dialog);
        int closed = 0;
        dialog->SetAd(unit);
        dialog->ShowQuitDialog([&closed] { ++closed; });
        EXPECT_FALSE(dialog->uiChild->ActiveSelf()) << "hidden until the picture is ready";
        Frames(kSettle);
        ASSERT_TRUE(dialog->IsShow());
        EXPECT_TRUE(dialog->uiChild->ActiveSelf());
        ASSERT_NE(dialog->uiAdImage->GetTexture(), nullptr);
        EXPECT_EQ(dialog->uiAdImage->GetTexture()->Height(), 1280);
        if (!kept) {
            Keep("quit-dialog");
            kept = true;
        }
        // The conversion to std::string makes this compare the text; two const char pointers would
        // be compared by address.
        if (std::string(press) == "back key") {
            // Press and release are both queued, so the key is not left held down for the next
            // round.
            engine.GetInput().QueueKey(KeyCode::Escape, true);
            engine.GetInput().QueueKey(KeyCode::Escape, false);
            Frames(kSettle);
        } else {
            ClickAction(press);
        }
        EXPECT_TRUE(ref.IsEmpty()) << "closed and gone";
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(sentToBack, then == Then::Exit ? 1 : 0);
        EXPECT_TRUE(Home()->IsShow()) << "the game goes on";
    }
}

TEST_F(PromotionDialogs, APictureThatCannotBeShownLeavesTheTemplatesPictureAndTheDialogStillShows)
{
    LoadWithCatalogue();
    SelfAdUnit unit;
    unit.assetName = "missing.jpg";
    unit.url = "market://details?id=com.bounceback.cometchef";
    unit.texutre = mData.Path() + "/no-such-file";
    LogCapture log;
    // The missing file is expected, so its message is kept quiet. LogCapture must still receive
    // lines logged in this state: the check for the SetTexture line relies on it.
    Log::SetQuiet(true);
    SelfAdQuitDialog* dialog = UIDialog::Create<SelfAdQuitDialog>(Canvas(), SelfAdQuitDialog::kTemplate);
    ASSERT_NE(dialog, nullptr);
    // Taken before SetAd, while the template's own texture is in place. The later comparison is of
    // pointers, so it asks for the very same texture object and not just one of equal size.
    const std::shared_ptr<Texture> placeholder = dialog->uiAdImage->GetTexture();
    dialog->SetAd(unit);
    dialog->ShowQuitDialog({});
    Frames(kSettle);
    Log::SetQuiet(false);
    EXPECT_TRUE(dialog->IsShow());
    EXPECT_EQ(dialog->uiAdImage->GetTexture(), placeholder);
    EXPECT_TRUE(log.Contains("Utils SetTexture")) << "the failure is logged";

    // A promotion whose link is not a store or web address is never opened.
    unit.url = "javascript:alert(1)";
    dialog->SetAd(unit);
    // Drops the lines of the missing picture, so that the match below can only come from this
    // click.
    log.Clear();
    Log::SetQuiet(true);
    dialog->OnAdClick();
    Log::SetQuiet(false);
    EXPECT_FALSE(Phone()->GetStore().IsOpen());
    EXPECT_TRUE(log.Contains("is not a market, http or https address; not opened"));
}

// The quit dialogs' words keep a margin inside their window: no letter is drawn in the bands of
// kMargin units along the window's left and right edges (the message ran from edge to edge).
TEST_F(PromotionDialogs, TheQuitDialogsWordsKeepOffTheWindowsEdges)
{
    LoadWithCatalogue();
    constexpr int kMargin = 36;
    // A node's rectangle on the screen, as columns and rows from the top left of the picture.
    auto onScreen = [](const GameObject* node, int& left, int& right, int& top, int& bottom) {
        // Two opposite corners are enough for an upright rectangle; min and max put them in order
        // even if the node is mirrored.
        const Rect r = node->GetLocalRect();
        const Vector2 a = EventSystem::WorldToScreen(node->TransformPoint({r.x, r.y}));
        const Vector2 b = EventSystem::WorldToScreen(node->TransformPoint({r.x + r.width, r.y + r.height}));
        left = static_cast<int>(std::lround(std::min(a.x, b.x)));
        right = static_cast<int>(std::lround(std::max(a.x, b.x)));
        // Screen y grows upwards while picture rows count down from the top, so the larger y gives
        // the top row: an edge at y = kHeight becomes row 0. The right and bottom values are
        // exclusive, as the loops below stop before them.
        top = Screen::kHeight - static_cast<int>(std::lround(std::max(a.y, b.y)));
        bottom = Screen::kHeight - static_cast<int>(std::lround(std::min(a.y, b.y)));
    };
    // The dialog is opened through a function so that it is made in its own round, after the
    // previous one has been closed.
    struct Case {
        const char* name;
        std::function<UIDialog*()> open;
    };
    const std::optional<SelfAdUnit> unit = catalogue->GetAvaiableAd("quit", true);
    ASSERT_TRUE(unit.has_value());
    const Case cases[] = {
        {"promotion quit dialog",
         [&]() -> UIDialog* {
             SelfAdQuitDialog* dialog = UIDialog::Create<SelfAdQuitDialog>(Canvas(), SelfAdQuitDialog::kTemplate);
             // A null dialog is handed back as it is, and the ASSERT in the loop reports it under
             // the case's name.
             if (dialog) {
                 dialog->SetAd(unit);
                 dialog->ShowQuitDialog({});
             }
             return dialog;
         }},
        {"quit window",
         [&]() -> UIDialog* {
             UIDialog* dialog = UIDialog::Create<UIDialog>(Canvas(), "UIQuitWindow");
             if (dialog)
                 dialog->Show(true);
             return dialog;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIDialog* dialog = c.open();
        ASSERT_NE(dialog, nullptr);
        Frames(kSettle);
        const GameObject* window = dialog->GetGameObject()->Find("Window");
        ASSERT_NE(window, nullptr);
        int wl = 0, wr = 0, wt = 0, wb = 0;
        onScreen(window, wl, wr, wt, wb);
        // The picture with all words in view becomes the baseline that each text is compared with.
        ASSERT_TRUE(host->GetRenderer().CaptureGameView(pixels));
        Keep(std::string("quit-words-") + (c.name[0] == 'p' ? "promotion" : "plain"));
        int texts = 0;
        for (Text* text : window->GetComponentsInChildren<Text>()) {
            // An empty or fully transparent text draws nothing, so it is neither measured nor
            // counted.
            if (text->GetText().empty() || text->GetColor().a <= 0)
                continue;
            ++texts;
            int l = 0, r = 0, t = 0, b = 0;
            onScreen(text->GetGameObject(), l, r, t, b);
            // The pixels in the two bands that change when the text is hidden are the text's.
            const std::vector<uint32_t> shown = pixels;
            // The text is hidden for one capture only and shown again at once. No frames are run
            // in this loop, so a moving animation is not mistaken for letters.
            text->GetGameObject()->SetActive(false);
            ASSERT_TRUE(host->GetRenderer().CaptureGameView(pixels));
            text->GetGameObject()->SetActive(true);
            int inBands = 0;
            // Rows come from the text and columns from the window, both cut to the picture, so the
            // index below stays inside the buffer.
            for (int y = std::max(t, 0); y < std::min(b, Screen::kHeight); ++y)
                for (int x = std::max(wl, 0); x < std::min(wr, Screen::kWidth); ++x) {
                    const size_t at = static_cast<size_t>(y) * Screen::kWidth + static_cast<size_t>(x);
                    // With wl = 40 and wr = 680 the bands are columns 40 to 75 and 644 to 679. The
                    // condition adds 1 for a changed pixel in a band and 0 otherwise.
                    inBands += (x < wl + kMargin || x >= wr - kMargin) && shown[at] != pixels[at];
                }
            // The last capture lacks this text; without the baseline put back, the next text's
            // comparison would count this one's pixels too.
            pixels = shown;
            EXPECT_EQ(inBands, 0) << text->GetGameObject()->GetPath() << " " << Log::Quote(text->GetText())
                                  << " reaches the window's edge";
        }
        // Without this, a window in which no text was found would pass with nothing measured.
        EXPECT_GT(texts, 0);
        // The window is closed and given time to go, so that it does not lie in the next case's
        // picture.
        dialog->Close(false);
        Frames(kSettle);
    }
}

TEST_F(PromotionDialogs, TheGiftIconsOnTheHomeScreen)
{
    LoadWithCatalogue();
    UIGiftIcon* gift = nullptr;
    UIGiftIcon* more = nullptr;
    // The flag showMoreDialog tells the two icons apart. Inactive nodes are searched too, so an
    // icon is found even while it is switched off.
    for (UIGiftIcon* icon : Home()->GetGameObject()->GetComponentsInChildren<UIGiftIcon>(GameObject::Inactive::Include))
        (icon->showMoreDialog ? more : gift) = icon;
    ASSERT_NE(gift, nullptr);
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(gift->uiGiftGo->ActiveSelf()) << "hidden until the reward board is on";
    EXPECT_FALSE(more->uiGiftGo->ActiveSelf());
    // The test calls the update itself and then allows ten frames for both icons to appear.
    gift->UpdateGiftIcon();
    more->UpdateGiftIcon();
    Frames(10);
    EXPECT_TRUE(gift->uiGiftGo->ActiveSelf());
    EXPECT_TRUE(more->uiGiftGo->ActiveSelf());
    ASSERT_NE(gift->GetIcon(), nullptr);
    ASSERT_NE(gift->uiGift->GetTexture(), nullptr);
    EXPECT_EQ(gift->uiGift->GetTexture()->Width(), 192) << "a promoted app's icon";
    Keep("home-gift-icons");

    ClickAction(UIGiftIcon::kShowMoreAction);
    EXPECT_TRUE(More()->IsShow()) << "the more-games icon opens the list";
    More()->CloseWindow();
    Frames(kSettle);
}

} // namespace
} // namespace bb::test
