/*
 * Checks scrolling and automatic layout by stepping a real engine and comparing where UI nodes end
 * up. The scroll tests feed pointer presses, moves and releases through the base fixture, then
 * read the content's anchored position, the normalised position and the values the change listener
 * has collected. The layout tests build a parent with fixed-size children, let a frame or a direct
 * LayoutNow place them, and compare the children's centres in canvas units. Expected numbers
 * follow from the sizes set up in each test, so changing a size or padding means working them out
 * again.
 */
#include "engine/core/Templates.h"
#include "engine/render/RectMask2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/core/CoreTestUtil.h"
#include "engine/ui/UiTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace bb::test {
namespace {

// A 300 x 300 view over a 300 x 1000 list whose top starts at the top of the view.
class UiScrollTest : public UiFixture {
protected:
    // With anchor and pivot both at the top edge, the content's anchored y equals the distance
    // scrolled: 0 shows the top of the list and 1000 - 300 = 700 shows its bottom. The tests below
    // rely on this reading.
    UiScrollTest()
    {
        view = Panel("View", nullptr, {0, 0}, {300, 300});
        view->AddComponent<RectMask2D>();
        content = Node("Content", view, {0, 0}, {300, 1000});
        RectData& r = content->GetRectData();
        r.anchorMin = r.anchorMax = {0.5f, 1};
        r.pivot = {0.5f, 1};
        content->SetAnchoredPosition({0, 0});
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
        scroll->onValueChanged.AddListener([this](Vector2 p) { changes.push_back(p); });
        engine.Frame();
    }
    float ContentY() const { return content->GetAnchoredPosition().y; }

    GameObject* view = nullptr;
    GameObject* content = nullptr;
    ScrollRect* scroll = nullptr;
    // Normalised positions in the order the listener received them, where y is 1 at the top and 0
    // at the bottom.
    std::vector<Vector2> changes;
};

TEST_F(UiScrollTest, DraggingMovesTheContentAndReportsThePosition)
{
    EXPECT_FLOAT_EQ(scroll->GetVerticalNormalizedPosition(), 1.0f);
    // Without inertia the content stays where the finger left it, so the distance can be checked
    // exactly.
    scroll->inertia = false;
    // Finger up 200 in steps of 20: the drag starts with the first step (past the threshold)
    // and the list follows the finger from there, 180 in all.
    Drag({0, -100}, {0, 100}, 10);
    EXPECT_NEAR(ContentY(), 180, 1e-3);
    engine.Frame();
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 1 - 180.0f / 700.0f, 1e-5);
    ASSERT_GE(changes.size(), 5u);
    // Scrolling down the list lowers the normalised value, so the reports may repeat but must not
    // rise.
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_LE(changes[i].y, changes[i - 1].y);
    EXPECT_NEAR(changes.back().y, scroll->GetVerticalNormalizedPosition(), 1e-6);
    EXPECT_NEAR(content->GetAnchoredPosition().x, 0, 1e-6); // horizontal is off
}

TEST_F(UiScrollTest, AFlungListGlidesOnAndSlowsByTheDecelerationRate)
{
    // The pointer moves 10 units a frame up to the release, which gives the list its speed.
    Drag({0, -50}, {0, 50}, 10);
    const float atRelease = ContentY();
    engine.Frame();
    const float v1 = scroll->GetVelocity().y;
    engine.Frame();
    const float v2 = scroll->GetVelocity().y;
    ASSERT_GT(v1, 100);
    // The velocity is multiplied by the rate to the power of the frame time, so one frame of 1/60
    // s gives this ratio whatever the starting speed.
    EXPECT_NEAR(v2 / v1, std::pow(scroll->decelerationRate, 1.0f / 60.0f), 1e-4);
    float last = ContentY();
    // The 600 frames only bound the loop. The check after it tells a list that came to rest from
    // one that ran out of frames.
    for (int i = 0; i < 600 && scroll->GetVelocity().y != 0; ++i) {
        engine.Frame();
        EXPECT_GE(ContentY(), last);
        last = ContentY();
    }
    EXPECT_EQ(scroll->GetVelocity().y, 0);
    EXPECT_GT(last, atRelease + 50);
    // Stopping short of 700 shows that the slowing ended the glide and not the bottom edge.
    EXPECT_LT(last, 700);
}

TEST_F(UiScrollTest, PullingPastTheEdgeDependsOnTheMovementType)
{
    struct Case {
        ScrollRect::MovementType type;
        bool movesWhileHeld;
    };
    // Both cases use the same list, so the second one needs the first to have brought the content
    // back to the top.
    for (const Case c : {Case{ScrollRect::MovementType::Elastic, true}, Case{ScrollRect::MovementType::Clamped, false}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        scroll->movementType = c.type;
        Press({0, 100});
        for (int i = 1; i <= 5; ++i)
            MoveTo({0, 100.0f - 20.0f * static_cast<float>(i)});
        // Pulled 100 down past the top: elastic follows part of the way, clamped not at all.
        if (c.movesWhileHeld) {
            EXPECT_LT(ContentY(), -5);
            EXPECT_GT(ContentY(), -100);
        } else {
            EXPECT_NEAR(ContentY(), 0, 1e-3);
        }
        Release({0, 0});
        // Two seconds at 60 frames a second give the elastic list time to spring back; the clamped
        // one has nothing to undo.
        engine.RunFrames(120);
        EXPECT_NEAR(ContentY(), 0, 0.5);
        EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 1, 1e-3);
    }
}

TEST_F(UiScrollTest, NormalisedPositionPlacesTheContent)
{
    // Zero means the bottom of the list, so the content moves up by the whole range of 700, and
    // one half gives 350. The content moves at once, without a frame in between.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(ContentY(), 700, 1e-3);
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0, 1e-5);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(ContentY(), 350, 1e-3);
    engine.Frame();
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back().y, 0.5f, 1e-5);

    // Horizontal: a 600 wide content in the 300 wide view.
    content->GetRectData().sizeDelta = {600, 1000};
    scroll->horizontal = true;
    scroll->SetHorizontalNormalizedPosition(1);
    // The content's pivot is at its middle, so its right edge is at x + 300. That meets the view's
    // right edge at 150 when x is -150, and the left edges mirror this.
    EXPECT_NEAR(content->GetAnchoredPosition().x, -150, 1e-3); // right edges meet
    EXPECT_NEAR(scroll->GetHorizontalNormalizedPosition(), 1, 1e-5);
    scroll->SetHorizontalNormalizedPosition(0);
    EXPECT_NEAR(content->GetAnchoredPosition().x, 150, 1e-3); // left edges meet
}

TEST_F(UiScrollTest, ADragThatStartsOnAButtonScrollsInsteadOfClicking)
{
    int clicks = 0;
    GameObject* row = Panel("Row", content, {0, 0}, {300, 100});
    row->GetRectData().anchorMin = row->GetRectData().anchorMax = {0.5f, 1};
    // The row is placed by its centre, so -50 puts its top on the content's top. On the canvas it
    // covers y 50 to 150.
    row->SetAnchoredPosition({0, -50}); // the first row of the list
    row->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // A glide after the release would carry the row away from the places clicked below.
    scroll->inertia = false;
    Drag({0, 100}, {0, 140}, 4); // the drag starts at the second step of 10
    EXPECT_EQ(clicks, 0);
    // The drag begins at y 120 and ends at 140, so the content moves 20 and the row now covers 70
    // to 170, cut off by the view at 150.
    EXPECT_NEAR(ContentY(), 20, 1e-3);
    Click({0, 150 - 50 + 20}); // the row moved up with the content
    // This is y 40, under the row's lower edge at 70, so the count stays at the one click made at
    // 120.
    Click({0, 150 - 50 - 60}); // below the row's new place: nothing
    EXPECT_EQ(clicks, 1);

    EXPECT_EQ(clicks, 1);
}

// An alignment and the centres it should give, in child order and without the inactive child.
struct VerticalCase {
    LayoutGroup::Alignment alignment;
    std::vector<Vector2> centres;
};

class UiLayoutTest : public UiFixture {
protected:
    // Takes the centre of each active child's rectangle, so the result does not depend on its
    // pivot. The factor of 100 turns world units into canvas units.
    std::vector<Vector2> Centres(GameObject* parent)
    {
        std::vector<Vector2> out;
        for (GameObject* child : parent->GetChildren())
            if (child->ActiveSelf())
                out.push_back(child->TransformPoint(child->GetLocalRect().Center()) * 100.0f);
        return out;
    }
    static void ExpectCentres(const std::vector<Vector2>& got, const std::vector<Vector2>& want)
    {
        // A failed ASSERT leaves only this helper, which is enough to keep the loop from indexing
        // past the shorter list.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << "child " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << "child " << i;
        }
    }
};

TEST_F(UiLayoutTest, VerticalGroupStacksChildrenTopDownWithPaddingAndSpacing)
{
    // The box reaches from -150 to 150 and from 200 to -200. For UpperLeft, x is -150 + 5 + 50 =
    // -95 and the first y is 200 - 10 - 25 = 165, then each row is 50 + 20 = 70 lower. Centring
    // gives x 2.5 because the left padding of 5 has no match on the right.
    const VerticalCase cases[] = {
        {LayoutGroup::Alignment::UpperLeft, {{-95, 165}, {-95, 95}, {-95, 25}}},
        {LayoutGroup::Alignment::UpperCenter, {{2.5f, 165}, {2.5f, 95}, {2.5f, 25}}},
        {LayoutGroup::Alignment::LowerRight, {{100, -25}, {100, -95}, {100, -165}}},
        {LayoutGroup::Alignment::MiddleCenter, {{2.5f, 70}, {2.5f, 0}, {2.5f, -70}}},
    };
    for (const VerticalCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        GameObject* box = Node("Box", nullptr, {0, 0}, {300, 400});
        for (int i = 0; i < 4; ++i)
            Node("Row", box, {0, 0}, {100, 50});
        box->GetChild(2)->SetActive(false); // inactive children take no place
        auto* group = box->AddComponent<VerticalLayoutGroup>();
        group->paddingLeft = 5;
        group->paddingTop = 10;
        group->paddingBottom = 10;
        group->spacing = 20;
        group->childAlignment = c.alignment;
        engine.Frame();
        ExpectCentres(Centres(box), c.centres);
        GameObject::Destroy(box);
        engine.Frame();
    }
}

TEST_F(UiLayoutTest, HorizontalGroupCentresItsRowAndCanStretchChildren)
{
    GameObject* box = Node("Box", nullptr, {0, 0}, {300, 100});
    Node("A", box, {0, 0}, {40, 20});
    Node("B", box, {0, 0}, {60, 30});
    auto* group = box->AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    group->childAlignment = LayoutGroup::Alignment::MiddleCenter;
    group->LayoutNow();
    // The row is 40 + 10 + 60 = 110 wide and starts at -55, so A is centred at -35 and B, from -5
    // to 55, at 25.
    ExpectCentres(Centres(box), {{-35, 0}, {25, 0}});

    // Both children now share what the spacing leaves, (300 - 10) / 2 = 145 each, whatever their
    // earlier widths. Their height becomes that of the box.
    group->controlChildWidth = group->childForceExpandWidth = true;
    group->controlChildHeight = true;
    group->LayoutNow();
    EXPECT_NEAR(box->GetChild(0)->GetRectSize().x, 145, 1e-3);
    EXPECT_NEAR(box->GetChild(1)->GetRectSize().y, 100, 1e-3);
    ExpectCentres(Centres(box), {{-77.5f, 0}, {77.5f, 0}});
}

TEST_F(UiLayoutTest, FitterGrowsScrollContentWithItsRowsFromATemplate)
{
    TempResources res;
    // The height of 10 is only a start: the fitter replaces it with the height the layout group
    // needs.
    res.Write("Prefabs/List.json", R"({"name": "List",
        "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [300, 10]},
        "components": [{"type": "VerticalLayoutGroup", "padding": [0, 0, 10, 10], "spacing": 20},
                       {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
        "children": [{"name": "R", "rect": {"sizeDelta": [300, 100]}},
                     {"name": "R", "rect": {"sizeDelta": [300, 100]}}]})");
    GameObject* list = Templates::Instantiate("Prefabs/List", canvas);
    ASSERT_NE(list, nullptr);
    engine.Frame();
    EXPECT_NEAR(list->GetRectSize().y, 10 + 100 + 20 + 100 + 10, 1e-3);
    // A third row adds its own 100 and one more spacing of 20 to the 240 from before.
    Templates::Clone(list->GetChild(0), list);
    engine.Frame();
    EXPECT_NEAR(list->GetRectSize().y, 360, 1e-3);
    // The top stays where it was: rows grow downwards, the first row keeps its place.
    EXPECT_NEAR(Centres(list)[0].y, 640 - 10 - 50, 1e-3);
    // The list hangs from the canvas top at 640, and the third row lies two steps of 100 + 20
    // below the first.
    EXPECT_NEAR(Centres(list)[2].y, 640 - 10 - 50 - 240, 1e-3);
}

} // namespace
} // namespace bb::test
