/*
 * Gives each promotion test a clean start and end around process-wide state: the singletons, the
 * data folder, the message bus, the shared HTTP client and the device bridge. Construction points
 * the data folder at a scratch directory and destruction puts the old one back. A test installs
 * the phone if it needs one, hands hand-built icons and apps to the catalogue code, and steps the
 * engine itself, since no frame runs on its own.
 */
#pragma once

// The own cross-promotion in-process: a fresh data folder, the emulated phone (its activity with
// the package com.bounceback.game, its analytics journal), the real engine stepped frame by
// frame, and helpers that build catalogue records by hand for the choice tests.

#include "promotion/SelfAd.h"

#include "common/MessageBus.h"
#include "common/SingletonRegistry.h"
#include "common/Utils.h"
#include "device/DesktopActivity.h"
#include "device/DesktopDevice.h"
#include "device/DeviceBridge.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Files.h"
#include "engine/platform/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bb::test {

class PromotionFixture : public ::testing::Test {
protected:
    static constexpr const char* kPackageId = "com.bounceback.game";

    PromotionFixture()
    {
        SingletonRegistry::ResetForTests();
        // Read before SetDataDir replaces it, because the destructor restores the folder from this
        // copy.
        mOldDataDir = Files::DataDir();
        Files::SetDataDir(dir.Path());
        Utils::ResetForTests();
    }
    ~PromotionFixture() override
    {
        // The destructor body runs before the members are destroyed, so dir and engine still exist
        // while the shared state is taken down.
        HttpClient::CloseShared();
        DeviceBridge::Uninstall();
        MessageBus::Clear();
        SingletonRegistry::ResetForTests();
        Utils::ResetForTests();
        SelfAd::SetServerBase("");
        Files::SetDataDir(mOldDataDir);
    }

    DesktopActivity* InstallPhone(std::vector<std::string> installed = {})
    {
        DesktopActivity* activity = DesktopDevice::Install({kPackageId, "BounceBack", std::move(installed), ""});
        Utils::GetAllPackages();
        return activity;
    }

    // An empty id makes an icon that belongs to no app. With loaded false the icon keeps just its
    // address, as before a download.
    static std::shared_ptr<SelfAdIconData> Icon(const std::string& file, int weight, const std::string& id,
                                                bool loaded = true)
    {
        auto icon = std::make_shared<SelfAdIconData>();
        icon->icon = file;
        icon->iconUrl = "http://promo.test/remote_config/icon/" + file;
        icon->priority = weight;
        icon->id = id;
        if (loaded)
            icon->SetLoaded("/data/" + file);
        return icon;
    }
    // An app with one picture per entry of `pictures` (weight 1), loaded as `loaded` says.
    static std::shared_ptr<SelfAdUnitData> App(const std::string& id, int weight, std::vector<std::string> pictures,
                                               bool loaded = true)
    {
        auto app = std::make_shared<SelfAdUnitData>();
        app->id = id;
        app->priority = weight;
        app->url = "market://details?id=" + id;
        // An empty list gives an app without any picture, which the choice tests use as one that
        // cannot be promoted.
        for (const std::string& name : pictures) {
            auto asset = std::make_shared<SelfAdUnitAsset>();
            asset->assetName = name;
            asset->assetUrl = "http://promo.test/remote_config/pic/" + name;
            if (loaded)
                asset->SetLoaded("/data/" + name);
            app->assetsPortrait.push_back(asset);
        }
        return app;
    }

    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        // The limit is wall time and is looked at between frames, so a long frame is not cut
        // short. A condition that already holds returns true without stepping a frame.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }

    // Declared before engine, so the folder is destroyed after it.
    ScratchDir dir;
    Engine engine;

private:
    std::string mOldDataDir;
};

} // namespace bb::test
