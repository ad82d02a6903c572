#pragma once

#include "gameplay/GameComponents.h"
#include "gameplay/UIGame.h"
#include "monetisation/AdSdk.h"
#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "common/SingletonRegistry.h"
#include "data/DataUser.h"
#include "device/Activity.h"
#include "device/AnalyticsAgent.h"
#include "device/DeviceBridge.h"
#include "engine/TestScratchDir.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreTestUtil.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Resources.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bb::test {

// The home screen as far as the pop-ups care: the back key with nothing open over it asks to
// quit, as the game's home screen does.
class PopupTestHome : public UIDialog {
    BB_COMPONENT(PopupTestHome)
public:
    void DoClose() override
    {
        if (floatSonDialog.empty())
            AdSdk::Instance()->ShowQuit();
    }
};

// What the phone was asked to do.
struct PhoneLog {
    int sentToBack = 0;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::string>> events;
};

class RecordingPhone : public Activity {
public:
    explicit RecordingPhone(PhoneLog* log) : mLog(log) {}
    std::string PackageId() const override { return "com.bounceback.test"; }
    std::string DisplayName() const override { return "BounceBack"; }
    std::vector<std::string> InstalledPackages() const override { return {}; }
    bool MoveTaskToBack() override
    {
        ++mLog->sentToBack;
        return true;
    }
    bool OpenUrl(const std::string& url) override
    {
        mLog->opened.push_back(url);
        return true;
    }

private:
    PhoneLog* mLog;
};

class RecordingAgent : public AnalyticsAgent {
public:
    explicit RecordingAgent(PhoneLog* log) : mLog(log) {}
    void OnEvent(const std::string& key, const std::string& value) override { mLog->events.emplace_back(key, value); }

private:
    PhoneLog* mLog;
};

// The real pop-up templates, the real game screen and controller, in a scene of their own with
// a plain home screen; a fresh data folder for every test (a first run), real frames.
class PopupFixture : public ::testing::Test {
protected:
    static constexpr int kShown = 40; // frames that cover any pop-up's entry or exit animations

    void SetUp() override
    {
        mOldDataDir = Files::DataDir();
        EndRun();
        Files::SetDataDir(mData.Path());
        MessageBus::Clear();
        RegisterEngineComponents();
        RegisterGameComponents();
        ComponentRegistry::Get().Register<PopupTestHome>();
        WriteScene();
    }
    void TearDown() override
    {
        DeviceBridge::Uninstall();
        MessageBus::Clear();
        EndRun();
        Files::SetDataDir(mOldDataDir);
    }

    // The process ends: the holders go away and the store is closed.
    static void EndRun()
    {
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
    }

    void InstallPhone()
    {
        DeviceBridge::Install(std::make_unique<RecordingPhone>(&phone), std::make_unique<RecordingAgent>(&phone));
    }

    // Loads the scene; the controller shows the home screen before the first frame.
    UIControl* Boot()
    {
        EXPECT_TRUE(engine.LoadScene("PopupTest"));
        engine.Frame();
        control = UIControl::gUIControl.Get();
        EXPECT_NE(control, nullptr);
        Frames(kShown);
        return control;
    }
    // From home into a game, as the play button does; the game has started when this returns.
    UIGame* Play()
    {
        UIGame* game = Game();
        control->uiHome->SetSonDialog(game);
        control->uiHome->Close(true);
        Frames(kShown);
        EXPECT_TRUE(game->IsShow());
        return game;
    }
    UIGame* Game() const { return dynamic_cast<UIGame*>(control->uiGame.Get()); }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    // A click on a control through the event system, as a finger would.
    void Click(GameObject* node)
    {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->ActiveInHierarchy()) << node->GetPath();
        ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), node));
        engine.Frame(); // press
        engine.Frame(); // release: the click
    }
    void Click(UIDialog* dialog, const char* path)
    {
        ASSERT_NE(dialog, nullptr);
        Click(dialog->GetGameObject()->Find(path));
    }
    void PressBack()
    {
        engine.GetInput().QueueKey(KeyCode::Escape, true);
        engine.Frame();
        engine.GetInput().QueueKey(KeyCode::Escape, false);
        engine.Frame();
    }
    // Live pop-ups of that name under the canvas.
    int Open(const std::string& name) const
    {
        int n = 0;
        for (const GameObject* child : control->GetCanvasObject()->GetChildren())
            n += child->GetName() == name && child->IsAlive() ? 1 : 0;
        return n;
    }
    static int Coins() { return DataUser::Instance()->GetDataUser().coins; }
    static void SetCoins(int coins)
    {
        DataUser* user = DataUser::Instance();
        user->AddCoins(coins - user->GetDataUser().coins);
    }
    int CountEvent(const std::string& key, const std::string& value) const
    {
        int n = 0;
        for (const auto& [k, v] : phone.events)
            n += k == key && v == value ? 1 : 0;
        return n;
    }

    Engine engine;
    UIControl* control = nullptr;
    PhoneLog phone;

private:
    // The test scene under a resource folder of its own that links to the game's pictures,
    // sounds and templates: the physics and the game screen are the main scene's.
    void WriteScene()
    {
        namespace fs = std::filesystem;
        const fs::path real(mRealRoot), mine(mResources.Root());
        for (const char* dir : {"Textures", "Prefabs", "Materials"})
            fs::create_directory_symlink(real / dir, mine / dir);
        // Sounds are read only from inside the resource folder itself.
        fs::copy(real / "Sound", mine / "Sound", fs::copy_options::recursive);
        nlohmann::json main;
        std::ifstream(real / "Scenes" / "MainScene.json") >> main;
        nlohmann::json game = {{"name", "UIGame"}, {"template", "Prefabs/UIGame"}};
        nlohmann::json home = {
            {"name", "Home"},
            {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}},
            {"components", {{{"type", "PopupTestHome"}}, {{"type", "Image"}, {"sprite", "Textures/BgHome"}}}}};
        nlohmann::json scene = {
            {"name", "PopupTest"},
            {"physics", main["physics"]},
            {"nodes",
             {{{"name", "Camera"}, {"components", {{{"type", "Camera"}, {"orthographicSize", 6.4}}}}},
              {{"name", "Speaker"}, {"template", "Prefabs/Speaker"}},
              {{"name", "Canvas"},
               {"rect", {{"sizeDelta", {720, 1280}}}},
               {"components",
                {{{"type", "Canvas"}},
                 {{"type", "UIControl"}, {"canvas", "."}, {"uiHome", "Home"}, {"uiGame", "UIGame"}}}},
               {"children", {home, game}}},
              {{"name", "EventSystem"}}}}};
        mResources.Write("Scenes/PopupTest.json", scene.dump(1));
    }

    std::string mRealRoot = Resources::Root();
    TempResources mResources;
    ScratchDir mData;
    std::string mOldDataDir;
};

} // namespace bb::test
