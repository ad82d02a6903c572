#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bb {

struct ScreenshotRequest {
    uint64_t frame = 0;
    std::string path;
};

// Everything the command line can say. Defaults give a windowed game with the first scene.
struct LaunchOptions {
    bool headless = false;
    bool realTime = false;          // headless frames keep to the frame rate
    std::optional<uint64_t> frames; // stop after this many frames
    std::optional<uint64_t> seed;   // none given: a window takes a fresh one, headless runs 0
    std::string dataDir;            // empty: the default data folder
    std::string scene;              // empty: the game's first scene
    bool summary = false;
    bool frameTimes = false;        // the summary also gives the frames' wall times
    bool prefsDump = false;
    std::vector<ScreenshotRequest> screenshots;
    std::string device = "emulated";
    std::string onlineParams;
    std::string promoBase;
    std::string inputFile;
    std::string testAds;            // the emulated phone's test ad networks (JSON); empty: defaults
    std::string shareError;         // the emulated share sheet's shares fail with this text; empty: they succeed
    bool autoplay = false;
    float skill = 0.8f;
    int botRating = 5;              // the bot's answer to the rating prompt: a star 1..5, 0 "later"
    std::vector<std::string> installedPackages;
    std::string logLevel = "info";
};

// Parses argv. Returns nullopt after printing help or an error; `exitCode` then says how to exit.
std::optional<LaunchOptions> ParseLaunchOptions(int argc, char** argv, int& exitCode);

} // namespace bb
