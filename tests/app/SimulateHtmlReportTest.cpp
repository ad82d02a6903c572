// The balance simulator's HTML report as a designer sees it: a compare run's report.html opened
// in a headless browser (Chromium), its tables and verdicts read back from the page the browser
// built and every plot found in it, and a screenshot that shows the plots drawn. The plotter's
// mended plots are checked on a report of a long-tailed run.

#include "app/GameProcess.h"
#include "engine/platform/Files.h"
#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bb::Files;
using bb::test::RunCommand;
using bb::test::RunGame;
using bb::test::RunResult;
using bb::test::ScratchDir;

const fs::path kSource = fs::path(BB_RESOURCE_DIR).parent_path();

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The browser: BB_CHROMIUM when set, else chromium on the PATH; empty when there is none.
std::string FindChromium()
{
    if (const char* set = std::getenv("BB_CHROMIUM"); set && *set)
        return ::access(set, X_OK) == 0 ? set : "";
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        for (const char* name : {"chromium", "chromium-browser"})
            if (const fs::path p = fs::path(dir) / name; !dir.empty() && ::access(p.c_str(), X_OK) == 0)
                return p.string();
    return {};
}

// Runs the browser headless on `page` with a fresh profile in `scratch`, adding `args`; what it
// prints (the page with --dump-dom) comes back.
RunResult Browse(const std::string& chromium, const ScratchDir& scratch, const std::string& profile,
                 const std::string& page, const std::string& args)
{
    fs::create_directories(scratch / profile);
    std::string command = "timeout 120 " + Quote(chromium) +
                          " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" +
                          Quote(scratch / profile);
    if (::geteuid() == 0)
        command += " --no-sandbox"; // the browser refuses to start its sandbox as root
    return RunCommand(command + " " + args + " " + Quote("file://" + page) + " 2>>" + Quote(scratch / "browser.log"));
}

// The text from `from` up to the next `to` after it in `text` (empty when `from` is absent).
std::string Between(const std::string& text, const std::string& from, const std::string& to, size_t start = 0)
{
    const size_t a = text.find(from, start);
    if (a == std::string::npos)
        return {};
    const size_t b = text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

std::string Base64(const std::string& bytes)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out += kDigits[(v >> k) & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (two ? uint8_t(bytes[i + 1]) << 8 : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Pixels of the picture within `tolerance` of the colour, in every channel.
size_t PixelsNear(const std::string& png, int r, int g, int b, int tolerance)
{
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!s)
        return 0;
    size_t n = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const int pr = (row[x] >> 16) & 255, pg = (row[x] >> 8) & 255, pb = row[x] & 255;
            n += std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
        }
    }
    SDL_FreeSurface(s);
    return n;
}

std::vector<std::string> PlotFiles(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png")
            names.push_back(e.path().filename().string());
    return names;
}

} // namespace

// A compare run's report.html, opened in the browser: the summary has a row for every figure
// the report holds, the compare table a verdict for every figure that matches report.json's,
// every plot the plotter drew is in the page (the very file, embedded), and the screenshot
// shows the plots' filled bars of both tables.
TEST(SimulateHtmlReportTest, TheBrowserShowsTheTablesTheVerdictsAndEveryPlot)
{
    const std::string chromium = FindChromium();
    if (chromium.empty())
        GTEST_SKIP() << "no chromium on the PATH (scripts/install-deps installs it; BB_CHROMIUM names another): "
                        "the HTML report is not looked at";
    ScratchDir dir;
    const std::string table = (kSource / "tools" / "simulate-tables" / "larger-volleys.json").string();
    const RunResult run = RunGame("simulate --games 4 --jobs 4 --seed 5 --skill 0.1 --max-game-minutes 3 --compare " +
                                  table + " --out " + (dir / "cmp"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string page = dir / "cmp/report.html";
    ASSERT_TRUE(fs::exists(page)) << "no report.html beside report.json";
    const nlohmann::json report = nlohmann::json::parse(Files::ReadAll(dir / "cmp/report.json").data);

    const RunResult dom = Browse(chromium, dir, "profile-dom", page, "--dump-dom");
    ASSERT_EQ(dom.exitCode, 0) << Files::ReadAll(dir / "browser.log").data;
    const std::string summary = Between(dom.out, "<table id=\"summary\">", "</table>");
    const std::string compare = Between(dom.out, "<table id=\"compare\">", "</table>");
    ASSERT_FALSE(summary.empty()) << dom.out.substr(0, 2000);
    ASSERT_FALSE(compare.empty());
    EXPECT_NE(summary.find(report["tables"][1]["label"].get<std::string>()), std::string::npos);
    int rows = 0;
    for (const auto& [key, figure] : report["tables"][0]["figures"].items()) {
        const bool never = key.starts_with("volleys_") && figure["p90"] == 0 && figure["mean"].get<double>() <= 0.5 &&
                           report["tables"][1]["figures"][key]["p90"] == 0 &&
                           report["tables"][1]["figures"][key]["mean"].get<double>() <= 0.5;
        const std::string mark = "<tr data-figure=\"" + key + "\">";
        if (never) {
            EXPECT_EQ(summary.find(mark), std::string::npos) << key << ": a volley size no game had";
            continue;
        }
        ++rows;
        EXPECT_NE(summary.find(mark), std::string::npos) << key << " is missing from the summary";
        const std::string row = Between(compare, mark, "</tr>");
        ASSERT_FALSE(row.empty()) << key << " is missing from the compare table";
        const bool noise = report["compare"]["figures"][key]["noise"].get<bool>();
        EXPECT_NE(row.find(noise ? ">within noise<" : ">real<"), std::string::npos) << row;
    }
    EXPECT_GE(rows, 15);
    // Both ends of every interval at one precision, on the page and in the printed summary.
    const std::regex interval(R"(\[(-?\d+(?:\.(\d+))?), (-?\d+(?:\.(\d+))?)\])");
    for (const std::string* text : {&dom.out, &run.out}) {
        int seen = 0;
        for (std::sregex_iterator it(text->begin(), text->end(), interval), end; it != end; ++it, ++seen)
            EXPECT_EQ((*it)[2].length(), (*it)[4].length()) << it->str();
        EXPECT_GE(seen, 15);
    }

    const std::vector<std::string> plots = PlotFiles(dir / "cmp/plots");
    EXPECT_GE(plots.size(), 15u);
    for (const char* name : {"overview.png", "compare.png", "volleys.png", "game_time_cdf.png"})
        EXPECT_NE(std::find(plots.begin(), plots.end(), name), plots.end()) << name;
    for (const std::string& name : plots) {
        const std::string figure = Between(dom.out, "<figure data-plot=\"" + name + "\">", "</figure>");
        ASSERT_FALSE(figure.empty()) << name << " is not in the page";
        EXPECT_NE(figure.find("src=\"data:image/png;base64," + Base64(Files::ReadAll(dir / ("cmp/plots/" + name)).data) + "\""),
                  std::string::npos)
            << name << " in the page is not the plot drawn";
    }

    const std::string shot = dir / "report.png";
    const RunResult shown = Browse(chromium, dir, "profile-shot", page, "--window-size=1400,9000 --screenshot=" + Quote(shot));
    ASSERT_EQ(shown.exitCode, 0) << Files::ReadAll(dir / "browser.log").data;
    // The histograms' fills: each table's colour at a third of full strength over white.
    EXPECT_GT(PixelsNear(shot, 176, 207, 229, 8), 20000u) << "table A's bars are not in the screenshot " << shot;
    EXPECT_GT(PixelsNear(shot, 241, 179, 180, 8), 5000u) << "table B's bars are not in the screenshot " << shot;
}

// A figure with a long tail is drawn up to its 99th percentile and a count every game shares is
// drawn as one bar, each plot saying so under it.
TEST(SimulateHtmlReportTest, LongTailsAreClippedAndSingleValuesSaidUnderTheirPlots)
{
    ScratchDir dir;
    ASSERT_EQ(RunGame("simulate --no-plots --games 1 --jobs 1 --seed 5 --skill 0.1 --max-game-minutes 3 --out " +
                      (dir / "one"))
                  .exitCode,
              0);
    nlohmann::json report = nlohmann::json::parse(Files::ReadAll(dir / "one/report.json").data);
    ASSERT_TRUE(report["games"][0]["ok"].get<bool>());
    // 200 games a few seconds and points apart, and one that lasted 1,000 s and scored 1,400.
    const nlohmann::json game = report["games"][0];
    nlohmann::json games = nlohmann::json::array();
    for (int i = 0; i < 200; ++i) {
        nlohmann::json g = game;
        g["index"] = i;
        g["time_s"] = 100.0 + 0.25 * i;
        g["score"] = 60 + i % 40;
        g["paid_continues"] = 0;
        g["free_continues"] = 0;
        games.push_back(g);
    }
    games[199]["time_s"] = 1000.0;
    games[199]["score"] = 1400;
    report["games"] = games;
    fs::create_directories(dir / "tail");
    std::ofstream(dir / "tail/report.json") << report.dump();

    const RunResult plotted = RunCommand(Quote((kSource / "tools" / "simulate-plot").string()) + " " + (dir / "tail"));
    ASSERT_EQ(plotted.exitCode, 0) << plotted.out;
    const std::string page = Files::ReadAll(dir / "tail/report.html").data;
    const auto caption = [&](const std::string& plot) {
        return Between(page, "<figure data-plot=\"" + plot + "\">", "</figure>");
    };
    // p99 of 100, 100.25, ... 149.5 and 1000 (linear between the ranks): 149.2525.
    EXPECT_NE(caption("time_s.png").find("(clipped at p99 = 149.3: 2 games beyond, in the last bar)"),
              std::string::npos)
        << caption("time_s.png").substr(0, 200);
    EXPECT_NE(caption("score.png").find("(clipped at p99 = 99: 1 game beyond, in the last bar)"), std::string::npos)
        << caption("score.png").substr(0, 200);
    EXPECT_NE(caption("continues.png").find("(every game: 0)"), std::string::npos);
    EXPECT_EQ(caption("shots.png").find("clipped"), std::string::npos) << "every game had the same shots";
    EXPECT_NE(caption("shots.png").find("(every game: " + std::to_string(game["shots"].get<int>()) + ")"),
              std::string::npos);
}
