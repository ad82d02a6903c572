/*
 * Reads the game's command line into a LaunchOptions, or into an exit code when the launch should
 * end there. The options are declared on a CLI11 parser, which writes most values straight into
 * the result. Counts and the skill pass through as text: a validator tests them during the parse,
 * and the same function converts them afterwards, so both agree on what is valid. Screenshot
 * requests and the package list are taken apart last, once the parse has succeeded.
 */
#include "app/LaunchOptions.h"

#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace bb {

namespace {

// A whole decimal number of 0 to 2^64 - 1: no sign, no other base, no fraction or exponent.
// (The command-line library's own conversion reads "-1" as 2^64 - 1, clips what is too large
// and reads "010" as eight.)
std::optional<uint64_t> ParseCount(std::string_view text)
{
    // Checking the characters first leaves from_chars only the range to judge.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 18446744073709551615 passes; one more is out of range and gives nothing, where a clipped
    // value would go unnoticed.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A finite number from 0 to 1, both ends included, using the whole text: "0.5" and "1e-1" pass,
// "0.5x" and "1.5" do not. The finite test is needed because from_chars also reads "nan", which
// neither range comparison would catch.
std::optional<float> ParseSkill(std::string_view text)
{
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0.0f || value > 1.0f)
        return std::nullopt;
    return value;
}

CLI::Validator CountCheck()
{
    // CLI11 takes a returned message as a failed check and raises it as a parse error, which ends
    // up as a usage error.
    return CLI::Validator(
        [](std::string& text) {
            return ParseCount(text) ? std::string()
                                    : "expected a whole number from 0 to 18446744073709551615, got '" + text + "'";
        },
        "");
}

CLI::Validator SkillCheck()
{
    // The same contract as CountCheck: a message refuses the value, and the stored text itself is
    // left unchanged.
    return CLI::Validator(
        [](std::string& text) {
            return ParseSkill(text) ? std::string() : "expected a number from 0 to 1, got '" + text + "'";
        },
        "");
}

} // namespace

// Returns nothing when the launch should end, with exitCode set to 0 after help or the version and
// to 2 after a usage error. Otherwise exitCode is 0 and the options are complete.
std::optional<LaunchOptions> ParseLaunchOptions(int argc, char** argv, int& exitCode)
{
    LaunchOptions o;
    // Numbers are read as text and converted here, where their whole text is checked.
    std::string frames, seed, skill = fmt::format("{}", o.skill);
    CLI::App app{"BounceBack: bounce the balls into the collector.", "bounceback"};
    // Options copy these defaults when they are added, so this must come before the add_option
    // calls. It makes --help show the value each variable holds at that moment, which is why the
    // skill text starts out filled in.
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", CommandLine::VersionLine(), "Print the game's version and exit");
    app.footer("Commands:\n"
               "  bounceback simulate [OPTIONS]        play many headless games with the bot and report how the\n"
               "                                       difficulty tables play (bounceback simulate --help)\n"
               "  bounceback simulate merge DIRS...    combine the outputs of a simulation's shards into one report\n"
               "  bounceback simulate submit [OPTIONS] submit a simulation to a Slurm cluster as an array of shards\n"
               "                                       and a merge job that waits for them\n"
               "  bounceback analytics [DATA_DIR]      summarise a data folder's analytics journal (--json for tools)\n"
               "\n"
               "Exit status: 0 done, 1 the run failed, 2 a usage error, 3 the data folder is in use by another copy\n"
               "(simulate merge: shards are missing).");
    app.add_flag("--headless", o.headless, "Run without a window or audio device, 1/60 s per frame");
    app.add_flag("--real-time", o.realTime,
                 "Headless: keep to the frame rate as a window does, so network answers arrive when a player would see them");
    app.add_option("--frames", frames, "Quit after this many frames")->check(CountCheck())->type_name("N");
    app.add_option("--seed", seed,
                   "Seed of the random numbers: a run replays exactly with the seed its summary reports "
                   "(default: a fresh seed each launch in a window, 0 headless)")
        ->check(CountCheck())
        ->type_name("N");
    app.add_option("--data-dir", o.dataDir, "Folder for saved records and downloads");
    app.add_option("--scene", o.scene, "Scene to start with (default: the game's first scene)");
    app.add_flag("--summary", o.summary, "Print one JSON line with the run's figures at exit");
    app.add_flag("--frame-times", o.frameTimes,
                 "With --summary: add the wall time the frames took (count, mean, 99th percentile, longest, "
                 "over 16.7 ms); these differ from run to run");
    app.add_flag("--prefs-dump", o.prefsDump, "Print every stored preference as one JSON object and exit");
    std::vector<std::string> shots;
    app.add_option("--screenshot", shots, "FRAME:FILE.png, repeatable: save that frame as a picture");
    // A value outside the list fails the parse, so a misspelt device never gets as far as the
    // launch.
    app.add_option("--device", o.device, "Device bridge: emulated or none")->check(CLI::IsMember({"emulated", "none"}));
    app.add_option("--online-params", o.onlineParams, "Online parameters: a JSON file or an HTTP URL");
    app.add_option("--promo-base", o.promoBase, "Base URL of the promotion server");
    app.add_option("--input", o.inputFile, "Scripted input events, one per line, by frame");
    app.add_option("--test-ads", o.testAds, "Test ad networks' fill rate, latency and video length (JSON file)");
    app.add_option("--share-error", o.shareError,
                   "Emulated phone: every share sent from the share sheet fails with this error text (tests)")
        ->type_name("TEXT");
    app.add_flag("--autoplay", o.autoplay, "Let the built-in bot play");
    app.add_option("--skill", skill, "Bot skill from 0 to 1")->check(SkillCheck())->type_name("0..1");
    app.add_option("--bot-rating", o.botRating, "The bot's answer to the rating prompt: that star, or 0 for later")
        ->check(CLI::Range(0, 5))
        ->type_name("0..5");
    // Taken as one text and split at the commas after the parse.
    std::string packages;
    app.add_option("--installed-packages", packages, "Comma-separated package ids the desktop reports installed");
    app.add_option("--log-level", o.logLevel, "info, warn or error")->check(CLI::IsMember({"info", "warn", "error"}));
    app.add_option("--log-file", o.logFile,
                   "Write this run's log to PATH as well as to stderr (default: a new file per run in "
                   "$XDG_STATE_HOME/bounceback/, ~/.local/state/bounceback/ when not set)")
        ->type_name("PATH");

    // Help and the version leave the parser as exceptions too, so this one handler serves them and
    // real errors; Finish tells them apart by their exit code.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = CommandLine::Finish(app, e, "bounceback");
        return std::nullopt;
    }

    // Empty text means the option was not given, and the field keeps its default. That differs
    // from "--frames 0", which stores a zero. The validator has already accepted any text found
    // here.
    if (!frames.empty())
        o.frames = ParseCount(frames);
    if (!seed.empty())
        o.seed = ParseCount(seed);
    // Without --skill this converts the default's own text back; the fallback keeps the default
    // should that fail.
    o.skill = ParseSkill(skill).value_or(o.skill);
    for (const std::string& s : shots) {
        // The first colon ends the frame number, so a path may hold colons itself: "120:a:b.png"
        // is frame 120 and path "a:b.png".
        const size_t colon = s.find(':');
        ScreenshotRequest r;
        const std::optional<uint64_t> frame =
            colon == std::string::npos ? std::nullopt : ParseCount(std::string_view(s).substr(0, colon));
        // The frame must be tested first: without a colon, colon + 1 wraps round to 0 and the size
        // test alone would pass. That test refuses "120:", which names no file, while ":a.png"
        // fails because an empty count is not a number.
        const bool ok = frame && colon + 1 < s.size();
        if (ok)
            r.frame = *frame;
        if (!ok) {
            // One bad request ends the launch, even when others before it were good. The parser
            // saw only text here, so the error is reported directly and not through Finish.
            exitCode = CommandLine::UsageError("bounceback", "--screenshot expects FRAME:FILE.png, got '" + s + "'");
            return std::nullopt;
        }
        r.path = s.substr(colon + 1);
        o.screenshots.push_back(std::move(r));
    }
    std::stringstream ss(packages);
    // Empty items are dropped, so "a,,b" gives two packages and no text gives none. Spaces are
    // kept as part of an id.
    for (std::string item; std::getline(ss, item, ',');)
        if (!item.empty())
            o.installedPackages.push_back(item);
    // Set only here on success, after the last check that can still refuse the command line.
    exitCode = 0;
    return o;
}

} // namespace bb
