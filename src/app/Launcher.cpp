#include "app/Launcher.h"

#include "app/AutoplayBot.h"
#include "app/InputScript.h"
#include "app/Simulator.h"

#include "gameplay/GameComponents.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/GameSummary.h"
#include "promotion/SelfAd.h"
#include "device/DesktopActivity.h"
#include "device/DesktopDevice.h"
#include "device/DeviceBridge.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneHash.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/host/WindowHost.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceReader.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/StopSignal.h"
#include "engine/render/Renderer.h"
#include "engine/render/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace bb {

namespace {

constexpr const char* kPackageId = "com.bounceback.game";
constexpr const char* kDisplayName = "BounceBack";

std::vector<Launcher::SummaryWriter>& SummaryWriters()
{
    static std::vector<Launcher::SummaryWriter> writers;
    return writers;
}

// The stop signals' handlers for the length of a run.
struct StopSignalScope {
    StopSignalScope() { StopSignal::Install(); }
    ~StopSignalScope() { StopSignal::Uninstall(); }
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;
};

bool SceneExists(const std::string& name) { return Files::FileExists(Resources::PathOf("Scenes/" + name + ".json")); }

// The seed of a run: the one asked for; otherwise 0 for a headless run, so that tests and tools
// replay, and a fresh one from the system's entropy for a window, so that every launch plays its
// own promotion and ad picks and its own volleys. The summary reports it, so any run can be
// replayed with --seed.
uint64_t RunSeed(const LaunchOptions& options)
{
    if (options.seed)
        return *options.seed;
    if (options.headless)
        return 0;
    std::random_device entropy;
    return (static_cast<uint64_t>(entropy()) << 32) ^ static_cast<uint64_t>(entropy());
}

void PrintSummary(Engine& engine, uint64_t seed, const FrameTimes* frameTimes)
{
    nlohmann::ordered_json line;
    line["frames"] = Time::FrameCount();
    line["seed"] = seed;
    line["scene"] = engine.GetActiveSceneName();
    line["hash"] = SceneHash::ToHex(SceneHash::Compute(engine.GetScene()));
    if (const AudioSystem* audio = AudioSystem::Find()) {
        // Which output the run's sound went to and what it played (the window plays on the device).
        auto& sound = line["audio"];
        sound["output"] = audio->OutputName();
        sound["plays"] = nlohmann::json::object();
        for (const auto& [clip, count] : audio->PlayCounts())
            sound["plays"][clip] = count;
    }
    nlohmann::json extra = nlohmann::json::object();
    GameSummary(extra);
    for (auto& writer : SummaryWriters())
        writer(extra);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        line[it.key()] = *it;
    if (frameTimes != nullptr) {
        // Wall time, so never part of a summary that must replay exactly. To the microsecond: a
        // headless frame of a small scene takes a few, which hundredths of a millisecond showed as 0.
        auto round = [](double ms) { return std::round(ms * 1000.0) / 1000.0; };
        line["frameTimes"] = {{"frames", frameTimes->Count()},
                              {"meanMs", round(frameTimes->MeanMs())},
                              {"p99Ms", round(frameTimes->PercentileMs(0.99))},
                              {"maxMs", round(frameTimes->MaxMs())},
                              {"over16_7Ms", frameTimes->CountOver(1000.0 / 60.0)}};
    }
    std::cout << line.dump() << std::endl;
}

// --prefs-dump: the store as the next start would find it, read without changing anything
// (no folder or file is created, nothing damaged is set aside). Exit 1 when it cannot be read.
int DumpPreferences(const std::string& dataDir)
{
    const std::string path = Files::JoinInside(dataDir, PreferenceStore::kFileName);
    // The next start never follows a link under the store's names, so neither does the dump.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (Files::IsLink(path + suffix)) {
            Log::Error("Prefs: cannot read {}: {}{} is a symbolic link, which is not followed; nothing was changed", path,
                       path, suffix);
            return 1;
        }
    }
    const PreferenceReader::Result read = PreferenceReader::ReadAll(path);
    if (!read.ok()) {
        Log::Error("Prefs: cannot read {}: {}; nothing was changed", path, read.message);
        return 1;
    }
    std::cout << PreferenceReader::ToJson(read.values) << std::endl;
    return 0;
}

// A second copy on a data folder in use reads and writes no record: headless it says so in
// the log and exits; in a window it also shows why until the player closes it.
int RefuseSecondCopy(const LaunchOptions& options, const DataFolderLock& lock)
{
    Log::Error("Launcher: {}; this copy stops without reading or writing any record (close the other copy, or "
               "give this one its own --data-dir)",
               lock.Message());
    if (options.headless)
        return Launcher::kExitDataFolderInUse;
    Engine engine;
    WindowHost::Options hostOptions;
    auto host = WindowHost::Open(engine, hostOptions);
    if (!host)
        return Launcher::kExitDataFolderInUse;
    for (const ScreenshotRequest& shot : options.screenshots)
        host->GetRenderer().RequestScreenshot(shot.frame, shot.path);
    if (engine.LoadScene("AlreadyRunning")) {
        if (GameObject* folder = engine.GetScene().Find("Canvas/Panel/Folder"))
            if (Text* text = folder->GetComponent<Text>())
                text->SetText(Files::DataDir());
        host->Run(options.frames);
    }
    return Launcher::kExitDataFolderInUse;
}

} // namespace

void Launcher::AddSummaryWriter(SummaryWriter writer) { SummaryWriters().push_back(std::move(writer)); }

std::string Launcher::DefaultScene()
{
    // A run starts on the loading screen, which brings up the main scene and its home screen.
    for (const char* name : {"LoadingScene", "MainScene", "Demo"})
        if (SceneExists(name))
            return name;
    return "Demo";
}

int Launcher::Main(int argc, char** argv)
{
    // `bounceback simulate ...`: the balance simulator (it plays its games in worker processes).
    if (argc > 1 && std::string_view(argv[1]) == "simulate")
        return Simulator::Main(argc - 1, argv + 1);
    int exitCode = 0;
    auto options = ParseLaunchOptions(argc, argv, exitCode);
    if (!options)
        return exitCode;
    return Run(*options);
}

int Launcher::Run(const LaunchOptions& options)
{
    Log::SetPrintLevel(options.logLevel == "error" ? LogLevel::Error
                       : options.logLevel == "warn" ? LogLevel::Warn
                                                    : LogLevel::Info);
    Files::SetDataDir(options.dataDir.empty() ? Files::DefaultDataDir() : options.dataDir);
    if (options.prefsDump)
        return DumpPreferences(Files::DataDir());
    if (auto made = Files::CreateDirectories(Files::DataDir()); !made.ok) {
        Log::Error("Launcher: cannot create the data folder {}: {}", Files::DataDir(), made.message);
        return 1;
    }
    // One copy of the game per data folder, held until the run ends.
    const DataFolderLock folderLock(Files::DataDir());
    if (folderLock.IsInUse())
        return RefuseSecondCopy(options, folderLock);
    if (!folderLock.IsHeld())
        Log::Warn("Launcher: {}; playing without the guard against a second copy", folderLock.Message());

    const uint64_t seed = RunSeed(options);
    Random::Seed(seed);
    Log::Info("Launcher: seed {}", seed);
    // Where the promotion catalogue and its files are when the online parameters name no address.
    SelfAd::SetServerBase(options.promoBase);
    GameRunStats::Reset(); // the summary counts this run's games only
    DesktopActivity* activity = nullptr;
    if (options.device == "emulated") {
        activity = DesktopDevice::Install(
            {kPackageId, kDisplayName, options.installedPackages, options.onlineParams, options.testAds, seed,
             options.shareError});
    } else {
        DeviceBridge::Uninstall();
    }

    // From here a stop signal ends the run through the same exit as its last frame.
    const StopSignalScope stopSignals;
    int result = 0;
    {
        Engine engine;
        RegisterGameComponents();
        WindowHost::Options hostOptions;
        hostOptions.mode = options.headless ? WindowHost::Mode::Headless : WindowHost::Mode::Window;
        hostOptions.realTime = options.realTime;
        auto host = WindowHost::Open(engine, hostOptions);
        if (!host)
            return 1; // the host said why (no display: use --headless)
        if (activity) {
            // The emulated store names promoted apps as the catalogue does.
            activity->SetAppTitleLookup(&SelfAd::TitleOfApp);
            activity->SetSendToBackHook([] {
                WindowHost* h = WindowHost::Current();
                return h != nullptr && h->SendToBack();
            });
        }
        for (const ScreenshotRequest& shot : options.screenshots)
            host->GetRenderer().RequestScreenshot(shot.frame, shot.path);

        InputScript script;
        if (!options.inputFile.empty()) {
            if (!script.Load(options.inputFile) && script.Steps().empty()) {
                Log::Error("Launcher: the input script {} has no usable line", options.inputFile);
                return 1;
            }
            script.Attach(engine);
        }
        std::optional<AutoplayBot> bot;
        if (options.autoplay) {
            bot.emplace(options.skill);
            bot->SetRating(options.botRating);
            bot->Attach(engine);
        }

        const std::string scene = options.scene.empty() ? DefaultScene() : options.scene;
        if (!engine.LoadScene(scene)) {
            Log::Error("Launcher: scene '{}' could not be loaded", scene);
            result = 1;
        } else {
            if (options.headless && !options.frames)
                Log::Info("Launcher: headless run without --frames; it ends when the game quits");
            host->Run(options.frames);
            if (const int signal = StopSignal::Received())
                Log::Info("Launcher: stopping at frame {} on {}", Time::FrameCount(), StopSignal::Name(signal));
            if (!script.WaitingFor().empty())
                Log::Warn("Launcher: the run ended at frame {} with the input script still waiting for {}",
                          Time::FrameCount(), Log::Quote(script.WaitingFor()));
        }
        // However the run ended (its last frame, the window closed, a signal), the game keeps
        // what it holds before the summary and the final save.
        engine.NotifyApplicationQuit();
        if (options.summary && result == 0)
            PrintSummary(engine, seed, options.frameTimes ? &host->GetFrameTimes() : nullptr);
        if (PreferenceStore::Shared().HasPendingChanges())
            (void)PreferenceStore::Shared().Flush();
        if (activity) {
            activity->SetSendToBackHook({});
            activity->SetAppTitleLookup({});
        }
        host.reset();
    }
    DeviceBridge::Uninstall();
    PreferenceStore::CloseShared();
    return result;
}

} // namespace bb
