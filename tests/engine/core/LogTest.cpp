#include "engine/core/Log.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace bb
