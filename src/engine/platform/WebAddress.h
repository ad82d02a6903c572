#pragma once

// The one check of web addresses that come from outside (online parameters, catalogues, share
// links, the command line) before the game fetches, shares or opens them. libcurl's own URL
// parser reads them, so what passes is exactly what the HTTP client would request.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bb {

// `text` starts with `lowerPrefix` (given in lower case), letters compared without case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);

// "http://" or "https://" at the start, in any case: the text means to be a web address (it may
// still fail IsWebAddress).
bool HasWebScheme(std::string_view url);

// A web address as libcurl's URL parser reads it.
struct WebAddressParts {
    std::string scheme; // "http" or "https", in lower case
    std::string host;   // never empty
    bool hasUser = false; // a user name (and maybe a password) before the host
};

constexpr size_t kMaxWebAddress = 2048;

// The parts of `url` when it is an http or https address with a host (and, when a port is
// given, one from 1 to 65535) that libcurl's parser accepts as it is, of at most `maxLength`
// characters, every one printable ASCII (no space, no control character); nullopt otherwise.
// "http://", "https://:0/x" and "http://exa[mple/" are not addresses.
std::optional<WebAddressParts> ParseWebAddress(std::string_view url, size_t maxLength = kMaxWebAddress);

inline bool IsWebAddress(std::string_view url, size_t maxLength = kMaxWebAddress)
{
    return ParseWebAddress(url, maxLength).has_value();
}

} // namespace bb
