// The promotion catalogue ("normal.conf") as the promotion server might send it. The input is
// the body of the catalogue download; it is handed to SelfAd::FetchConfig the way the download's
// callback hands it over, and the real engine is stepped frame by frame until the reading has
// ended, the reward board included. Nothing is sent anywhere: the downloader's object is kept
// inactive, so the icon and picture downloads the catalogue asks for stay queued.
//
// Each input is a fresh run: a fresh data folder and store, the emulated phone installed again,
// every single instance ended and made anew, as the promotion tests do between runs.
//
// Properties checked: the reading ends within the frames one entry a step allows; every icon
// and picture kept has a plain file name and a non-negative weight within the cap; every app
// kept has a package name, a market/http/https store link, a title and description within their
// lengths, and no other app has its package name; the board lists only apps of the catalogue.

#include "FuzzSupport.h"

#include "common/MessageBus.h"
#include "common/SingletonRegistry.h"
#include "common/Utils.h"
#include "device/DesktopDevice.h"
#include "device/DeviceBridge.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Files.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/PreferenceStore.h"
#include "monetisation/AdRewardBoard.h"
#include "promotion/AssetDownloader.h"
#include "promotion/CatalogueText.h"
#include "promotion/SelfAd.h"
#include "promotion/SelfAdJson.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

namespace {

using namespace bb;

Engine* gEngine = nullptr;

// The end of a run: every manager's object goes, then every single instance.
void EndRun()
{
    for (Component* manager : std::initializer_list<Component*>{SelfAd::Existing(), AdRewardBoard::Existing(),
                                                               AssetDownloader::Existing()})
        if (manager != nullptr)
            GameObject::Destroy(manager->GetGameObject());
    gEngine->Frame();
    MessageBus::Clear();
    SingletonRegistry::ResetForTests();
    PreferenceStore::CloseShared();
    DeviceBridge::Uninstall();
    Utils::ResetForTests();
}

size_t Utf8Chars(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A scheme is case-insensitive ("MARKET://" is a market address).
bool IsStoreLink(const std::string& url)
{
    std::string head = url.substr(0, 9);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.rfind("market://", 0) == 0 || head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    // One engine for the process, as one game process has; each input is a new run inside it.
    gEngine = new Engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The downloader refuses a body over its cap before the catalogue sees it.
    if (size > SelfAdJson::kMaxBytes)
        return -1;
    const std::string body(reinterpret_cast<const char*>(data), size);

    Files::SetDataDir(fuzz::Scratch::Get().Fresh("data"));
    DesktopDevice::Install({"com.bounceback.game", "BounceBack", {"com.x.installed"}, ""});
    Utils::GetAllPackages();

    // The downloader exists but sends nothing: its object is inactive, so its tasks only queue.
    AssetDownloader* downloader = AssetDownloader::Instance();
    downloader->GetGameObject()->SetActive(false);

    SelfAd* catalogue = SelfAd::Instance();
    const RoutineHandle reading = catalogue->StartRoutine(catalogue->FetchConfig(body));
    // One entry a fixed step: the longest catalogue is read well within this.
    const int limit = static_cast<int>(SelfAdJson::kMaxIcons + SelfAdJson::kMaxApps) + 16;
    int frames = 0;
    while (reading.IsRunning() && frames < limit) {
        gEngine->Frame();
        ++frames;
    }
    BB_FUZZ_CHECK(!reading.IsRunning(), "the catalogue is still being read after %d frames", frames);
    // The reward board fills in the frames after the catalogue.
    for (int i = 0; i < 4; ++i)
        gEngine->Frame();

    for (const auto& icon : catalogue->selfAdIconList) {
        BB_FUZZ_CHECK(CatalogueText::IsFileName(icon->icon), "icon file name '%s' kept", icon->icon.c_str());
        BB_FUZZ_CHECK(icon->priority >= 0 && icon->priority <= SelfAd::kMaxWeight, "icon weight %d", icon->priority);
        BB_FUZZ_CHECK(icon->id.empty() || CatalogueText::IsPackageName(icon->id), "icon package '%s'", icon->id.c_str());
    }
    std::set<std::string> ids;
    for (const auto& app : catalogue->selfAdUnitList) {
        BB_FUZZ_CHECK(CatalogueText::IsPackageName(app->id), "app package '%s' kept", app->id.c_str());
        BB_FUZZ_CHECK(ids.insert(app->id).second, "app '%s' kept twice", app->id.c_str());
        BB_FUZZ_CHECK(IsStoreLink(app->url), "store link '%s' kept", app->url.c_str());
        BB_FUZZ_CHECK(Utf8Chars(app->title) <= SelfAd::kMaxTitleChars, "a title of %zu characters", Utf8Chars(app->title));
        BB_FUZZ_CHECK(Utf8Chars(app->desc) <= SelfAd::kMaxDescChars, "a description of %zu characters",
                      Utf8Chars(app->desc));
        BB_FUZZ_CHECK(app->priority >= 0 && app->priority <= SelfAd::kMaxWeight, "app weight %d", app->priority);
        BB_FUZZ_CHECK(app->assetsPortrait.size() <= SelfAd::kMaxPictures, "%zu pictures", app->assetsPortrait.size());
        for (const auto& pic : app->assetsPortrait)
            BB_FUZZ_CHECK(CatalogueText::IsFileName(pic->assetName), "picture file name '%s' kept",
                          pic->assetName.c_str());
    }
    if (AdRewardBoard* board = AdRewardBoard::Existing())
        for (const auto& entry : board->GetAdRewardList())
            BB_FUZZ_CHECK(ids.count(entry->appId) == 1, "the board lists '%s', which the catalogue has not",
                          entry->appId.c_str());
    // Choices over what was read (nothing is loaded: no file was downloaded).
    (void)catalogue->GetAvaiableAd("interstitial", true);
    (void)catalogue->GetAvailableInstallAds();
    BB_FUZZ_CHECK(downloader->QueuedCount() <= SelfAdJson::kMaxIcons + SelfAdJson::kMaxApps * SelfAdJson::kMaxPicturesPerApp,
                  "%zu downloads queued", downloader->QueuedCount());

    EndRun();
    return 0;
}
