/*
 * Feeds pointer input to an engine with a canvas and checks which widget reacts. Helpers such as
 * Click, Press and Drag take canvas positions, while input queued directly needs screen positions
 * from ScreenOf. The pointer finds the topmost widget that accepts raycasts, and what follows
 * depends on the widget's state, on groups and masks around it and on how far the pointer moved.
 * Listeners write to local counters, so the tests see both wanted and unwanted calls. Probe
 * components record drags and the actions that templates bind by name.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"
#include "engine/render/CanvasGroup.h"
#include "engine/render/RectMask2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include "engine/core/CoreTestUtil.h"
#include "engine/ui/UiTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb::test {
namespace {

// Records every pointer event it receives, in order.
class PointerProbe : public Component,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
    BB_COMPONENT(PointerProbe)
public:
    std::vector<std::string> events;
    // Overwritten by each drag event, so after a drag it holds the movement of the last step
    // alone.
    Vector2 lastDelta;
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
    void OnBeginDrag(PointerEventData& e) override
    {
        events.push_back("begin");
        // Kept to check that a drag reports where the pointer went down, not where it had got to
        // when the drag was recognised.
        beginPress = e.pressPosition;
    }
    void OnDrag(PointerEventData& e) override
    {
        events.push_back("drag");
        lastDelta = e.delta;
    }
    void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
    Vector2 beginPress;
};

// A component with actions that templates can bind.
class ActionTarget : public Component {
    BB_COMPONENT(ActionTarget)
public:
    int presses = 0;
    // One entry per call, so the list shows how often the action ran as well as what it was given.
    std::vector<bool> values;
    void OnPress() { ++presses; }
    void OnValue(bool v) { values.push_back(v); }
};

using UiEventTest = UiFixture;

int Clicks(const std::vector<int>& counts, int i) { return counts[static_cast<size_t>(i)]; }

TEST_F(UiEventTest, ClickReachesOnlyTheTopmostWidgetUnderThePointer)
{
    // Two overlapping buttons; B is the later sibling, so it is drawn and hit on top.
    GameObject* a = Panel("A", nullptr, {-50, 0}, {200, 100});
    GameObject* b = Panel("B", nullptr, {50, 0}, {200, 100});
    // Sized before the listeners are added; they refer to it by reference.
    std::vector<int> counts(2, 0);
    a->AddComponent<Button>()->onClick.AddListener([&] { ++counts[0]; });
    b->AddComponent<Button>()->onClick.AddListener([&] { ++counts[1]; });

    // A spans x -150 to 50 and B spans -50 to 150, so 0 hits both, -120 hits A alone and 300
    // misses both.
    Click({0, 0}); // both under the pointer
    EXPECT_EQ(Clicks(counts, 0), 0);
    EXPECT_EQ(Clicks(counts, 1), 1);
    Click({-120, 0}); // only A
    EXPECT_EQ(Clicks(counts, 0), 1);
    Click({300, 300}); // nothing
    EXPECT_EQ(Clicks(counts, 0) + Clicks(counts, 1), 2);

    // Neither button moves or changes; the new sibling order alone decides who takes the same
    // click.
    b->SetAsFirstSibling(); // now A is on top
    Click({0, 0});
    EXPECT_EQ(Clicks(counts, 0), 2);
    EXPECT_EQ(Clicks(counts, 1), 1);
}

TEST_F(UiEventTest, WhatCoversAButtonDecidesWhetherItIsReached)
{
    struct Case {
        const char* name;
        bool coverCatches;    // raycastTarget of the covering image
        bool coverIsButton;   // the cover is a button itself
        bool coverInteractable;
        bool groupBlocks;     // CanvasGroup.blocksRaycasts on the cover
        int underClicks;
        int coverClicks;
    };
    // coverInteractable matters only in rows where the cover is a button. The third row shows that
    // a disabled button still catches the pointer, so the click is lost instead of reaching the
    // button below.
    const Case cases[] = {
        {"plain panel blocks", true, false, true, true, 0, 0},
        {"panel that is no raycast target lets through", false, false, true, true, 1, 0},
        {"disabled button blocks and does nothing", true, true, false, true, 0, 0},
        {"enabled button on top takes it", true, true, true, true, 0, 1},
        {"group that stops raycasts lets through", true, true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = Node(c.name, nullptr, {0, 0}, {400, 400});
        int under = 0, cover = 0;
        Panel("Under", root, {0, 0}, {200, 200})->AddComponent<Button>()->onClick.AddListener([&] { ++under; });
        GameObject* top = Panel("Cover", root, {0, 0}, {300, 300});
        top->GetComponent<Image>()->raycastTarget = c.coverCatches;
        if (c.coverIsButton) {
            auto* button = top->AddComponent<Button>();
            button->SetInteractable(c.coverInteractable);
            button->onClick.AddListener([&] { ++cover; });
        }
        // Rows with groupBlocks true run without a CanvasGroup at all. In the last row the group
        // overrides an image that is a raycast target and a button that is enabled.
        if (!c.groupBlocks)
            top->AddComponent<CanvasGroup>()->blocksRaycasts = false;
        // This point lies inside both the 200 wide button and the 300 wide cover.
        Click({10, 10});
        EXPECT_EQ(under, c.underClicks);
        EXPECT_EQ(cover, c.coverClicks);
        // The listeners refer to counters that end with this pass, and leftover widgets would sit
        // under the next click, so the whole tree goes and a frame runs before the next case.
        GameObject::Destroy(root);
        engine.Frame();
    }
}

TEST_F(UiEventTest, RectMaskHidesWidgetsOutsideItFromThePointer)
{
    GameObject* view = Panel("View", nullptr, {0, 0}, {200, 200});
    // With its own image out of the raycast, the view serves purely as a mask and the item is what
    // can be hit.
    view->GetComponent<Image>()->raycastTarget = false;
    view->AddComponent<RectMask2D>();
    int clicks = 0;
    // The item spans y 30 to 130 and the mask y -100 to 100, so the part from 100 to 130 is cut
    // off.
    Panel("Item", view, {0, 80}, {100, 100})->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Click({0, 120}); // on the item, but outside the mask
    EXPECT_EQ(clicks, 0);
    Click({0, 50}); // on the visible part
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventTest, SmallMovementStillClicksButADragDeliversNoClick)
{
    GameObject* list = Panel("List", nullptr, {0, 0}, {400, 400});
    // The probe sits on the list, the parent of the row. The row's Button takes clicks but not
    // drags, so a drag that starts on the row goes up to the list.
    auto* probe = list->AddComponent<PointerProbe>();
    int clicks = 0;
    Panel("Row", list, {0, 0}, {300, 100})->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });

    Drag({0, 0}, {0, 6}, 3); // within the threshold: a click on the row
    EXPECT_EQ(clicks, 1);
    // The probe handles clicks too, yet it records none: a click taken by the row is not passed on
    // to its parent.
    EXPECT_TRUE(probe->events.empty());

    Drag({0, 0}, {0, 40}, 4); // a drag: it goes to the list, the row gets no click
    EXPECT_EQ(clicks, 1);
    ASSERT_FALSE(probe->events.empty());
    EXPECT_EQ(probe->events.front(), "begin");
    EXPECT_EQ(probe->events.back(), "end");
    // Four steps of 10 units are sent. At least three must arrive as drags; whether the step that
    // begins the drag also counts as one is left open.
    EXPECT_GE(std::count(probe->events.begin(), probe->events.end(), "drag"), 3);
    EXPECT_EQ(probe->beginPress, ScreenOf({0, 0}));
    EXPECT_EQ(probe->lastDelta, Vector2(0, 10));
}

TEST_F(UiEventTest, ReleaseAwayFromThePressedButtonIsNoClick)
{
    int clicks = 0;
    auto* button = Panel("B", nullptr, {0, 0}, {100, 100})->AddComponent<Button>();
    button->onClick.AddListener([&] { ++clicks; });
    Press({0, 0});
    EXPECT_TRUE(button->IsPressed());
    // The release is queued ahead of the move, so it has to be judged by the position it carries.
    // The button ends at x 50, and 300 is well outside it.
    engine.GetInput().QueuePointerButton(0, false, ScreenOf({300, 0}));
    engine.GetInput().QueuePointerMove(ScreenOf({300, 0}));
    engine.Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(UiEventTest, ColourTintFollowsPressedAndDisabledStates)
{
    GameObject* node = Panel("B", nullptr, {0, 0}, {100, 100});
    // This is the base colour that the state tints are multiplied with.
    node->GetComponent<Image>()->SetColor({1, 0.5f, 1, 1});
    auto* button = node->AddComponent<Button>();
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->disabledColor = {1, 1, 1, 0.25f};
    const Image* image = node->GetComponent<Image>();
    EXPECT_EQ(image->GetColor(), Color(1, 0.5f, 1, 1));
    Press({0, 0});
    // Pressed is base times tint, channel by channel: green is 0.5 * 0.5 = 0.25.
    EXPECT_EQ(image->GetColor(), Color(0.5f, 0.25f, 0.5f, 1));
    Release({0, 0});
    // Back to the exact base colour, so a tint is worked out from the base each time and does not
    // build up on the last result.
    EXPECT_EQ(image->GetColor(), Color(1, 0.5f, 1, 1));
    // The button's own interactable flag is left alone; a group on its node is enough to disable
    // it, and the state is read after a frame has run. Alpha becomes 1 * 0.25.
    node->AddComponent<CanvasGroup>()->interactable = false;
    engine.Frame();
    EXPECT_EQ(button->GetState(), Selectable::State::Disabled);
    EXPECT_EQ(image->GetColor(), Color(1, 0.5f, 1, 0.25f));
}

TEST_F(UiEventTest, ToggleFlipsOnClickAndAGroupKeepsOneOn)
{
    auto* group = canvas->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::vector<bool>> seen(3);
    for (int i = 0; i < 3; ++i) {
        // The toggles stand at x -200, 0 and 200 and are 100 wide, so each click position below
        // hits one of them.
        GameObject* node = Panel("T" + std::to_string(i), nullptr, {-200.0f + 200.0f * static_cast<float>(i), 0}, {100, 100});
        GameObject* mark = Node("Mark", node, {0, 0}, {50, 50});
        auto* t = node->AddComponent<Toggle>();
        t->graphic = mark;
        // The state is set before the toggle joins the group, so the group starts with exactly one
        // member on. The listener comes last, which leaves the recorded lists empty until the
        // first click.
        t->SetIsOnWithoutNotify(i == 0);
        t->SetGroup(group);
        // i is captured by value because the loop goes on changing it; seen is captured by
        // reference.
        t->onValueChanged.AddListener([&seen, i](bool v) { seen[static_cast<size_t>(i)].push_back(v); });
        toggles.push_back(t);
    }
    // The marks already follow the state although nothing has been clicked.
    EXPECT_TRUE(toggles[0]->graphic->ActiveSelf());
    EXPECT_FALSE(toggles[1]->graphic->ActiveSelf());

    Click({0, 0}); // toggle 1 on, toggle 0 off
    EXPECT_TRUE(toggles[1]->IsOn());
    EXPECT_FALSE(toggles[0]->IsOn());
    EXPECT_EQ(seen[1], std::vector<bool>{true});
    // The toggle that the group switches off is notified as well, once.
    EXPECT_EQ(seen[0], std::vector<bool>{false});
    EXPECT_TRUE(toggles[1]->graphic->ActiveSelf());
    EXPECT_FALSE(toggles[0]->graphic->ActiveSelf());

    Click({0, 0}); // the toggle that is on stays on in a group without switch-off
    EXPECT_TRUE(toggles[1]->IsOn());
    // The refused click sends no notification either.
    EXPECT_EQ(seen[1].size(), 1u);

    // Toggle 2 was off. Once out of the group it can be switched on without switching toggle 1
    // off.
    toggles[2]->SetGroup(nullptr);
    Click({200, 0});
    Click({200, 0}); // outside the group it flips freely
    EXPECT_EQ(seen[2], (std::vector<bool>{true, false}));
    EXPECT_TRUE(toggles[1]->IsOn());
}

TEST_F(UiEventTest, TemplateActionsRunAndTheControlIsFoundByItsActionName)
{
    // The template names the component type and its actions as strings, so they are registered
    // before it is instantiated.
    auto& registry = ComponentRegistry::Get();
    registry.Register<ActionTarget>();
    registry.RegisterAction<ActionTarget>("OnPress", &ActionTarget::OnPress);
    registry.RegisterAction<ActionTarget>("OnValue", &ActionTarget::OnValue);
    TempResources res;
    // Three buttons share one action, and the order matters. "Off" comes first and is on the
    // screen but disabled; "Away" is enabled but spans x 800 to 1000, beyond the canvas edge at
    // 360; "Play" comes last and is the one that can be clicked. Taking the first match would give
    // the wrong control.
    res.Write("Prefabs/Menu.json", R"({"name": "Menu", "rect": {"sizeDelta": [720, 1280]},
        "components": [{"type": "ActionTarget"}],
        "children": [
          {"name": "Off", "rect": {"anchoredPosition": [0, 200], "sizeDelta": [200, 80]},
           "components": [{"type": "Image"}, {"type": "Button", "interactable": false, "onClick": "ActionTarget.OnPress"}]},
          {"name": "Away", "rect": {"anchoredPosition": [900, 0], "sizeDelta": [200, 80]},
           "components": [{"type": "Image"}, {"type": "Button", "onClick": "ActionTarget.OnPress"}]},
          {"name": "Play", "rect": {"anchoredPosition": [100, -300], "sizeDelta": [200, 80]},
           "components": [{"type": "Image"}, {"type": "Button", "onClick": "ActionTarget.OnPress"}]},
          {"name": "Music", "rect": {"anchoredPosition": [-100, 0], "sizeDelta": [80, 80]},
           "components": [{"type": "Image"}, {"type": "Toggle", "isOn": true, "onValueChanged": "ActionTarget.OnValue"}]}
        ]})");
    GameObject* menu = Templates::Instantiate("Prefabs/Menu", canvas);
    ASSERT_NE(menu, nullptr);
    auto* target = menu->GetComponent<ActionTarget>();

    GameObject* play = EventSystem::FindControlByAction("ActionTarget.OnPress");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetName(), "Play") << "the disabled one and the one off the screen are passed over";
    EXPECT_EQ(EventSystem::FindControlByAction("ActionTarget.Missing"), nullptr);

    // This puts the click into the input queue; the action runs in the frames that follow.
    ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), play));
    engine.RunFrames(2);
    EXPECT_EQ(target->presses, 1);

    ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), EventSystem::FindControlByAction("ActionTarget.OnValue")));
    engine.RunFrames(2);
    // The toggle starts on, so one click passes false to the action.
    EXPECT_EQ(target->values, std::vector<bool>{false});

    // With "Play" inactive, "Away" is the fallback even though "Off" comes before it: being
    // disabled rules a control out, being off the screen just ranks it lower.
    play->SetActive(false);
    GameObject* away = EventSystem::FindControlByAction("ActionTarget.OnPress");
    ASSERT_NE(away, nullptr) << "with none on the screen, the first one that is there";
    EXPECT_EQ(away->GetName(), "Away");
    away->SetActive(false);
    // "Off" is still active here, but it is disabled, so it is not returned even when nothing else
    // is left.
    EXPECT_EQ(EventSystem::FindControlByAction("ActionTarget.OnPress"), nullptr);
}

TEST_F(UiEventTest, AHandlerThatDestroysItsWidgetMidClickIsSafe)
{
    GameObject* node = Panel("Close", nullptr, {0, 0}, {100, 100});
    int clicks = 0;
    // The node is destroyed from inside its own Button's callback, while the click is still being
    // delivered.
    node->AddComponent<Button>()->onClick.AddListener([&] {
        ++clicks;
        GameObject::Destroy(node);
    });
    Click({0, 0});
    // The second click finds nothing at that place, so the count stays at 1, and the raycast below
    // confirms that the node can no longer be hit.
    Click({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventSystem::Ensure().RaycastTop(ScreenOf({0, 0})), nullptr);
}

} // namespace
} // namespace bb::test
