#include "engine/platform/WebAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace bb {
namespace {

// What the HTTP client's own parser reads as an http or https address with a host, and nothing
// else: the three texts the old prefix check let through among them.
TEST(WebAddressTest, OnlyWhatTheUrlParserReadsAsAWebAddressWithAHost)
{
    const struct {
        std::string url;
        bool ok;
        const char* host;
        bool hasUser;
    } cases[] = {
        {"https://example.com/game", true, "example.com", false},
        {"HTTP://EXAMPLE.COM", true, "EXAMPLE.COM", false},
        {"http://127.0.0.1:8080/params?x=1#top", true, "127.0.0.1", false},
        {"http://[::1]:18080/remote_config/icon/", true, "[::1]", false},
        {"https://user:secret@example.com/x", true, "example.com", true},
        {"https://user@example.com/x", true, "example.com", true},
        {"http://", false, "", false},
        {"https://:0/x", false, "", false},
        {"http://exa[mple/", false, "", false},
        {"https://example.com:0/", false, "", false},
        {"https://example.com:65536/", false, "", false},
        {"https://example.com:99999999999/", false, "", false},
        {"https:///x", false, "", false},
        {"http:/one-slash", false, "", false},
        {"https://exa mple.com/", false, "", false},
        {"https://example.com/\n", false, "", false},
        {"https://example.com/\x01", false, "", false},
        {"ftp://example.com/", false, "", false},
        {"file:///etc/passwd", false, "", false},
        {"market://details?id=com.a.b", false, "", false},
        {"example.com", false, "", false},
        {"", false, "", false},
        {"https://example.com/" + std::string(2100, 'a'), false, "", false},
    };
    for (const auto& c : cases) {
        const std::optional<WebAddressParts> parts = ParseWebAddress(c.url);
        EXPECT_EQ(parts.has_value(), c.ok) << c.url.substr(0, 60);
        EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url.substr(0, 60);
        if (parts && c.ok) {
            EXPECT_EQ(parts->host, c.host) << c.url;
            EXPECT_EQ(parts->hasUser, c.hasUser) << c.url;
        }
    }
    EXPECT_TRUE(IsWebAddress("https://example.com/" + std::string(100, 'a'), 130));
    EXPECT_FALSE(IsWebAddress("https://example.com/" + std::string(100, 'a'), 110)) << "the caller's length cap";
}

} // namespace
} // namespace bb
