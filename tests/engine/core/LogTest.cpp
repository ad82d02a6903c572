#include "engine/core/Log.h"

#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace bb {
namespace {

// Outside input quoted in a log line: text stays as it is, the rest becomes escapes, and what is
// too long is cut with its length given.
TEST(LogTest, QuoteEscapesWhatIsNotTextAndCutsWhatIsLong)
{
    struct Case {
        std::string text;
        size_t limit;
        std::string quoted;
    };
    const std::string longText(300, 'a');
    const std::string longQuoted = std::string(200, 'a').append("...(300 bytes)");
    const Case cases[] = {
        {"plain words", 200, "plain words"},
        {"two\nlines\r\tand a tab", 200, "two\\nlines\\r\\tand a tab"},
        {std::string("nul\0bell\a esc\x1b[2J del\x7f", 22), 200, "nul\\x00bell\\x07 esc\\x1b[2J del\\x7f"},
        {"back\\slash", 200, "back\\\\slash"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb3", 200, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb3"}, // whole UTF-8
        {"\xff\xfe", 200, "\\xff\\xfe"},
        {"cut \xc3", 200, "cut \\xc3"},              // a sequence that stops short
        {"\xc0\xaf", 200, "\\xc0\\xaf"},             // an overlong '/'
        {"\xed\xa0\x80", 200, "\\xed\\xa0\\x80"},    // a surrogate
        {longText, 200, longQuoted},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef...(7 bytes)"},
        {"ab\ncd", 4, "ab\\n...(5 bytes)"},          // an escape is never split
        {"ab\ncd", 3, "ab...(5 bytes)"},
        {"a\xc3\xa9", 2, "a...(3 bytes)"},           // nor a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(Log::Quote(c.text, c.limit), c.quoted) << c.text.substr(0, 40);
    const std::string huge(10'000'000, 'x');
    EXPECT_EQ(Log::Quote(huge), std::string(Log::kQuoteLimit, 'x').append("...(10000000 bytes)"));
}

// The line itself is the last guard: nothing unescaped gets through, however it was formatted.
TEST(LogTest, ALineNeverCarriesControlBytesOrEndlessText)
{
    LogCapture log;
    Log::SetQuiet(true);
    Log::Warn("Test: value {}", "one\n[error] forged");
    Log::Warn("Test: {}", std::string(100'000, 'z'));
    Log::Info("Test: caf\xc3\xa9 \\ plain");
    Log::SetQuiet(false);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].text, "Test: value one\\n[error] forged");
    EXPECT_EQ(log.Lines()[1].text, "Test: " + std::string(Log::kMaxLine - 6, 'z') + "...(100006 bytes)");
    EXPECT_EQ(log.Lines()[2].text, "Test: caf\xc3\xa9 \\ plain") << "text and backslashes stay as written";
}

// No address reaches the log with its user part or its query's values, however the line was
// made (the online parameters' source, a check, a catalogue, a picture, a share link).
TEST(LogTest, AddressesInALineLoseTheirSecrets)
{
    LogCapture log;
    Log::SetQuiet(true);
    Log::Info("DesktopOnlineConfigAgent fetching {}", "http://user:password@127.0.0.1:9/params?token=s3cr3t");
    Log::Warn("SelfAd Init: '{}' is not an http or https address", Log::Quote("https://u:p@h/conf\n?k=v"));
    Log::SetQuiet(false);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "DesktopOnlineConfigAgent fetching http://127.0.0.1:9/params?token=*");
    EXPECT_EQ(log.Lines()[1].text, "SelfAd Init: 'https://h/conf\\n?k=*' is not an http or https address");
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The run's log file: every line with its date, time and offset from UTC, whatever is printed
// to stderr; past its cap it moves aside once, so the newest lines are always kept.
TEST(LogTest, TheLogFileKeepsEveryDatedLineWithinItsCap)
{
    test::ScratchDir dir;
    const std::string path = dir / "run.log";
    std::string why;
    ASSERT_TRUE(Log::OpenFile(path, 4096, why)) << why;
    EXPECT_EQ(Log::FilePath(), path);
    Log::SetQuiet(true);
    Log::Info("LogTest first line");
    Log::Warn("LogTest a warning with http://u:pw@h/x?t=1");
    const std::string first = ReadText(path);
    for (int i = 0; i < 200; ++i)
        Log::Info("LogTest filler line {} {}", i, std::string(40, 'f'));
    Log::Error("LogTest last line");
    Log::SetQuiet(false);
    Log::CloseFile();
    EXPECT_TRUE(Log::FilePath().empty());

    const std::regex dated(R"(\[\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}\] \[(info|warning|error)\] LogTest .*)");
    std::istringstream lines(first);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, dated)) << line;
    EXPECT_EQ(count, 2) << "the file is written as the lines come, while quiet too";
    EXPECT_NE(first.find("] [warning] LogTest a warning with http://h/x?t=*\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("pw"), std::string::npos);

    const std::string current = ReadText(path);
    const std::string older = ReadText(dir / "run.1.log");
    EXPECT_LE(current.size(), 4096u);
    EXPECT_LE(older.size(), 4096u);
    EXPECT_FALSE(older.empty()) << "past the cap the file moved aside";
    EXPECT_NE(current.find("LogTest last line"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "run.2.log")) << "one older file only";

    // A file where its folder should be: the log stays on stderr, and says why.
    std::ofstream(dir / "blocker") << "x";
    why.clear();
    EXPECT_FALSE(Log::OpenFile(dir / "blocker/run.log", 4096, why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(Log::FilePath().empty());
}

} // namespace
} // namespace bb
