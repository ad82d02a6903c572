/*
 * Tests a paged scroll list: sideways moves shift a strip of pages, vertical ones scroll the rows
 * of the current page, and indicators and titles follow the page index. The fixture sets up an
 * engine, a camera and a canvas; Build then writes a JSON layout, instantiates it and keeps the
 * controller found in it. StripX, Drag and the tests go through that pointer, so Build has to come
 * first. The controller is driven by direct calls, by hand-made pointer events or by queued engine
 * input. An animated page move advances with engine frames, so its end position is read after some
 * have run.
 */
#include "ui/UIScrollRectController.h"

#include "engine/TestCaseName.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreTestUtil.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Text.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/ScrollRect.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace bb::test {
namespace {

// With the defaults two 300-wide pages fill the 600-wide window, so a strip of four can move by
// 1200 - 600 = 600, and rows repeat every 190 + 20 = 210. Tests change single fields and leave the
// rest, so a new default shifts many expected numbers.
struct ListShape {
    float pageWidth = 300;
    float pageHeight = 1000;
    float viewWidth = 600;
    float viewHeight = 600;
    float rowHeight = 190;
    float rowSpacing = 20;
    // Used for both sides of the indicator, which is square.
    float toggleWidth = 40;
    float toggleRowWidth = 400;
};

// A paged list as a screen's layout would have it: a scroll view whose viewport carries the
// controller, a strip of pages with a sample page, a row of indicators and a title.
std::string ListTemplate(const ListShape& s)
{
    // Doubled braces come out as single JSON braces, while single ones take the named arguments.
    // Paths start at the node that holds the component: from Viewport, two dots mean List and
    // Strip/Page is the sample page. Renaming a node means changing the paths that lead to it, and
    // the Viewport lookup in Build.
    return fmt::format(R"({{
      "name": "List", "rect": {{"sizeDelta": [{vw}, {vh}]}},
      "components": [{{"type": "ScrollRect", "content": "Viewport/Strip", "viewport": "Viewport",
                       "horizontal": true, "vertical": false, "movementType": "Unrestricted", "inertia": false}}],
      "children": [
        {{"name": "Viewport", "rect": {{"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
          "components": [{{"type": "Image", "color": "#FFFFFF10"}},
                         {{"type": "UIScrollRectController", "containVerticalMove": true, "mScrollRect": "..",
                           "viewPort": ".", "horizontalScrollArea": "Strip", "pageSample": "Strip/Page",
                           "verticalItemHeight": {rh}, "togglesLayout": "../Toggles", "toggleSample": "../Toggles/Toggle",
                           "titleSample": "../Title"}}],
          "children": [
            {{"name": "Strip", "rect": {{"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [{pw}, {ph}]}},
              "children": [
                {{"name": "Page", "rect": {{"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [{pw}, {ph}]}},
                  "components": [{{"type": "VerticalLayoutGroup", "spacing": {rs}}}]}}]}}]}},
        {{"name": "Toggles", "rect": {{"anchoredPosition": [0, -400], "sizeDelta": [{tl}, 40]}},
          "components": [{{"type": "HorizontalLayoutGroup"}}],
          "children": [{{"name": "Toggle", "rect": {{"sizeDelta": [{tw}, {tw}]}}, "children": [{{"name": "Mark"}}]}}]}},
        {{"name": "Title", "rect": {{"anchoredPosition": [0, 400], "sizeDelta": [300, 50]}},
          "components": [{{"type": "Text", "text": "Page"}}]}}]
    }})",
                       fmt::arg("vw", s.viewWidth), fmt::arg("vh", s.viewHeight), fmt::arg("pw", s.pageWidth),
                       fmt::arg("ph", s.pageHeight), fmt::arg("rh", s.rowHeight), fmt::arg("rs", s.rowSpacing),
                       fmt::arg("tl", s.toggleRowWidth), fmt::arg("tw", s.toggleWidth));
}

class UIScrollRectControllerTest : public ::testing::Test {
protected:
    UIScrollRectControllerTest()
    {
        // Types have to be registered before a template naming them is instantiated. The
        // controller is registered separately, on top of the engine's own set.
        RegisterEngineComponents();
        ComponentRegistry::Get().Register<UIScrollRectController>();
        GameObject::Create("Camera")->AddComponent<Camera>();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
    }

    // Gives null when the template or its controller is missing, so callers assert on the result
    // before using it. With pages at 0 the page count is left unset.
    UIScrollRectController* Build(const ListShape& shape, int pages)
    {
        resources.Write("Prefabs/List.json", ListTemplate(shape));
        // Each shape is written under the same path, so a template cached from an earlier shape
        // could otherwise be used again.
        Templates::ClearCache();
        GameObject* list = Templates::Instantiate("Prefabs/List", canvas);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void; the
        // next line therefore handles null itself.
        EXPECT_NE(list, nullptr);
        controller = list ? list->Find("Viewport")->GetComponent<UIScrollRectController>() : nullptr;
        if (controller != nullptr && pages > 0)
            controller->SetMaxPageNum(pages);
        return controller;
    }
    // Goes negative as later pages come into view: with 300-wide pages, page 2 at the window's
    // left edge means -600.
    float StripX() const { return controller->horizontalScrollArea->GetAnchoredPosition().x; }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    static PointerEventData At(Vector2 p)
    {
        PointerEventData e;
        e.position = p;
        // The press point equals the event's own position, so the move and end events made by Drag
        // do not carry the point where the drag began.
        e.pressPosition = p;
        return e;
    }
    // A drag handed straight to the controller, as the event system would.
    void Drag(Vector2 from, Vector2 to)
    {
        // No frame runs between the three calls, so on return an animated page turn may still be
        // under way; tests run frames before reading StripX.
        PointerEventData begin = At(from), move = At(to), end = At(to);
        controller->OnBeginDrag(begin);
        controller->OnDrag(move);
        controller->OnEndDrag(end);
    }

    // A finger on the screen through the engine's input, one frame per step, as a phone gives it.
    // Points are canvas units from the centre (one UI unit per screen pixel here).
    void FingerDrag(Vector2 from, Vector2 to, int steps)
    {
        // Shifts the origin from the centre to the corner of the screen: (100, 0) becomes (460,
        // 640).
        const auto screen = [](Vector2 p) { return Vector2{360 + p.x, 640 + p.y}; };
        engine.GetInput().QueuePointerMove(screen(from));
        engine.GetInput().QueuePointerButton(0, true, screen(from));
        engine.Frame();
        // Starts at 1 because the start point was already sent with the press. The whole drag
        // takes steps + 2 frames, counting the press and the release.
        for (int i = 1; i <= steps; ++i) {
            engine.GetInput().QueuePointerMove(screen(Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps))));
            engine.Frame();
        }
        engine.GetInput().QueuePointerButton(0, false, screen(to));
        engine.Frame();
    }

    // Declared first, so it exists before the constructor body creates objects and is destroyed
    // after the members below.
    Engine engine;
    TempResources resources;
    GameObject* canvas = nullptr;
    UIScrollRectController* controller = nullptr;
};

// The space field counts pages left free before the target: index 5 with space 1 puts page 4 at
// the left edge.
struct LocateCase {
    int pages;
    float pageWidth;
    float viewWidth;
    int index;
    int space;
    float expectedX;
};

class LocateHorizontalTest : public UIScrollRectControllerTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateHorizontalTest, GoesToThePageWithinTheStrip)
{
    const LocateCase c = GetParam();
    ListShape shape;
    shape.pageWidth = c.pageWidth;
    shape.viewWidth = c.viewWidth;
    ASSERT_NE(Build(shape, c.pages), nullptr);
    // The strip is resized to hold all the pages, and the limit on its movement follows from this
    // width.
    EXPECT_EQ(controller->horizontalScrollArea->GetRectSize().x, c.pages * c.pageWidth);
    controller->LocateTargetHorizontalItem(c.index, c.space, false);
    EXPECT_FLOAT_EQ(StripX(), c.expectedX);
    // The index is clamped apart from the position. Page 3 of four stops at -600, where page 2 is
    // at the left edge, yet the index is 3; it cannot be worked out from StripX.
    EXPECT_EQ(controller->currentPageIndex, std::clamp(c.index, 0, c.pages - 1));
}

// Position is -(index - space) * pageWidth, held between 0 and the window width minus the strip
// width. Index 5 with space 1 gives -400, within the limit of -800; index 0 with space 2 would
// give +200 and is held at 0; index 9 counts as 3, whose -900 is held at -600.
INSTANTIATE_TEST_SUITE_P(Cases, LocateHorizontalTest,
                         ::testing::Values(LocateCase{4, 300, 600, 3, 0, -600}, // clamped by 1200 - 600
                                           LocateCase{11, 100, 300, 5, 1, -400},
                                           LocateCase{4, 300, 600, 1, 0, -300},
                                           LocateCase{4, 300, 600, -3, 0, 0},
                                           LocateCase{4, 300, 600, 9, 0, -600},
                                           LocateCase{11, 100, 300, 0, 2, 0}),
                         [](const ::testing::TestParamInfo<LocateCase>& i) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so the text with its spaces and minus sign goes through CaseName.
                             return bb::test::CaseName(i.index, fmt::format("{} pages to {} space {}", i.param.pages, i.param.index, i.param.space));
                         });

TEST_F(UIScrollRectControllerTest, TheGlideTakesFiveFramesInTenSteps)
{
    ASSERT_NE(Build({}, 4), nullptr);
    Frames(1);
    controller->LocateTargetHorizontalItem(2, 0, true);
    // Two steps run at once (to 2/10 of the way), then two per frame.
    EXPECT_FLOAT_EQ(StripX(), -120);
    // The way is 600 in ten steps of 60, so each frame adds 120: -240, -360, -480 and, on the
    // fourth, -600.
    for (int frame = 1; frame <= 4; ++frame) {
        engine.Frame();
        EXPECT_FLOAT_EQ(StripX(), -120.0f * static_cast<float>(frame + 1)) << "frame " << frame;
    }
    // Further frames must not carry the strip past its target.
    Frames(3);
    EXPECT_FLOAT_EQ(StripX(), -600);
}

TEST_F(UIScrollRectControllerTest, AnyHorizontalDragMovesExactlyOnePage)
{
    ASSERT_NE(Build({}, 4), nullptr);
    Frames(1);
    // The sideways part, 5, outweighs the vertical part, 1, which makes the drag horizontal; its
    // length does not matter.
    Drag({300, 600}, {295, 601}); // five pixels to the left
    EXPECT_TRUE(controller->mScrollRect->horizontal);
    EXPECT_FALSE(controller->mScrollRect->vertical);
    EXPECT_EQ(controller->currentPageIndex, 1);
    Frames(6);
    EXPECT_FLOAT_EQ(StripX(), -300);

    Drag({300, 600}, {100, 580}); // a long one: still one page
    // A glide needs four more frames after the call that starts it, so six let it finish before
    // the next drag.
    Frames(6);
    EXPECT_EQ(controller->currentPageIndex, 2);
    Drag({100, 600}, {400, 600}); // to the right: back one
    Frames(6);
    EXPECT_EQ(controller->currentPageIndex, 1);
    EXPECT_FLOAT_EQ(StripX(), -300);
    // Ending a drag clears both stored points, so nothing of it is left for the next one.
    EXPECT_EQ(controller->beginDragPosition, (Vector2{0, 0}));
    EXPECT_EQ(controller->currentDragPosition, (Vector2{0, 0}));
}

TEST_F(UIScrollRectControllerTest, AnUpwardDragScrollsTheCurrentPage)
{
    ASSERT_NE(Build({}, 4), nullptr);
    Frames(1);
    // Y grows upwards here, so 600 to 720 is an upward drag of 120.
    PointerEventData begin = At({300, 600}), move = At({300, 720});
    controller->OnBeginDrag(begin);
    controller->OnDrag(move);
    EXPECT_TRUE(controller->isReady);
    EXPECT_TRUE(controller->mScrollRect->vertical);
    EXPECT_FALSE(controller->mScrollRect->horizontal);
    // One ScrollRect serves both directions: its content is switched from the strip to the current
    // page for a vertical drag.
    EXPECT_EQ(controller->mScrollRect->content.Get(), controller->GetPages()[0].Get());
    EXPECT_FLOAT_EQ(controller->mScrollRect->decelerationRate, 0.168f);
    controller->OnEndDrag(move);
    EXPECT_EQ(controller->currentPageIndex, 0); // a vertical drag never turns the page
}

TEST_F(UIScrollRectControllerTest, ARealFingerTurnsOnePageSidewaysAndScrollsThatPageUpwards)
{
    ListShape shape;
    shape.pageHeight = 2200;
    ASSERT_NE(Build(shape, 3), nullptr);
    // The rows go on the second page because the sideways drag below makes that one current before
    // the upward drag.
    GameObject* second = controller->GetPages()[1].Get();
    for (int i = 0; i < 10; ++i) {
        GameObject* row = GameObject::Create("Row" + std::to_string(i), second);
        row->SetSizeDelta({300, 190});
        GameObject::Create("Content", row);
    }
    Frames(1);

    // Mostly sideways, a little down: horizontal, the strip takes the drag, one page on.
    FingerDrag({100, 0}, {-140, -30}, 8);
    EXPECT_TRUE(controller->mScrollRect->horizontal);
    EXPECT_FALSE(controller->mScrollRect->vertical);
    EXPECT_EQ(controller->mScrollRect->content.Get(), controller->horizontalScrollArea.Get());
    EXPECT_EQ(controller->currentPageIndex, 1);
    EXPECT_FLOAT_EQ(controller->mScrollRect->decelerationRate, 0); // a page turn does not glide on
    Frames(6);
    EXPECT_FLOAT_EQ(StripX(), -300);
    EXPECT_FALSE(controller->isReady);

    // Straight up: vertical, the current page scrolls under the finger and keeps its page.
    FingerDrag({0, -200}, {0, 250}, 9);
    EXPECT_TRUE(controller->mScrollRect->vertical);
    EXPECT_FALSE(controller->mScrollRect->horizontal);
    EXPECT_EQ(controller->mScrollRect->content.Get(), second);
    EXPECT_EQ(controller->currentPageIndex, 1);
    EXPECT_FLOAT_EQ(StripX(), -300);
    // Read before two more frames, while the rows are checked after them, so the page must not
    // cross a row boundary in between.
    const float y = second->GetAnchoredPosition().y;
    ASSERT_GT(y, 210); // past the first row at least
    Frames(2);
    // The cast drops the fraction: a page at 430 gives 430 / 210 = 2, so content shows from row 2
    // on.
    const int first = static_cast<int>(y / 210);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(second->GetChild(i)->GetChild(0)->ActiveSelf(), i >= first && i < first + controller->canShowVerticalItemNum)
            << "row " << i << " with the page at " << y;
}

// Without any movement there is no direction to choose, so isReady stays false after OnDrag.
TEST_F(UIScrollRectControllerTest, ADragThatHasNotMovedIsNotClassified)
{
    ASSERT_NE(Build({}, 4), nullptr);
    PointerEventData begin = At({300, 600}), same = At({300, 600});
    controller->OnBeginDrag(begin);
    controller->OnDrag(same);
    EXPECT_FALSE(controller->isReady);
}

TEST_F(UIScrollRectControllerTest, OnlyRowsNearTheWindowShowTheirContent)
{
    ListShape shape;
    shape.pageHeight = 2200;
    ASSERT_NE(Build(shape, 1), nullptr);
    // 600 / (190 + 20) = 2 rows fit, plus 2.
    EXPECT_FLOAT_EQ(controller->VerticalitemSpacing, 20);
    EXPECT_EQ(controller->canShowVerticalItemNum, 4);
    GameObject* page = controller->GetPages()[0].Get();
    for (int i = 0; i < 10; ++i) {
        GameObject* row = GameObject::Create("Row" + std::to_string(i), page);
        row->SetSizeDelta({300, 190});
        // The checks look at the row's first child and not at the row itself, so each row needs
        // one.
        GameObject::Create("Content", row);
    }
    page->SetAnchoredPosition({0, 450});
    // No engine frame runs in this test, so this pass and the locate calls below must finish their
    // work before they return.
    controller->SetPageItemsVisible({});
    for (int i = 0; i < 10; ++i) {
        const bool shown = page->GetChild(i)->GetChild(0)->ActiveSelf();
        // The window covers 450 to 1050. Row 2 spans 420 to 610 and is partly in view, and four
        // rows from there end with row 5, which starts at 1050.
        EXPECT_EQ(shown, i >= 2 && i < 6) << "row " << i;
    }
    // Locating a row scrolls the page there and re-runs the pass.
    controller->LocateTargetVerticalItem(3, 0, false);
    EXPECT_FLOAT_EQ(page->GetAnchoredPosition().y, 3 * 210);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(page->GetChild(i)->GetChild(0)->ActiveSelf(), i >= 3 && i < 7) << "row " << i;
    // Past the end, the page stops with its bottom at the window's bottom: 2200 - 600.
    controller->LocateTargetVerticalItem(9, 0, false);
    EXPECT_FLOAT_EQ(page->GetAnchoredPosition().y, 1600);
}

struct PaddingCase {
    int count;
    float toggleWidth;
    float rowWidth;
    float padding;
};

class IndicatorPaddingTest : public UIScrollRectControllerTest, public ::testing::WithParamInterface<PaddingCase> {};

// A row counts as 1.5 widths per indicator plus 8 per gap, and half of what is left goes to each
// side. Five of 40 take 300 + 32 = 332, leaving 68 of 400, so 34.
TEST_P(IndicatorPaddingTest, CentresTheRowAsIfEachWereOneAndAHalfWide)
{
    const PaddingCase c = GetParam();
    ListShape shape;
    shape.toggleWidth = c.toggleWidth;
    shape.toggleRowWidth = c.rowWidth;
    ASSERT_NE(Build(shape, c.count), nullptr);
    EXPECT_EQ(controller->toggles.size(), static_cast<size_t>(c.count));
    EXPECT_FLOAT_EQ(controller->togglesLayout->paddingLeft, c.padding);
    EXPECT_FLOAT_EQ(controller->togglesLayout->paddingRight, c.padding);
}

// The last case overflows: ten take 600 + 72 = 672 of 399, and the padding goes negative instead
// of stopping at 0.
INSTANTIATE_TEST_SUITE_P(Cases, IndicatorPaddingTest,
                         ::testing::Values(PaddingCase{3, 40, 400, 102}, // (400 - (180 + 16)) / 2
                                           PaddingCase{3, 40, 401, 102}, // 205 / 2, remainder dropped
                                           PaddingCase{5, 40, 400, 34},
                                           PaddingCase{1, 40, 100, 20},
                                           PaddingCase{10, 40, 399, -136}), // -273 / 2 towards zero
                         [](const ::testing::TestParamInfo<PaddingCase>& i) {
                             return bb::test::CaseName(i.index, fmt::format("{} toggles row {}", i.param.count, i.param.rowWidth));
                         });

TEST_F(UIScrollRectControllerTest, PageCountShowsTheFirstPagesAndTheirIndicators)
{
    ASSERT_NE(Build({}, 5), nullptr);
    ASSERT_EQ(controller->GetPages().size(), 5u);
    ASSERT_EQ(controller->titles.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(controller->GetPages()[static_cast<size_t>(k)]->GetAnchoredPosition().x, 300.0f * k);
    // Lowering the count hides the pages past it and keeps them in the list, so the loops still
    // run over all five.
    controller->SetPageNum(3);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(controller->GetPages()[static_cast<size_t>(k)]->ActiveSelf(), k < 3);
    // The strip shrinks to the visible pages, 3 * 300, which leaves 900 - 600 = 300 of movement.
    EXPECT_FLOAT_EQ(controller->horizontalScrollArea->GetRectSize().x, 900);

    // Page 1 needs exactly those 300, so the move is not cut short.
    controller->LocateTargetHorizontalItem(1, 0, false);
    controller->UpdateTitlesAndToggles();
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(controller->toggles[static_cast<size_t>(k)]->ActiveSelf(), k < 3);
        // The indicator's first child, Mark in the template, shows which page is current; the
        // indicator itself shows that the page is in use.
        EXPECT_EQ(controller->toggles[static_cast<size_t>(k)]->GetChild(0)->ActiveSelf(), k == 1);
        EXPECT_EQ(controller->titles[static_cast<size_t>(k)]->GetGameObject()->ActiveSelf(), k == 1);
    }
}

} // namespace
} // namespace bb::test
