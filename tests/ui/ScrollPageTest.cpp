/*
 * Checks how ScrollPage snaps a scroll view to whole pages, using a real engine and ScrollRect.
 * Build must come first in each test, since it creates the scene and sets `scroll` and `pager`.
 * Positions are normalized: 0 is the first page and 1 the last. Some tests call the pager's drag
 * handlers directly, while the flick test sends pointer input through the engine.
 */
#include "ui/ScrollPage.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb::test {
namespace {

// A horizontal scroll view of `count` pages of 400 x 300 in a 400 x 300 window, with one
// indicator per page.
class ScrollPageTest : public ::testing::Test {
protected:
    void Build(int count)
    {
        GameObject::Create("Camera")->AddComponent<Camera>();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* view = GameObject::Create("View", canvas);
        view->SetSizeDelta({400, 300});
        scroll = view->AddComponent<ScrollRect>();
        scroll->vertical = false;
        // Lets a test hold the view beyond its ends, at -0.2 or 1.2 for example.
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        // Without inertia the view does not coast after a release, so what moves it then is the
        // pager.
        scroll->inertia = false;
        GameObject* content = GameObject::Create("Content", view);
        // Five pages make the content 2000 wide; less the 400 window, that leaves 1600 to scroll.
        content->GetRectData() = RectData{{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {400.0f * count, 300}};
        for (int i = 0; i < count; ++i) {
            GameObject* page = GameObject::Create("Page" + std::to_string(i), content);
            page->SetSizeDelta({400, 300});
        }
        scroll->content = Ref<GameObject>(content);
        pager = view->AddComponent<ScrollPage>();
        for (int i = 0; i < count; ++i)
            pager->ui_Toggle.emplace_back(GameObject::Create("Dot" + std::to_string(i), canvas));
        Frames(10); // past the start delay
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    // A drag that lets go at `position`.
    void DragEndingAt(float position)
    {
        PointerEventData e;
        pager->OnBeginDrag(e);
        scroll->SetHorizontalNormalizedPosition(position);
        pager->OnEndDrag(e);
    }

    Engine engine;
    ScrollRect* scroll = nullptr;
    ScrollPage* pager = nullptr;
};

TEST_F(ScrollPageTest, FivePagesSitAtQuarterSteps)
{
    Build(5);
    // Page i starts at 400 * i of the 1600 that can be scrolled, which is i / 4.
    EXPECT_EQ(pager->pages, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(ScrollPageTest, ADragMovesOnlyPastOneHundredthOfAPage)
{
    Build(5);
    pager->SetCurrentPage(1);
    ASSERT_FLOAT_EQ(pager->targethorizontal, 0.25f);
    // Pages are 0.25 apart, so a hundredth of one is 0.0025; that exact distance already counts,
    // in either direction.
    EXPECT_FALSE(pager->CanMove(0.002f));
    EXPECT_TRUE(pager->CanMove(0.0025f));
    EXPECT_TRUE(pager->CanMove(-0.0025f));

    DragEndingAt(0.252f);
    EXPECT_FLOAT_EQ(pager->targethorizontal, 0.25f);
    // The last drag left the view at 0.252, only 0.001 away. The page still turns because the
    // distance is counted from the current page at 0.25, giving 0.003.
    DragEndingAt(0.253f);
    EXPECT_FLOAT_EQ(pager->targethorizontal, 0.5f);
    // Now 0.003 below the page at 0.5, so it turns back.
    DragEndingAt(0.497f);
    EXPECT_FLOAT_EQ(pager->targethorizontal, 0.25f);
}

TEST_F(ScrollPageTest, ADragPastTheEndsStaysOnTheEndPage)
{
    Build(5);
    pager->SetCurrentPage(0);
    DragEndingAt(-0.2f);
    EXPECT_FLOAT_EQ(pager->targethorizontal, 0);
    pager->SetCurrentPage(4);
    DragEndingAt(1.2f);
    EXPECT_FLOAT_EQ(pager->targethorizontal, 1);
    // An index below the first page is clamped to it.
    pager->SetCurrentPage(-1);
    EXPECT_FLOAT_EQ(pager->targethorizontal, 0);
}

TEST_F(ScrollPageTest, TheViewEasesToTheCurrentPageAndShowsItsIndicator)
{
    Build(5);
    pager->SetCurrentPage(3);
    // Easing takes many frames and only approaches the target, hence the tolerance below.
    Frames(90);
    EXPECT_NEAR(scroll->GetHorizontalNormalizedPosition(), 0.75f, 0.002f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pager->ui_Toggle[static_cast<size_t>(i)]->ActiveSelf(), i == 3) << "indicator " << i;
    // While a drag holds the view, nothing eases it.
    PointerEventData e;
    pager->OnBeginDrag(e);
    // 0.15 short of the target at 0.75, so any easing during the next ten frames would show.
    scroll->SetHorizontalNormalizedPosition(0.6f);
    Frames(10);
    EXPECT_NEAR(scroll->GetHorizontalNormalizedPosition(), 0.6f, 1e-4f);
}

TEST_F(ScrollPageTest, AFingerFlickTurnsOnePageAndTheViewSettlesThere)
{
    Build(5);
    scroll->GetGameObject()->AddComponent<Image>(); // something the finger can hit
    // Flick coordinates are offsets from the screen point (360, 640).
    const auto screen = [](Vector2 p) { return Vector2{360 + p.x, 640 + p.y}; };
    const auto flick = [&](float fromX, float toX) {
        engine.GetInput().QueuePointerMove(screen({fromX, 0}));
        engine.GetInput().QueuePointerButton(0, true, screen({fromX, 0}));
        engine.Frame();
        // Four moves with a frame each, so the drag arrives in steps: 30 to -30 passes through 15,
        // 0 and -15.
        for (int i = 1; i <= 4; ++i) {
            engine.GetInput().QueuePointerMove(screen({fromX + (toX - fromX) * static_cast<float>(i) / 4, 0}));
            engine.Frame();
        }
        engine.GetInput().QueuePointerButton(0, false, screen({toX, 0}));
        engine.Frame();
    };
    // 60 units to the left is far less than a page, but well past a hundredth of one.
    flick(30, -30);
    // Shows that the release reached the pager through the input path. Sixty units are at most 60
    // / 1600 = 0.0375 of the range, against the 0.0025 needed.
    EXPECT_FALSE(pager->isDrag);
    EXPECT_FLOAT_EQ(pager->targethorizontal, 0.25f);
    Frames(90);
    EXPECT_NEAR(scroll->GetHorizontalNormalizedPosition(), 0.25f, 0.002f);
    EXPECT_TRUE(pager->ui_Toggle[1]->ActiveSelf());
    flick(-30, 30); // and back
    EXPECT_FLOAT_EQ(pager->targethorizontal, 0);
}

TEST_F(ScrollPageTest, ASinglePageNeverMovesAndAPageAddedLaterReSnaps)
{
    Build(1);
    EXPECT_EQ(pager->pages, (std::vector<float>{0}));
    // With one page there is nowhere to go, however long the drag.
    EXPECT_FALSE(pager->CanMove(0.5f));
    GameObject* extra = GameObject::Create("Page1", scroll->content.Get());
    extra->SetSizeDelta({400, 300});
    // The content must be widened as well: 800 less the 400 window leaves 400 to scroll, which
    // puts the second page at 1.
    scroll->content->GetRectData().sizeDelta.x = 800;
    Frames(1);
    EXPECT_EQ(pager->pages, (std::vector<float>{0, 1}));
}

} // namespace
} // namespace bb::test
