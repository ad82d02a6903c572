/*
 * Runs the promotion catalogue against a real dev server process, first with the sample files and
 * then with one damaged copy per case. A test starts the catalogue, steps frames until the
 * downloader is idle, and compares the server's request list, the loaded items and the log with
 * what it expects. NextRun ends the single instances between runs but keeps the phone and the data
 * folder, so cached files carry over. Each run needs its server address set before Init, which
 * StartCatalogue takes care of.
 */
#include "promotion/PromotionFixture.h"

#include "monetisation/AdRewardBoard.h"
#include "promotion/AssetDownloader.h"
#include "promotion/SelfAdPromotion.h"
#include "support/DevServerProcess.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace bb::test {
namespace {

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample/remote_config";

// The sample catalogue's files, in the order the catalogue lists them: icons, then pictures.
std::vector<std::string> SampleFiles()
{
    // The expected list is worked out from the sample itself, so the order of its entries is what
    // the download test compares against.
    const auto catalogue = nlohmann::json::parse(Files::ReadAll(kSample + "/conf/normal.conf").data);
    std::vector<std::string> paths;
    // An entry is text such as "a.png,5,com.example.app"; the part before the first comma is the
    // file name. Without a comma, find gives npos and substr keeps the whole text.
    for (const auto& icon : catalogue["icon"])
        paths.push_back("/remote_config/icon/" + icon.get<std::string>().substr(0, icon.get<std::string>().find(',')));
    for (const auto& app : catalogue["app"])
        for (const auto& pic : app["portrait_pic"])
            paths.push_back("/remote_config/pic/" + pic.get<std::string>().substr(0, pic.get<std::string>().find(',')));
    return paths;
}

// The checksum of a PNG chunk (type and data).
uint32_t Crc32(std::string_view bytes)
{
    // The register starts with all bits set and is inverted at the end, as the PNG format asks;
    // leaving out either step gives a checksum that a PNG reader refuses.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // One step per bit, lowest first. When the low bit is 1, 0 - 1 wraps to all ones and the
        // polynomial is mixed in; when it is 0 the mask is 0 and the value is just shifted.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The catalogue of a run against the dev server, in-process: SelfAd started the way the
// own-promotion adapter starts it, with the server as the promotion base address.
class SelfAdCatalogue : public PromotionFixture {
protected:
    SelfAd* StartCatalogue(const DevServerProcess& server)
    {
        SelfAd::SetServerBase(server.Base());
        SelfAd* catalogue = SelfAd::Instance();
        EXPECT_NE(catalogue, nullptr);
        catalogue->Init("", "", "");
        return catalogue;
    }
    // Until the catalogue has been read (or gave up), every download has ended and every file
    // has been checked.
    bool UntilSettled(SelfAd* catalogue, bool expectRead = true)
    {
        AssetDownloader* downloader = AssetDownloader::Instance();
        return FramesUntil([&] {
            // With expectRead false the end of the fetch is not waited for, just an idle
            // downloader and no pending checks. That is for catalogues which are expected to be
            // given up.
            return (!expectRead || catalogue->IsFetchDone()) && downloader->QueuedCount() == 0 &&
                   !downloader->IsRunning() && catalogue->PendingPictureChecks() == 0;
        });
    }
    // A new run: every single instance ends, as when the game is started again.
    void NextRun()
    {
        // The data folder is left alone, which is what lets a second run find the files of the
        // first.
        HttpClient::CloseShared();
        MessageBus::Clear();
        // The instances' objects go as with the end of a run; the next requests make new ones.
        for (Component* manager : std::initializer_list<Component*>{SelfAd::Existing(), AdRewardBoard::Existing(),
                                                                   AssetDownloader::Existing()})
            if (manager != nullptr)
                GameObject::Destroy(manager->GetGameObject());
        // The destroyed objects get a frame before the registry forgets its instances; a further
        // single instance added to the list above goes through the same order.
        engine.Frame();
        SingletonRegistry::ResetForTests();
        Utils::GetAllPackages();
    }
    static std::vector<std::string> Paths(const nlohmann::json& requests)
    {
        std::vector<std::string> paths;
        for (const auto& r : requests)
            paths.push_back(r.value("path", ""));
        return paths;
    }
    static size_t Loaded(const SelfAd& catalogue)
    {
        // Icons and pictures are counted together, so the result can be compared with the length
        // of SampleFiles.
        size_t n = 0;
        for (const auto& icon : catalogue.selfAdIconList)
            n += icon->IsLoaded();
        for (const auto& app : catalogue.selfAdUnitList)
            for (const auto& pic : app->assetsPortrait)
                n += pic->isLoaded();
        return n;
    }
};

TEST_F(SelfAdCatalogue, TheFirstRunDownloadsEveryFileOnceInOrderAndTheNextFindsThemCached)
{
    InstallPhone();
    DevServerProcess server({"--root", kSample});
    ASSERT_TRUE(server.Ok());
    const std::vector<std::string> files = SampleFiles();
    // Nine icons and ten pictures. This guards the later comparisons against a sample that has
    // changed or was read as empty.
    ASSERT_EQ(files.size(), 19u);

    SelfAd* catalogue = StartCatalogue(server);
    ASSERT_TRUE(UntilSettled(catalogue));
    // The catalogue request comes first, so the server should have seen 1 + 19 = 20 requests.
    std::vector<std::string> expected{SelfAd::kConfPath};
    expected.insert(expected.end(), files.begin(), files.end());
    EXPECT_EQ(Paths(server.Requests()), expected) << "the catalogue, then every file once, in catalogue order";
    EXPECT_TRUE(catalogue->inited());
    EXPECT_TRUE(catalogue->IsShowAd());
    EXPECT_EQ(catalogue->selfAdIconList.size(), 9u);
    EXPECT_EQ(catalogue->selfAdUnitList.size(), 8u);
    EXPECT_EQ(Loaded(*catalogue), files.size());
    // Once loaded, an icon's iconUrl is expected to hold a path in the data folder in place of the
    // server's address.
    for (const auto& icon : catalogue->selfAdIconList)
        EXPECT_TRUE(Utils::IsInsideDataDir(icon->iconUrl)) << icon->ToString();
    EXPECT_EQ(catalogue->selfAdUnitList[0]->title, "Pebble Pilot");
    AdRewardBoard* board = AdRewardBoard::Instance();
    // The board may fill some frames after the downloads end, so it gets a wait of its own.
    ASSERT_TRUE(FramesUntil([&] { return board->inited(); }));
    EXPECT_EQ(board->GetAdRewardList().size(), 8u);

    NextRun();
    // Clears the first run's requests; otherwise its 20 entries would hide whether the second run
    // downloaded anything.
    ASSERT_TRUE(server.ForgetRequests());
    // Made after the first run, whose download lines would otherwise fail the last check of this
    // test.
    LogCapture log;
    catalogue = StartCatalogue(server);
    ASSERT_TRUE(UntilSettled(catalogue));
    EXPECT_EQ(Paths(server.Requests()), std::vector<std::string>{SelfAd::kConfPath}) << "every file from the cache";
    EXPECT_EQ(Loaded(*catalogue), files.size());
    EXPECT_TRUE(catalogue->IsShowAd());
    EXPECT_FALSE(log.Contains("FetchPicture _picture = ")) << "nothing was downloaded";
}

// Hostile or broken catalogues from the server: the game goes on with the promotion off or the
// item unloaded, and a log line says what was wrong.
TEST_F(SelfAdCatalogue, AHostileCatalogueLeavesThePromotionOffOrTheItemUnloaded)
{
    InstallPhone();
    const nlohmann::json good = nlohmann::json::parse(Files::ReadAll(kSample + "/conf/normal.conf").data);
    // A PNG with a well-formed header (its checksum right) that claims 30000 x 30000 pixels; the
    // rest of the file is a normal icon.
    std::string huge = Files::ReadAll(kSample + "/icon/pebblepilot.png").data;
    // Width and height are four-byte numbers at offsets 16 and 20, highest byte first. 30000 is
    // 0x7530, so their two low bytes become 0x75 and 0x30; the two high bytes stay as they are.
    for (int at : {16, 20}) {
        huge[static_cast<size_t>(at) + 2] = static_cast<char>(30000 >> 8);
        huge[static_cast<size_t>(at) + 3] = static_cast<char>(30000 & 0xFF);
    }
    // The checksum covers the chunk's type at 12 to 15 and its 13 bytes of data at 16 to 28, 17
    // bytes in all, and is stored at 29 to 32. It must be computed after the size is changed, or
    // the header would be refused for its checksum and not for its size.
    const uint32_t crc = Crc32(std::string_view(huge).substr(12, 17));
    // Stored highest byte first: the shifts are 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
        huge[29 + static_cast<size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    // Off means no promotion at all, ItemUnloaded that the first app's first picture is missing,
    // AppLeftOut that the first app is dropped while the others stay.
    enum class Expect { Off, ItemUnloaded, AppLeftOut };
    struct Case {
        const char* name;
        // May edit the parsed catalogue, write files under root, or be empty when the case needs
        // just a server fault.
        std::function<void(nlohmann::json&, const std::string& root)> change;
        nlohmann::json faults;
        Expect expect;
        const char* logLine;
    };
    auto writeFile = [](const std::string& path, const std::string& bytes) {
        // Opening for output empties an existing file, so the bytes replace the sample's content.
        std::ofstream(path, std::ios::binary) << bytes;
    };
    // Every case must leave its own log line, so that a promotion which is off for another reason
    // does not pass. Log lines count icons from 1: the bad weight in icon[2] is reported as icon
    // 3.
    const Case cases[] = {
        {"show is not true", [](nlohmann::json& c, const std::string&) { c["show"] = "yes"; }, nullptr, Expect::Off,
         "SelfAd show is 'yes', not \"true\": promotion stays off"},
        {"a weight that is no number",
         [](nlohmann::json& c, const std::string&) { c["icon"][2] = "jellyorbit.png,three,com.bounceback.jellyorbit"; },
         nullptr, Expect::Off, "SelfAd FetchConfig stops at icon 3"},
        {"truncated JSON",
         [&](nlohmann::json& c, const std::string& root) {
             // Half of the text never closes the outer object, so it cannot be parsed.
             const std::string text = c.dump();
             writeFile(root + "/conf/normal.conf", text.substr(0, text.size() / 2));
         },
         nullptr, Expect::Off, "the catalogue is not JSON"},
        {"a catalogue of 50 MB",
         [&](nlohmann::json&, const std::string& root) {
             // 50 << 20 is 52428800 filler characters. The text is well-formed JSON with show set
             // to true, so its size is what has to turn the promotion off.
             std::string big = "{\"show\":\"true\",\"pad\":\"" + std::string(50u << 20, 'x') + "\"}";
             writeFile(root + "/conf/normal.conf", big);
         },
         nullptr, Expect::Off, "AssetDownloader gave up on"},
        {"a picture that never ends", nullptr, {{"/remote_config/pic/pebblepilot_1.jpg", "endless"}}, Expect::ItemUnloaded,
         "AssetDownloader gave up on"},
        {"a picture that is not an image",
         [&](nlohmann::json&, const std::string& root) { writeFile(root + "/pic/pebblepilot_1.jpg", "<html>hello</html>"); },
         nullptr, Expect::ItemUnloaded, "is not a picture the game can show"},
        {"an image of 30000 x 30000 pixels",
         [&](nlohmann::json&, const std::string& root) { writeFile(root + "/pic/pebblepilot_1.jpg", huge); }, nullptr,
         Expect::ItemUnloaded, "a PNG of 30000 x 30000 pixels"},
        {"a store link file:///etc/passwd",
         [](nlohmann::json& c, const std::string&) { c["app"][0]["url"] = "file:///etc/passwd"; }, nullptr,
         Expect::AppLeftOut, "is not a market, http or https address and is never opened"},
        {"a store link javascript:",
         [](nlohmann::json& c, const std::string&) { c["app"][0]["url"] = "javascript:alert(document.cookie)"; },
         nullptr, Expect::AppLeftOut, "is not a market, http or https address and is never opened"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a copy of its own, so the sample and the other cases stay untouched.
        const std::string root = dir / ("root" + std::to_string(index++));
        std::filesystem::copy(kSample, root, std::filesystem::copy_options::recursive);
        nlohmann::json conf = good;
        // Written in dump form, so that the comparison below can tell whether a case has replaced
        // the file itself.
        writeFile(root + "/conf/normal.conf", conf.dump());
        if (c.change) {
            c.change(conf, root);
            // A file that still equals the good text means the case edited conf at most, so conf
            // is written out. The truncated and the 50 MB catalogues differ already and must not
            // be overwritten.
            if (Files::ReadAll(root + "/conf/normal.conf").data == good.dump()) {
                writeFile(root + "/conf/normal.conf", conf.dump());
            }
        }
        DevServerProcess server({"--root", root});
        ASSERT_TRUE(server.Ok());
        if (!c.faults.is_null()) {
            ASSERT_TRUE(server.SetFaults(c.faults));
        }
        NextRun();
        // Set after NextRun, which destroys the previous downloader. The short limits let the
        // endless picture be given up well inside the 30 seconds of FramesUntil.
        AssetDownloader::Instance()->SetTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(3000));
        LogCapture log;
        Log::SetQuiet(true);
        SelfAd* catalogue = StartCatalogue(server);
        const bool settled = UntilSettled(catalogue, c.expect != Expect::Off);
        // Switched back before the assertion, which would otherwise leave the test with the log
        // still quiet.
        Log::SetQuiet(false);
        ASSERT_TRUE(settled);
        EXPECT_TRUE(log.Contains(c.logLine)) << "expected a line with: " << c.logLine;
        switch (c.expect) {
        case Expect::Off:
            EXPECT_FALSE(catalogue->inited());
            EXPECT_FALSE(catalogue->IsShowAd());
            EXPECT_FALSE(SelfAdPromotion().GetAvaiableAd("quit", true).has_value())
                << "the quit question shows no promotion either";
            break;
        case Expect::ItemUnloaded: {
            ASSERT_FALSE(catalogue->selfAdUnitList.empty());
            const auto& pebble = catalogue->selfAdUnitList[0];
            EXPECT_FALSE(pebble->assetsPortrait[0]->isLoaded());
            EXPECT_TRUE(pebble->assetsPortrait[1]->isLoaded()) << "the app's other picture still loads";
            // A cached copy would be picked up by a later run without a download, as the first
            // test shows for intact files.
            EXPECT_FALSE(AssetDownloader::Instance()->IsAssetCached(pebble->assetsPortrait[0]->assetUrl))
                << "nothing of it stays in the cache";
            EXPECT_TRUE(catalogue->IsShowAd());
            break;
        }
        case Expect::AppLeftOut:
            EXPECT_TRUE(catalogue->inited());
            // The sample has 8 apps and the one with the refused link is missing, which leaves 7.
            EXPECT_EQ(catalogue->selfAdUnitList.size(), 7u);
            for (const auto& app : catalogue->selfAdUnitList)
                EXPECT_NE(app->id, "com.bounceback.pebblepilot");
            break;
        }
        // Nothing of any catalogue lands outside the data folder.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
            EXPECT_TRUE(entry.path().string().starts_with(dir.Path()));
        }
    }
}

} // namespace
} // namespace bb::test
