#include "engine/core/Redact.h"
#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace bb {
namespace {

// Every address in a text loses its user part and its query's values; the rest of the text,
// and addresses without secrets, stay as they are.
TEST(RedactTest, AddressesLoseTheirUserPartAndQueryValues)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"http://user:password@host/params?token=abc123", "http://host/params?token=*"},
        {"https://user@host:8080/x", "https://host:8080/x"},
        {"http://u:pa/ss@host/x", "http://host/x"},           // a password with a slash in it
        {"https://u:p@ss@host/", "https://host/"},
        {"http://host/x?mail=a@b.example", "http://host/x?mail=*"},
        {"http://host/check?req=com.bounceback.game&t=1767582000", "http://host/check?req=*&t=*"},
        {"http://host/x?secret", "http://host/x?*"},
        {"http://host/x?a=&b=1", "http://host/x?a=&b=*"},
        {"http://host/page#top", "http://host/page#top"},
        {"http://host/cb#access_token=xyz&state=1", "http://host/cb#access_token=*&state=*"},
        {"http://host/x?k=v#f=1", "http://host/x?k=*#f=*"},
        {"http://a:b@[::1]:80/", "http://[::1]:80/"},
        {"fetch from http://u:p@h/p?t=1 failed: timed out", "fetch from http://h/p?t=* failed: timed out"},
        {"'http://u:p@h/a' and \"https://v:q@i/b?c=d\"", "'http://h/a' and \"https://i/b?c=*\""},
        {"exe=1;check=http://u:p@h/check;other=2", "exe=1;check=http://h/check;other=2"},
        {"market://details?id=com.a.b&referrer=x", "market://details?id=com.a.b&referrer=x"}, // a store page
        {"MARKET://u@details?id=x", "MARKET://u@details?id=x"},
        {"ftp://u:p@h/f?x=1", "ftp://h/f?x=*"},
        {"GET http://h/a (attempt 1 of 4)", "GET http://h/a (attempt 1 of 4)"},
        {"no address here: user@host?x=1", "no address here: user@host?x=1"},
        {"http://", "http://"},
        {"://@?=", "://?="},
        {"http://host/p?x=1 http://u@g/", "http://host/p?x=* http://g/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Redact::Addresses(c.text), c.written) << c.text;
}

// One reading of UTF-8 for the log, HTTP bodies and catalogue texts.
TEST(Utf8Test, WellFormedSequencesStayEverythingElseIsReplaced)
{
    const struct {
        std::string text;
        std::string valid;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb3", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb3"},
        {"\xff", "\xef\xbf\xbd"},
        {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},      // each byte of a cut sequence
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},              // overlong '/'
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // a surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // past U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8::Valid(c.text), c.valid) << c.text;
    std::string text = "\xc3\xa9\xff\xf0\x9f\x8e\xb3";
    size_t i = 0;
    EXPECT_EQ(Utf8::Next(text, i), U'\u00e9');
    EXPECT_EQ(Utf8::Next(text, i), Utf8::kReplacement);
    EXPECT_EQ(Utf8::Next(text, i), U'\U0001F3B3');
    EXPECT_EQ(i, text.size());
    std::string out;
    for (char32_t cp : {U'a', U'\u00e9', U'\u20ac', U'\U0001F3B3'})
        Utf8::Append(out, cp);
    EXPECT_EQ(out, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb3");
}

} // namespace
} // namespace bb
