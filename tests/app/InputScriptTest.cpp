#include "app/InputScript.h"

#include "device/DesktopActivity.h"
#include "device/DesktopStoreSheet.h"
#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "../engine/CoreTestUtil.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

TEST(InputScriptTest, ReadsEveryVerbAndSkipsMalformedLinesWithTheirNumber)
{
    LogCapture log;
    InputScript script;
    const bool clean = script.Parse("# comment\n"
                                    "10 press UIHome.OnPlay\n"
                                    "\n"
                                    "20 click 360 100\n"
                                    "30 drag 100 150 600 150 30\n"
                                    "40 key back\n"
                                    "50 press NoDot\n"
                                    "x click 1 2\n"
                                    "60 drag 1 2 3\n"
                                    "70 key home\n"
                                    "80 click 1 2 3\n",
                                    "run.txt");
    EXPECT_FALSE(clean);
    ASSERT_EQ(script.Steps().size(), 4u);
    EXPECT_EQ(script.Steps()[0].action, "UIHome.OnPlay");
    EXPECT_EQ(script.Steps()[2].to, (Vector2{600, 150}));
    EXPECT_EQ(script.Steps()[2].frames, 30);
    for (int line : {7, 8, 9, 10, 11})
        EXPECT_TRUE(log.Contains("run.txt:" + std::to_string(line) + ":")) << line;
}

// The target of a scripted press.
class Clicked : public Component {
    BB_COMPONENT(Clicked)
public:
    void Hit() { ++hits; hitFrame = Time::FrameCount(); }
    static inline int hits = 0;
    static inline uint64_t hitFrame = 0;
};

TEST(InputScriptTest, PressAndDragTravelTheRealInputPath)
{
    test::TempResources res;
    ComponentRegistry::Get().Register<Clicked>();
    ComponentRegistry::Get().RegisterAction<Clicked>("Hit", &Clicked::Hit);
    res.Write("Prefabs/Screen.json", R"({ "name": "Canvas", "components": [ {"type": "Canvas"}, {"type": "Clicked"} ],
        "children": [ { "name": "Play", "rect": { "anchoredPosition": [0, -400], "sizeDelta": [200, 80] },
                        "components": [ {"type": "Image"}, {"type": "Button", "onClick": "Clicked.Hit"} ] } ] })");
    Engine engine;
    GameObject::Create("Camera")->AddComponent<Camera>();
    ASSERT_NE(Templates::Instantiate("Prefabs/Screen"), nullptr);
    Clicked::hits = 0;
    InputScript script;
    ASSERT_TRUE(script.Parse("5 press Clicked.Hit\n20 drag 100 100 300 100 10\n", "t"));
    script.Attach(engine);
    engine.RunFrames(12);
    EXPECT_EQ(Clicked::hits, 1);
    EXPECT_GE(Clicked::hitFrame, 5u);
    engine.RunFrames(9); // frame 21: the drag has begun
    EXPECT_TRUE(Input::GetMouseButton(0));
    engine.RunFrames(9); // frame 30: the last step of the drag
    EXPECT_EQ(Input::GetMousePosition(), (Vector2{300, 100}));
    EXPECT_TRUE(Input::GetMouseButton(0));
    engine.Frame(); // frame 31: released where it ended
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetMousePosition(), (Vector2{300, 100}));
    EXPECT_EQ(Clicked::hits, 1) << "a drag away from the button clicks nothing";
}

// A script drives the phone's store sheet too, while the game is paused behind it: a press and
// the back key reach the sheet at their frames.
TEST(InputScriptTest, PressesTheStoreSheetOverThePausedGame)
{
    Engine engine;
    GameObject::Create("Camera")->AddComponent<Camera>();
    DesktopActivity phone("com.bounceback.game", "BounceBack", {});
    InputScript script;
    ASSERT_TRUE(script.Parse("10 press DeviceStoreSheet.Install\n30 key back\n", "t"));
    script.Attach(engine);
    engine.RunFrames(2);
    ASSERT_TRUE(phone.OpenUrl("market://details?id=com.bounceback.hexaharbor"));
    engine.RunFrames(13);
    EXPECT_FALSE(phone.GetStore().IsOpen());
    EXPECT_EQ(phone.InstalledPackages(), std::vector<std::string>{"com.bounceback.hexaharbor"});
    EXPECT_FALSE(engine.IsApplicationPaused());
    ASSERT_TRUE(phone.OpenUrl("market://details?id=com.bounceback.cometchef"));
    engine.RunFrames(20); // frame 35
    EXPECT_FALSE(phone.GetStore().IsOpen()) << "the back key closed it";
    EXPECT_EQ(phone.InstalledPackages().size(), 1u);
}

} // namespace
} // namespace bb
