// Every download of the game against every way a server can fail it: the online parameters, the
// check request, the promotion catalogue, a promotion icon and a promotion picture, each through
// its own real code (the online-configuration agent, the ad manager's gate, the catalogue and
// its file entries on the downloader) against the real dev server, whose fault table is set row
// by row. Each row is one run of the game on a fresh data folder (or on the folder of a good
// earlier run, for the rows marked "cached"), and says what the run ends with and how many
// requests the server saw.
//
// What every row also holds:
// - nothing broken is stored, and a good file from an earlier run is never replaced by a broken
//   answer;
// - the downloader's queue goes on (the next item behind the faulted one still arrives);
// - every attempt ends at a time or size limit, never waits for the server for ever;
// - the frames go on while the server holds a request (the HTTP work never blocks a frame).
// The time limits are the downloader's and the agent's own settings, shortened here to one
// second so that the whole matrix runs in seconds.

#include "promotion/AssetDownloader.h"
#include "promotion/PromotionFixture.h"

#include "monetisation/AdSdk.h"
#include "device/DesktopAgentJournal.h"
#include "device/DesktopOnlineConfigAgent.h"

#include "engine/TestCaseName.h"
#include "engine/core/Log.h"
#include "support/DevServerProcess.h"
#include "support/JsonLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample/remote_config";

// The time limits of an attempt in this matrix: a stalled or dripping server is given up on
// after kAttemptLimit. Every other row's server answers at once, and its attempts get a limit a
// busy machine (a sanitizer build, every core testing) cannot reach, so that a slow start is not
// taken for a fault.
constexpr std::chrono::milliseconds kAttemptLimit = 1000ms;
constexpr std::chrono::milliseconds kAnswerLimit = 10000ms;

// The faults, as the dev server takes them. "drip:1000" is one byte a second.
struct Fault {
    const char* name;
    const char* spec;
};
const Fault kStatus500{"status 500", "status:500"};
const Fault kStatus404{"status 404", "status:404"};
// A 304 as servers send it (validators, the 200's Content-Length, no body), and a bare one.
const Fault kNotModified{"304", "not_modified"};
const Fault kBare304{"304 bare", "status:304"};
const Fault kStall{"stall", "stall"};
const Fault kReset{"reset mid-body", "reset"};
const Fault kGarbage{"garbage", "garbage"};
const Fault kRedirectLoop{"redirect loop", "redirect_loop"};
const Fault kEndless{"endless body", "endless"};
const Fault kDrip{"drip 1 B/s", "drip:1000"};
const Fault kWrongType{"wrong type", "wrong_type"};
const Fault kEmpty{"empty 200", "empty"};

std::chrono::milliseconds AttemptLimitFor(const Fault& fault)
{
    const std::string spec = fault.spec;
    return spec == kStall.spec || spec == kDrip.spec ? kAttemptLimit : kAnswerLimit;
}

enum class Cache { Cold, Warm }; // Warm: the data folder of a good earlier run

// One row: the fault, whether a good earlier run left its files, what the run ends with, how
// many attempts the game made and how many requests the server saw.
struct Row {
    Fault fault;
    Cache cache;
    std::string outcome;
    int attempts;
    int requests;
};

// What the frames did during one row.
struct FrameStats {
    int frames = 0;
    int framesInFlight = 0; // frames that began with a request in flight
    double longestMs = 0;
};

struct Observed {
    std::string outcome;
    int attempts = 0;
    int requests = 0;
    FrameStats stats;
};

std::string CacheName(Cache cache) { return cache == Cache::Warm ? "cached" : "-"; }

// The table as the tests assert it, and what each row's frames did (printed for the record).
void PrintTable(const std::string& download, const std::vector<Row>& rows, const std::vector<Observed>& seen)
{
    std::printf("\n%s\n| fault | earlier run | outcome | attempts | server requests | frames (in flight) | longest frame ms |\n"
                "|---|---|---|---|---|---|---|\n",
                download.c_str());
    for (size_t i = 0; i < rows.size() && i < seen.size(); ++i)
        std::printf("| %s | %s | %s | %d | %d | %d (%d) | %.1f |\n", rows[i].fault.name, CacheName(rows[i].cache).c_str(),
                    seen[i].outcome.c_str(), seen[i].attempts, seen[i].requests, seen[i].stats.frames,
                    seen[i].stats.framesInFlight, seen[i].stats.longestMs);
    std::fflush(stdout);
}

std::string ReadText(const std::string& path) { return Files::ReadAll(path).data; }

// Files a killed or broken write could leave beside a kept name.
std::vector<std::string> Temporaries(const std::string& dir)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

class DownloadFaultMatrix : public ::testing::Test {
protected:
    static constexpr const char* kPackageId = "com.bounceback.game";
    // The small catalogue of the icon and picture tables: two icons, one app with two pictures.
    static constexpr const char* kIconA = "/remote_config/icon/ia.png";
    static constexpr const char* kIconB = "/remote_config/icon/ib.png";
    static constexpr const char* kPicA = "/remote_config/pic/pa.jpg";
    static constexpr const char* kPicB = "/remote_config/pic/pb.jpg";

    DownloadFaultMatrix()
    {
        mOldDataDir = Files::DataDir();
        fs::create_directories(root.Path() + "/conf");
        fs::create_directories(root.Path() + "/icon");
        fs::create_directories(root.Path() + "/pic");
        fs::copy_file(kSample + "/icon/cactusbloom.png", root.Path() + "/icon/ia.png");
        fs::copy_file(kSample + "/icon/cometchef.png", root.Path() + "/icon/ib.png");
        fs::copy_file(kSample + "/pic/cactusbloom_1.jpg", root.Path() + "/pic/pa.jpg");
        fs::copy_file(kSample + "/pic/cometchef_1.jpg", root.Path() + "/pic/pb.jpg");
        const nlohmann::json catalogue{
            {"show", "true"},
            {"icon", {"ia.png,1,com.bounceback.cactusbloom", "ib.png,1"}},
            {"app",
             {{{"portrait_pic", {"pa.jpg,1", "pb.jpg,1"}},
               {"url", "market://details?id=com.bounceback.cactusbloom"},
               {"priority", 1},
               {"id", "com.bounceback.cactusbloom"},
               {"title", "Cactus Bloom"},
               {"desc", "A desert garden."},
               {"reward", 100}}}}};
        std::ofstream(root.Path() + "/conf/normal.conf") << catalogue.dump(1);
    }
    ~DownloadFaultMatrix() override
    {
        EndRun();
        Files::SetDataDir(mOldDataDir);
    }

    // One run of the game: its data folder, a fresh engine, no single instance left over.
    void BeginRun(const std::string& dataDir)
    {
        EndRun();
        Files::SetDataDir(dataDir);
        Utils::ResetForTests();
        SingletonRegistry::ResetForTests();
        engine.emplace();
    }
    void EndRun()
    {
        if (!engine)
            return;
        HttpClient::CloseShared();
        DeviceBridge::Uninstall();
        MessageBus::Clear();
        SingletonRegistry::ResetForTests();
        Utils::ResetForTests();
        SelfAd::SetServerBase("");
        engine.reset();
    }

    // Steps frames, a millisecond of wall time apart for the network, until `done`.
    bool StepUntil(const std::function<bool()>& done, FrameStats& stats, std::chrono::seconds limit = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            const bool inFlight = HttpClient::Shared().PendingCount() > 0;
            const auto start = std::chrono::steady_clock::now();
            engine->Frame();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            stats.longestMs = std::max(stats.longestMs, ms);
            ++stats.frames;
            stats.framesInFlight += inFlight ? 1 : 0;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The requests the server saw for `path`. A request is logged once its connection has ended
    // (a stalled one when the client hung up), so the count is read once it has reached
    // `expected`, or after a few seconds, and once more a little later to catch any beyond it.
    static int ServerRequests(const DevServerProcess& server, const std::string& path, int expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (server.CountRequests(path) < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);
        return server.CountRequests(path);
    }

    // Every download has ended (or given up) and every file has been checked.
    bool Settled(const SelfAd& catalogue) const { return IsIdle() && catalogue.PendingPictureChecks() == 0; }

    bool IsIdle() const
    {
        const AssetDownloader* downloader = AssetDownloader::Existing();
        return downloader == nullptr || (downloader->QueuedCount() == 0 && !downloader->IsRunning());
    }

    // After a row: the downloader takes the next item and delivers it (its queue is not stuck
    // behind the faulted one).
    void ExpectTheQueueGoesOn(const DevServerProcess& server)
    {
        AssetDownloader* downloader = AssetDownloader::Instance();
        ASSERT_NE(downloader, nullptr);
        std::string got;
        const std::string url = server.Url("/remote_config/icon/ib.png?next");
        downloader->DownloadFile(url, 0, 0, [&](const std::string& path) { got = path; });
        FrameStats ignored;
        ASSERT_TRUE(StepUntil([&] { return !got.empty() || IsIdle(); }, ignored));
        EXPECT_EQ(got, AssetDownloader::CacheFilePath(url)) << "the next download did not arrive";
        EXPECT_EQ(ReadText(got), ReadText(root.Path() + "/icon/ib.png"));
    }

    // A row's outcome and counts as its table says. Stalled and dripping rows also: the server
    // held every attempt for a whole time limit, and the frames went on meanwhile. A frame that waited for the network would make about one frame
    // per attempt; a free one makes hundreds in a second. `answered`: the outcome of a row whose
    // answer came whole (a one-byte answer is whole after its first drip).
    static void ExpectRow(const Row& row, const Observed& seen, const std::string& answered)
    {
        EXPECT_EQ(seen.outcome, row.outcome);
        EXPECT_EQ(seen.attempts, row.attempts);
        EXPECT_EQ(seen.requests, row.requests);
        const std::string spec = row.fault.spec;
        const bool held = (spec == kStall.spec || spec == kDrip.spec) && row.attempts > 0 && row.outcome != answered;
        if (held) {
            EXPECT_GE(seen.stats.framesInFlight, 20 * seen.attempts) << "frames waited for the network";
        }
    }

    void Report(const std::string& download, const std::vector<Row>& rows, const std::vector<Observed>& seen)
    {
        PrintTable(download, rows, seen);
        double longest = 0;
        for (const Observed& o : seen)
            longest = std::max(longest, o.stats.longestMs);
        RecordProperty("longest_frame_ms", std::to_string(longest));
    }

    ScratchDir root;
    std::optional<Engine> engine;

private:
    std::string mOldDataDir;
};

// ---------------------------------------------------------------------------------------------
// The online parameters: the emulated agent fetches them once a run (as the phone's agent does;
// the game then polls for "ad_provider" once a second). A failed fetch serves the set kept from
// the last good one, or no parameters at all.

TEST_F(DownloadFaultMatrix, OnlineParameters)
{
    const std::string kNone = "no parameters";
    const std::string kKept = "no fresh set; the kept one served";
    const std::string kFresh = "the fresh set";
    std::vector<Row> rows;
    for (const Fault& f : {kStatus500, kStatus404, kNotModified, kBare304, kStall, kReset, kGarbage, kRedirectLoop, kEndless, kDrip,
                           kEmpty}) {
        const int requests = std::string(f.spec) == kRedirectLoop.spec ? 6 : 1;
        rows.push_back({f, Cache::Cold, kNone, 1, requests});
        rows.push_back({f, Cache::Warm, kKept, 1, requests});
    }
    rows.push_back({kWrongType, Cache::Cold, kFresh, 1, 1});
    rows.push_back({kWrongType, Cache::Warm, kFresh, 1, 1});

    DevServerProcess server({"--root", root.Path()});
    ASSERT_TRUE(server.Ok());
    const nlohmann::json earlier{{"ad_provider", "own=1"}, {"round", "earlier"}};
    const nlohmann::json fresh{{"ad_provider", "own=1"}, {"round", "fresh"}};
    DesktopActivity activity{kPackageId, "BounceBack", {}};
    DesktopOnlineConfigAgent::Options quick;

    std::vector<Observed> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.fault.name << " " << CacheName(row.cache));
        ScratchDir data;
        const std::chrono::milliseconds limit = AttemptLimitFor(row.fault);
        quick.connectTimeout = quick.timeout = limit;
        const std::string kept = data / DesktopOnlineConfigAgent::kCacheFileName;
        auto makeAgent = [&] {
            return std::make_unique<DesktopOnlineConfigAgent>(
                server.Url("/params"), kept, std::make_shared<DesktopAgentJournal>(data / "analytics.jsonl"), quick);
        };
        if (row.cache == Cache::Warm) {
            BeginRun(data.Path());
            ASSERT_TRUE(server.ClearFaults());
            ASSERT_TRUE(server.SetParams(earlier.dump()));
            auto agent = makeAgent();
            agent->UpdateOnlineConfig(activity);
            FrameStats ignored;
            ASSERT_TRUE(StepUntil([&] { return !agent->IsFetching(); }, ignored));
            ASSERT_EQ(agent->GetConfigParams(activity, "round"), "earlier");
        }
        const std::string keptBefore = Files::Exists(kept) ? ReadText(kept) : std::string();

        BeginRun(data.Path());
        ASSERT_TRUE(server.SetParams(fresh.dump()));
        ASSERT_TRUE(server.SetFaults({{"/params", row.fault.spec}}));
        ASSERT_TRUE(server.ForgetRequests());
        Observed o;
        auto agent = makeAgent();
        agent->UpdateOnlineConfig(activity);
        ASSERT_TRUE(StepUntil([&] { return !agent->IsFetching(); }, o.stats));
        const std::string round = agent->GetConfigParams(activity, "round");
        o.outcome = round == "fresh" ? kFresh : round == "earlier" ? kKept : round.empty() ? kNone : "round " + round;
        int fetches = 0;
        for (const auto& line : JsonLines(data / "analytics.jsonl"))
            fetches += line.value("call", "") == "fetched" || line.value("call", "") == "fetchFailed" ? 1 : 0;
        o.attempts = fetches - (row.cache == Cache::Warm ? 1 : 0);
        o.requests = ServerRequests(server, "/params", row.requests);
        ExpectRow(row, o, kFresh);

        // What is kept for the next run: the fresh set when it came, else exactly what was there.
        if (o.outcome == kFresh) {
            ASSERT_TRUE(Files::Exists(kept));
            EXPECT_NE(ReadText(kept).find("\"fresh\""), std::string::npos);
        } else if (row.cache == Cache::Warm) {
            EXPECT_EQ(ReadText(kept), keptBefore) << "a broken answer replaced the kept set";
        } else {
            EXPECT_FALSE(Files::Exists(kept)) << "a broken answer was kept";
        }
        agent.reset();
        EXPECT_TRUE(Temporaries(data.Path()).empty());
        seen.push_back(o);
        EndRun();
    }
    Report("online parameters (/params)", rows, seen);
}

// ---------------------------------------------------------------------------------------------
// The check request of the ad manager's gate: text, no delay, three retries. Only an answer of
// 0 starts the ad networks; any other answer sends its "GetCheckUrl" event and starts none; a
// request that fails every attempt gives no answer at all (no event, no ads).

TEST_F(DownloadFaultMatrix, CheckRequest)
{
    const std::string kAds = "answer 0: ad networks started";
    const std::string kNoAnswer = "no answer: no event, no ads";
    const std::string kEmptyAnswer = "no ads; GetCheckUrl -1 (empty answer)";
    std::vector<Row> rows{
        {kStatus500, Cache::Cold, kNoAnswer, 4, 4},
        {kStatus404, Cache::Cold, kNoAnswer, 4, 4},
        {kNotModified, Cache::Cold, kEmptyAnswer, 1, 1},
        {kNotModified, Cache::Warm, kEmptyAnswer, 1, 1},
        {kBare304, Cache::Cold, kEmptyAnswer, 1, 1},
        {kStall, Cache::Cold, kNoAnswer, 4, 4},
        {kReset, Cache::Cold, kNoAnswer, 4, 4},
        {kGarbage, Cache::Cold, kNoAnswer, 4, 4},
        {kRedirectLoop, Cache::Cold, kNoAnswer, 4, 24},
        {kEndless, Cache::Cold, kNoAnswer, 4, 4},
        // The answer is one byte: it is whole after the first drip.
        {kDrip, Cache::Cold, kAds, 1, 1},
        {kWrongType, Cache::Cold, kAds, 1, 1},
        {kEmpty, Cache::Cold, kEmptyAnswer, 1, 1},
    };

    DevServerProcess server({"--root", root.Path(), "--check-answer", "0"});
    ASSERT_TRUE(server.Ok());
    std::vector<Observed> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.fault.name << " " << CacheName(row.cache));
        ScratchDir data;
        const std::chrono::milliseconds limit = AttemptLimitFor(row.fault);
        const std::string params = data / "params.json";
        ASSERT_TRUE(Files::WriteAtomic(params, nlohmann::json{{"ad_provider", "admob=1"},
                                                              {"ip_filter", "exe=1;check=" + server.Url("/check")}}
                                                   .dump()));
        ASSERT_TRUE(server.ClearFaults());
        auto run = [&](FrameStats& stats) -> AdSdk* {
            BeginRun(data.Path());
            DesktopDevice::Install({kPackageId, "BounceBack", {}, params});
            AssetDownloader* downloader = AssetDownloader::Instance();
            downloader->SetTimeouts(limit, limit);
            AdSdk* sdk = AdSdk::Instance();
            sdk->Init(GameObject::Create("Canvas"));
            EXPECT_TRUE(StepUntil([&] { return sdk->IsCheckRequested() && IsIdle(); }, stats));
            // InitAds, when started, names its one network within a tenth of a second.
            for (int i = 0; i < 30; ++i)
                engine->Frame();
            return sdk;
        };
        if (row.cache == Cache::Warm) {
            FrameStats ignored;
            ASSERT_TRUE(run(ignored)->IsInitAdsStarted());
            EndRun();
        }

        ASSERT_TRUE(server.SetFaults({{"/check", row.fault.spec}}));
        ASSERT_TRUE(server.ForgetRequests());
        LogCapture log;
        Observed o;
        AdSdk* sdk = run(o.stats);
        std::vector<std::string> events;
        for (const auto& line : JsonLines(data / "analytics.jsonl"))
            if (line.value("call", "") == "onEvent" && line.value("key", "") == "GetCheckUrl")
                events.push_back(line.value("value", "?"));
        if (row.cache == Cache::Warm && !events.empty())
            events.erase(events.begin()); // the earlier run's
        if (sdk->IsInitAdsStarted())
            o.outcome = events == std::vector<std::string>{"0"} ? kAds : "ads started, events wrong";
        else if (events.empty())
            o.outcome = kNoAnswer;
        else if (events == std::vector<std::string>{"-1"})
            o.outcome = kEmptyAnswer;
        else
            o.outcome = "no ads; GetCheckUrl " + events.front();
        o.attempts = log.Count("AssetDownloader GET");
        o.requests = ServerRequests(server, "/check", row.requests);
        ExpectRow(row, o, kAds);
        // A text answer is never stored.
        for (const auto& entry : fs::directory_iterator(data.Path()))
            EXPECT_NE(entry.path().filename().string().size(), 32u) << "something was cached: " << entry.path();
        EXPECT_TRUE(Temporaries(data.Path()).empty());
        ASSERT_TRUE(server.ClearFaults());
        ExpectTheQueueGoesOn(server);
        seen.push_back(o);
        EndRun();
    }
    Report("check request (/check)", rows, seen);
}

// ---------------------------------------------------------------------------------------------
// The catalogue and its files: SelfAd started the way the own-promotion adapter starts it.

TEST_F(DownloadFaultMatrix, Catalogue)
{
    const std::string kOn = "promotion on, every file loaded";
    const std::string kOff = "promotion off, nothing requested after it";
    std::vector<Row> rows{
        {kStatus500, Cache::Cold, kOff, 4, 4},
        {kStatus404, Cache::Cold, kOff, 4, 4},
        // A 304 is an answer, and an empty one: there is no catalogue to read.
        {kNotModified, Cache::Cold, kOff, 1, 1},
        {kNotModified, Cache::Warm, kOff, 1, 1},
        {kBare304, Cache::Cold, kOff, 1, 1},
        {kStall, Cache::Cold, kOff, 4, 4},
        {kReset, Cache::Cold, kOff, 4, 4},
        {kGarbage, Cache::Cold, kOff, 4, 4},
        {kRedirectLoop, Cache::Cold, kOff, 4, 24},
        {kEndless, Cache::Cold, kOff, 4, 4},
        {kDrip, Cache::Cold, kOff, 4, 4},
        {kWrongType, Cache::Cold, kOn, 1, 1},
        {kEmpty, Cache::Cold, kOff, 1, 1},
    };
    const std::vector<std::string> files{kIconA, kIconB, kPicA, kPicB};

    DevServerProcess server({"--root", root.Path()});
    ASSERT_TRUE(server.Ok());
    std::vector<Observed> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.fault.name << " " << CacheName(row.cache));
        ScratchDir data;
        const std::chrono::milliseconds limit = AttemptLimitFor(row.fault);
        auto run = [&](FrameStats& stats) -> SelfAd* {
            BeginRun(data.Path());
            DesktopDevice::Install({kPackageId, "BounceBack", {}, ""});
            Utils::GetAllPackages();
            AssetDownloader::Instance()->SetTimeouts(limit, limit);
            SelfAd::SetServerBase(server.Base());
            SelfAd* catalogue = SelfAd::Instance();
            catalogue->Init("", "", "");
            EXPECT_TRUE(StepUntil([&] { return Settled(*catalogue); }, stats));
            return catalogue;
        };
        std::vector<std::string> cachedBefore;
        ASSERT_TRUE(server.ClearFaults());
        if (row.cache == Cache::Warm) {
            FrameStats ignored;
            ASSERT_TRUE(run(ignored)->IsShowAd());
            EndRun();
            for (const std::string& file : files)
                cachedBefore.push_back(ReadText(AssetDownloader::CacheFilePath(server.Url(file))));
        }

        ASSERT_TRUE(server.SetFaults({{SelfAd::kConfPath, row.fault.spec}}));
        ASSERT_TRUE(server.ForgetRequests());
        LogCapture log;
        Observed o;
        SelfAd* catalogue = run(o.stats);
        const nlohmann::json requests = server.Requests();
        const bool filesAsked = std::any_of(requests.begin(), requests.end(),
                                            [](const auto& r) { return r.value("path", "") != SelfAd::kConfPath; });
        size_t loaded = 0;
        for (const auto& icon : catalogue->selfAdIconList)
            loaded += icon->IsLoaded();
        for (const auto& app : catalogue->selfAdUnitList)
            for (const auto& pic : app->assetsPortrait)
                loaded += pic->isLoaded();
        if (catalogue->IsShowAd() && loaded == files.size())
            o.outcome = kOn;
        else if (!catalogue->inited() && catalogue->selfAdIconList.empty() && !filesAsked)
            o.outcome = kOff;
        else
            o.outcome = "inited " + std::to_string(catalogue->inited()) + ", " + std::to_string(loaded) + " loaded";
        o.attempts = log.Count("AssetDownloader GET " + server.Url(SelfAd::kConfPath));
        o.requests = ServerRequests(server, SelfAd::kConfPath, row.requests);
        ExpectRow(row, o, kOn);

        EXPECT_FALSE(Files::Exists(AssetDownloader::CacheFilePath(server.Url(SelfAd::kConfPath))))
            << "the catalogue text was stored";
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string cached = AssetDownloader::CacheFilePath(server.Url(files[i]));
            if (row.cache == Cache::Warm) {
                EXPECT_EQ(ReadText(cached), cachedBefore[i]) << files[i] << " changed";
            } else {
                EXPECT_EQ(Files::Exists(cached), o.outcome == kOn) << files[i];
            }
        }
        EXPECT_TRUE(Temporaries(data.Path()).empty());
        ASSERT_TRUE(server.ClearFaults());
        ExpectTheQueueGoesOn(server);
        seen.push_back(o);
        EndRun();
    }
    Report("catalogue (/remote_config/conf/normal.conf)", rows, seen);
}

// An icon or a picture of the catalogue: the first one is faulted, the other icon and picture
// must still load, and the promotion still shows.
class FileRows {
public:
    static std::vector<Row> For(const std::string& notLoaded, const std::string& loaded, const std::string& fromCache)
    {
        return {
            {kStatus500, Cache::Cold, notLoaded, 2, 2},
            {kStatus404, Cache::Cold, notLoaded, 2, 2},
            // A 304 to a request that named no cached copy has nothing to keep.
            {kNotModified, Cache::Cold, notLoaded, 2, 2},
            // A file from an earlier run is used as it is: nothing is asked of the server.
            {kNotModified, Cache::Warm, fromCache, 0, 0},
            {kBare304, Cache::Cold, notLoaded, 2, 2},
            {kStall, Cache::Cold, notLoaded, 2, 2},
            {kReset, Cache::Cold, notLoaded, 2, 2},
            {kGarbage, Cache::Cold, notLoaded, 2, 2},
            {kRedirectLoop, Cache::Cold, notLoaded, 2, 12},
            {kEndless, Cache::Cold, notLoaded, 2, 2},
            {kDrip, Cache::Cold, notLoaded, 2, 2},
            // The bytes are the picture's; the type the server names does not matter.
            {kWrongType, Cache::Cold, loaded, 1, 1},
            {kEmpty, Cache::Cold, notLoaded, 2, 2},
        };
    }
};

class FileMatrix : public DownloadFaultMatrix {
protected:
    // `faulted`: kIconA or kPicA.
    void RunTable(const std::string& title, const std::string& faulted)
    {
        const std::string kNotLoaded = "not loaded; the rest loaded";
        const std::string kLoaded = "loaded";
        const std::string kFromCache = "loaded from the cache";
        const std::vector<Row> rows = FileRows::For(kNotLoaded, kLoaded, kFromCache);
        const std::vector<std::string> files{kIconA, kIconB, kPicA, kPicB};

        DevServerProcess server({"--root", root.Path()});
        ASSERT_TRUE(server.Ok());
        const std::string faultedUrl = server.Url(faulted);
        std::vector<Observed> seen;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.fault.name << " " << CacheName(row.cache));
            ScratchDir data;
            const std::chrono::milliseconds limit = AttemptLimitFor(row.fault);
            auto run = [&](FrameStats& stats) -> SelfAd* {
                BeginRun(data.Path());
                DesktopDevice::Install({kPackageId, "BounceBack", {}, ""});
                Utils::GetAllPackages();
                AssetDownloader::Instance()->SetTimeouts(limit, limit);
                SelfAd::SetServerBase(server.Base());
                SelfAd* catalogue = SelfAd::Instance();
                catalogue->Init("", "", "");
                EXPECT_TRUE(StepUntil(
                    [&] { return catalogue->IsFetchDone() && Settled(*catalogue); }, stats));
                return catalogue;
            };
            ASSERT_TRUE(server.ClearFaults());
            std::string cachedBefore;
            if (row.cache == Cache::Warm) {
                FrameStats ignored;
                ASSERT_TRUE(run(ignored)->IsShowAd());
                EndRun();
                cachedBefore = ReadText(AssetDownloader::CacheFilePath(faultedUrl));
                ASSERT_FALSE(cachedBefore.empty());
            }

            ASSERT_TRUE(server.SetFaults({{faulted, row.fault.spec}}));
            ASSERT_TRUE(server.ForgetRequests());
            LogCapture log;
            Observed o;
            SelfAd* catalogue = run(o.stats);
            ASSERT_EQ(catalogue->selfAdIconList.size(), 2u);
            ASSERT_EQ(catalogue->selfAdUnitList.size(), 1u);
            ASSERT_EQ(catalogue->selfAdUnitList[0]->assetsPortrait.size(), 2u);
            // In catalogue order: ia, ib, pa, pb.
            const std::vector<bool> isLoaded{catalogue->selfAdIconList[0]->IsLoaded(), catalogue->selfAdIconList[1]->IsLoaded(),
                                             catalogue->selfAdUnitList[0]->assetsPortrait[0]->isLoaded(),
                                             catalogue->selfAdUnitList[0]->assetsPortrait[1]->isLoaded()};
            const size_t at = faulted == kIconA ? 0 : 2;
            const bool othersLoaded = std::all_of(isLoaded.begin(), isLoaded.end(), [&, i = size_t{0}](bool b) mutable {
                return i++ == at || b;
            });
            o.requests = ServerRequests(server, faulted, row.requests);
            o.attempts = log.Count("AssetDownloader GET " + faultedUrl);
            if (!othersLoaded)
                o.outcome = "the queue stopped";
            else if (!isLoaded[at])
                o.outcome = kNotLoaded;
            else
                o.outcome = o.attempts == 0 ? kFromCache : kLoaded;
            ExpectRow(row, o, kLoaded);
            EXPECT_TRUE(catalogue->IsShowAd()) << "the promotion goes on with what did load";
            // An endless body comes as fast as the server can send it, and is cut at the file
            // cap. The frames take it a slice at a time, never megabytes in one frame.
            if (std::string(row.fault.spec) == kEndless.spec) {
                const size_t slices = AssetDownloader::kDefaultFileBytes / HttpRequestOptions{}.maxBytesPerPoll;
                EXPECT_GE(static_cast<size_t>(o.stats.framesInFlight), slices * static_cast<size_t>(o.attempts))
                    << "the body came in a few large gulps";
            }

            // Stored: the whole file when it loaded, the earlier run's file untouched, else nothing.
            const std::string cached = AssetDownloader::CacheFilePath(faultedUrl);
            if (row.cache == Cache::Warm) {
                EXPECT_EQ(ReadText(cached), cachedBefore) << "the cached file changed";
            } else if (isLoaded[at]) {
                EXPECT_EQ(ReadText(cached), ReadText(root.Path() + "/" + faulted.substr(std::string("/remote_config/").size())));
            } else {
                EXPECT_FALSE(Files::Exists(cached)) << "a broken answer was stored";
            }
            for (const std::string& file : files) {
                if (file != faulted) {
                    EXPECT_EQ(server.CountRequests(file), row.cache == Cache::Warm ? 0 : 1) << file;
                }
            }
            EXPECT_TRUE(Temporaries(data.Path()).empty());
            seen.push_back(o);
            EndRun();
        }
        Report(title, rows, seen);
    }
};

TEST_F(FileMatrix, Icon) { RunTable("icon (/remote_config/icon/ia.png)", kIconA); }

TEST_F(FileMatrix, Picture) { RunTable("picture (/remote_config/pic/pa.jpg)", kPicA); }

} // namespace
} // namespace bb::test
