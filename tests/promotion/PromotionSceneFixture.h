/*
 * Runs the main scene in a headless window against a dev server process, so that tests can check
 * what the promotion draws and reports. SetUp opens the window, installs the phone and starts the
 * server; LoadWithCatalogue then loads the scene, starts the catalogue and steps frames until
 * downloads, picture checks and the reward board are finished. The lookups below read the scene as
 * it stands at the call, so they belong after that load.
 */
#pragma once

// The game's main scene with the own promotion loaded from the dev server's sample catalogue,
// drawn by the off-screen renderer, on the emulated phone (its store sheet, an analytics agent
// that records the events). With BB_KEEP_SHOTS=DIR the pictures a test takes are kept there.

#include "screens/ScreenTestFixture.h"

#include "monetisation/AdRewardBoard.h"
#include "promotion/AssetDownloader.h"
#include "promotion/SelfAd.h"
#include "promotion/UIMore.h"
#include "promotion/UIMoreListItem.h"
#include "support/DevServerProcess.h"

#include "common/Utils.h"
#include "device/DesktopStoreSheet.h"
#include "engine/core/Time.h"
#include "engine/host/WindowHost.h"
#include "engine/platform/HttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace bb::test {

class PromotionSceneFixture : public MainSceneFixture {
protected:
    static inline const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample/remote_config";

    void SetUp() override
    {
        MainSceneFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a test can use host and
        // server without checking them for null.
        host = WindowHost::Open(engine, {.mode = WindowHost::Mode::Headless});
        ASSERT_NE(host, nullptr);
        InstallPhone();
        server = std::make_unique<DevServerProcess>(std::vector<std::string>{"--root", kSample});
        ASSERT_TRUE(server->Ok());
        // The address is known once the server has started, and it must be set before
        // LoadWithCatalogue calls Init.
        SelfAd::SetServerBase(server->Base());
    }
    void TearDown() override
    {
        HttpClient::CloseShared();
        DeviceBridge::Uninstall();
        // TearDown also runs after a failed SetUp; resetting an empty pointer does nothing.
        host.reset();
        server.reset();
        SelfAd::SetServerBase("");
        Utils::ResetForTests();
        MainSceneFixture::TearDown();
    }

    // Null when the installed activity is not a DesktopActivity.
    DesktopActivity* Phone() const { return dynamic_cast<DesktopActivity*>(DeviceBridge::GetActivity()); }

    // The main scene with the catalogue started as the own-promotion adapter starts it, and time
    // for every file to arrive and the reward board to fill.
    void LoadWithCatalogue()
    {
        LoadMain();
        catalogue = SelfAd::Instance();
        ASSERT_NE(catalogue, nullptr);
        catalogue->Init("", "", "");
        AssetDownloader* downloader = AssetDownloader::Instance();
        // An idle downloader alone proves little, since nothing is queued before the catalogue is
        // read. The fetch, the queue, the running download, the picture checks and the board must
        // be finished in the same frame. On a timeout the assertion leaves this function early and
        // board stays null.
        ASSERT_TRUE(FramesUntil([&] {
            const AdRewardBoard* filled = AdRewardBoard::Existing();
            return catalogue->IsFetchDone() && downloader->QueuedCount() == 0 && !downloader->IsRunning() &&
                   catalogue->PendingPictureChecks() == 0 && filled != nullptr && filled->inited();
        }));
        board = AdRewardBoard::Instance();
    }
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }

    UIMore* More() const { return control->uiMore.Get(); }
    std::vector<UIMoreListItem*> Rows() const
    {
        std::vector<UIMoreListItem*> rows;
        // Rows whose reference has gone are left out, so an index here can differ from the index
        // in moreItemList.
        for (const Ref<UIMoreListItem>& row : More()->moreItemList)
            if (UIMoreListItem* r = row.Get())
                rows.push_back(r);
        return rows;
    }
    UIMoreListItem* RowOf(const std::string& appId) const
    {
        for (UIMoreListItem* row : Rows())
            if (row->mRewardsave && row->mRewardsave->appId == appId)
                return row;
        // Null when no row shows that app; a row without reward data is passed over.
        return nullptr;
    }
    int EventCount(const std::string& key, const std::string& value) const
    {
        int n = 0;
        // A comparison adds 1 or 0, so this counts the events matching both key and value.
        for (const ReportedEvent& e : events)
            n += e.key == key && e.value == value;
        return n;
    }

    uint32_t PixelAt(int x, int yFromTop)
    {
        EXPECT_TRUE(host->GetRenderer().CaptureGameView(pixels));
        // Rows are stored from the top, so x = 5, yFromTop = 2 reads index 2 * kWidth + 5. The
        // mask drops the highest byte, leaving 24 bits of colour. Each call captures the view
        // anew; the coordinates must lie inside it.
        return pixels[static_cast<size_t>(yFromTop) * Screen::kWidth + static_cast<size_t>(x)] & 0xFFFFFFu;
    }
    void Keep(const std::string& name)
    {
        if (const char* keep = std::getenv("BB_KEEP_SHOTS")) {
            std::filesystem::create_directories(keep);
            EXPECT_TRUE(host->GetRenderer().SaveGameView(std::string(keep) + "/" + name + ".png"));
        }
    }

    std::unique_ptr<WindowHost> host;
    std::unique_ptr<DevServerProcess> server;
    // Not owned, and null until LoadWithCatalogue has set them.
    SelfAd* catalogue = nullptr;
    AdRewardBoard* board = nullptr;
    std::vector<uint32_t> pixels;
};

} // namespace bb::test
