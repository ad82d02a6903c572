#include "app/Launcher.h"

#include "app/AutoplayBot.h"
#include "app/InputScript.h"
#include "app/Simulator.h"

#include "gameplay/GameComponents.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/GameSummary.h"
#include "device/DesktopActivity.h"
#include "device/DesktopDevice.h"
#include "device/DeviceBridge.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/SceneHash.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "engine/WindowHost.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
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

bool SceneExists(const std::string& name) { return Files::FileExists(Resources::PathOf("Scenes/" + name + ".json")); }

void PrintSummary(Engine& engine)
{
    nlohmann::ordered_json line;
    line["frames"] = Time::FrameCount();
    line["scene"] = engine.GetActiveSceneName();
    line["hash"] = SceneHash::ToHex(SceneHash::Compute(engine.GetScene()));
    nlohmann::json extra = nlohmann::json::object();
    GameSummary(extra);
    for (auto& writer : SummaryWriters())
        writer(extra);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        line[it.key()] = *it;
    std::cout << line.dump() << std::endl;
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
    if (auto made = Files::CreateDirectories(Files::DataDir()); !made.ok) {
        Log::Error("Launcher: cannot create the data folder {}: {}", Files::DataDir(), made.message);
        return 1;
    }

    if (options.prefsDump) {
        std::cout << PreferenceStore::Shared().DumpJson() << std::endl;
        PreferenceStore::CloseShared();
        return 0;
    }

    Random::Seed(options.seed);
    GameRunStats::Reset(); // the summary counts this run's games only
    DesktopActivity* activity = nullptr;
    if (options.device == "emulated") {
        activity = DesktopDevice::Install({kPackageId, kDisplayName, options.installedPackages, options.onlineParams});
    } else {
        DeviceBridge::Uninstall();
    }

    int result = 0;
    {
        Engine engine;
        RegisterGameComponents();
        WindowHost::Options hostOptions;
        hostOptions.mode = options.headless ? WindowHost::Mode::Headless : WindowHost::Mode::Window;
        auto host = WindowHost::Open(engine, hostOptions);
        if (!host)
            return 1; // the host said why (no display: use --headless)
        if (activity)
            activity->SetSendToBackHook([] {
                if (WindowHost* h = WindowHost::Current())
                    h->Minimise();
            });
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
        }
        if (options.summary && result == 0)
            PrintSummary(engine);
        if (PreferenceStore::Shared().HasPendingChanges())
            (void)PreferenceStore::Shared().Flush();
        if (activity)
            activity->SetSendToBackHook({});
        host.reset();
    }
    DeviceBridge::Uninstall();
    PreferenceStore::CloseShared();
    return result;
}

} // namespace bb
