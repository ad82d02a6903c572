#include "app/LaunchOptions.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace bb {

std::optional<LaunchOptions> ParseLaunchOptions(int argc, char** argv, int& exitCode)
{
    LaunchOptions o;
    CLI::App app{"BounceBack: bounce the balls into the collector."};
    app.option_defaults()->always_capture_default();
    app.add_flag("--headless", o.headless, "Run without a window or audio device, 1/60 s per frame");
    app.add_option("--frames", o.frames, "Quit after this many frames");
    app.add_option("--seed", o.seed, "Seed of the random numbers (headless runs replay exactly)");
    app.add_option("--data-dir", o.dataDir, "Folder for saved records and downloads");
    app.add_option("--scene", o.scene, "Scene to start with (default: the game's first scene)");
    app.add_flag("--summary", o.summary, "Print one JSON line with the run's figures at exit");
    app.add_flag("--prefs-dump", o.prefsDump, "Print every stored preference as one JSON object and exit");
    std::vector<std::string> shots;
    app.add_option("--screenshot", shots, "FRAME:FILE.png, repeatable: save that frame as a picture");
    app.add_option("--device", o.device, "Device bridge: emulated or none")->check(CLI::IsMember({"emulated", "none"}));
    app.add_option("--online-params", o.onlineParams, "Online parameters: a JSON file or an HTTP URL");
    app.add_option("--promo-base", o.promoBase, "Base URL of the promotion server");
    app.add_option("--input", o.inputFile, "Scripted input events, one per line, by frame");
    app.add_option("--test-ads", o.testAds, "Test ad networks' fill rate, latency and video length (JSON file)");
    app.add_flag("--autoplay", o.autoplay, "Let the built-in bot play");
    app.add_option("--skill", o.skill, "Bot skill from 0 to 1")->check(CLI::Range(0.0f, 1.0f));
    std::string packages;
    app.add_option("--installed-packages", packages, "Comma-separated package ids the desktop reports installed");
    app.add_option("--log-level", o.logLevel, "info, warn or error")->check(CLI::IsMember({"info", "warn", "error"}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    }

    for (const std::string& s : shots) {
        const size_t colon = s.find(':');
        ScreenshotRequest r;
        bool ok = colon != std::string::npos && colon > 0 && colon + 1 < s.size();
        if (ok) {
            try {
                size_t used = 0;
                r.frame = std::stoull(s.substr(0, colon), &used);
                ok = used == colon;
            } catch (...) {
                ok = false;
            }
        }
        if (!ok) {
            std::cerr << "--screenshot expects FRAME:FILE.png, got '" << s << "'\n";
            exitCode = 2;
            return std::nullopt;
        }
        r.path = s.substr(colon + 1);
        o.screenshots.push_back(std::move(r));
    }
    std::stringstream ss(packages);
    for (std::string item; std::getline(ss, item, ',');)
        if (!item.empty())
            o.installedPackages.push_back(item);
    exitCode = 0;
    return o;
}

} // namespace bb
