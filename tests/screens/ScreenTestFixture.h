#pragma once

#include "screens/UIControl.h"
#include "screens/UIHome.h"
#include "screens/UITheme.h"
#include "screens/UITipChallenge.h"

#include "gameplay/GameComponents.h"

#include "common/MessageBus.h"
#include "common/SingletonRegistry.h"
#include "data/DataGameTarget.h"
#include "data/DataGameTargetSave.h"
#include "data/DataUser.h"
#include "device/AnalyticsAgent.h"
#include "device/DesktopActivity.h"
#include "device/DeviceBridge.h"
#include "engine/TestScratchDir.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Templates.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Sprites.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bb::test {

// Analytics events as the phone's agent would receive them.
struct ReportedEvent {
    std::string key, value;
    bool operator==(const ReportedEvent&) const = default;
};

class RecordingAnalytics : public AnalyticsAgent {
public:
    explicit RecordingAnalytics(std::vector<ReportedEvent>* out) : mOut(out) {}
    void OnEvent(const std::string& key, const std::string& value) override { mOut->push_back({key, value}); }

private:
    std::vector<ReportedEvent>* mOut;
};

// The game's own main scene from the shipped resources, on a fresh data folder: every record
// holder starts from what an earlier run stored (Stored) or from a first run. Frames are real
// 1/60 s frames of the engine.
class MainSceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldDataDir = Files::DataDir();
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mData.Path());
        MessageBus::Clear();
        Templates::ClearCache();
        Sprites::ClearCache();
        RegisterEngineComponents();
        RegisterGameComponents();
    }
    void TearDown() override
    {
        DeviceBridge::Uninstall();
        MessageBus::Clear();
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mOldDataDir);
    }

    // What an earlier run left under `key`; call before the scene is loaded.
    void Stored(const std::string& key, const std::string& text)
    {
        {
            PreferenceStore writer(mData.Path());
            writer.Set(key, text);
            ASSERT_TRUE(writer.Flush());
        }
        PreferenceStore::CloseShared();
    }
    // The ladder with its first `finished` targets reached.
    static std::string LadderWithFinished(int finished)
    {
        std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
        for (int i = 0; i < finished && i < static_cast<int>(ladder.size()); ++i) {
            ladder[static_cast<size_t>(i)].currentAmount = ladder[static_cast<size_t>(i)].targetAmount;
            ladder[static_cast<size_t>(i)].finished = true;
        }
        return DataGameTargetSave::ListToJson(ladder);
    }
    void StoreProgress(int finished, int startWith)
    {
        Stored(DataGameTarget::dataGameTargetName, LadderWithFinished(finished));
        Stored(DataGameTarget::dataStartGameWithName, std::to_string(startWith));
    }
    void StoreCoins(int coins)
    {
        Stored(DataUser::DataUserSaveName, "{\"coins\":" + std::to_string(coins) + ",\"bestScore\":0}");
    }
    // What a second reader of the database sees: only flushed values count.
    std::string OnDisk(const std::string& key) const
    {
        PreferenceStore reader(mData.Path());
        return reader.TryGet(key).value_or("<missing>");
    }

    // The phone bridge with an analytics agent that records into `events`.
    void InstallPhone()
    {
        DeviceBridge::Install(std::make_unique<DesktopActivity>("com.bounceback.game", "BounceBack",
                                                                std::vector<std::string>{}),
                              std::make_unique<RecordingAnalytics>(&events));
    }

    // Loads the main scene and runs until the home screen has come in.
    void LoadMain()
    {
        ASSERT_TRUE(engine.LoadScene("MainScene"));
        control = UIControl::gUIControl.Get();
        ASSERT_NE(control, nullptr);
        Frames(kSettle);
        ASSERT_TRUE(Home()->IsShow());
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    // A click at the centre of `node` through the real pointer path, then time for what it
    // started (closing and showing screens) to finish.
    void Click(const GameObject* node, int settleFrames = kSettle)
    {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), node)) << node->GetPath();
        Frames(settleFrames);
    }
    void ClickAction(const std::string& action, int settleFrames = kSettle)
    {
        const GameObject* found = EventSystem::FindControlByAction(action);
        ASSERT_NE(found, nullptr) << "no active control for " << action;
        Click(found, settleFrames);
    }

    UIHome* Home() const { return dynamic_cast<UIHome*>(control->uiHome.Get()); }
    UITipChallenge* Challenge() const { return dynamic_cast<UITipChallenge*>(control->uiChallenge.Get()); }
    UITheme* Theme() const { return dynamic_cast<UITheme*>(control->uiTheme.Get()); }
    int Coins() const { return DataUser::Instance()->GetDataUser().coins; }

    // Long enough for any screen's exit and entry animations.
    static constexpr int kSettle = 90;

    Engine engine;
    ScratchDir mData;
    std::string mOldDataDir;
    UIControl* control = nullptr;
    std::vector<ReportedEvent> events;
};

} // namespace bb::test
