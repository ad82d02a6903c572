/*
 * Plain byte tests with no parsing: the full check looks at length, then characters, then the
 * scheme, which rests on the shared prefix comparison.
 */
#include "engine/platform/WebAddress.h"

#include <algorithm>
#include <cctype>

namespace bb {

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    // Only `text` is lowered, so a capital in `lowerPrefix` never matches. The size test keeps
    // std::equal from reading past a shorter `text`.
    return text.size() >= lowerPrefix.size() &&
           std::equal(lowerPrefix.begin(), lowerPrefix.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool HasWebScheme(std::string_view url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool IsPrintableWebAddress(std::string_view url, size_t maxLength)
{
    if (url.empty() || url.size() > maxLength)
        return false;
    if (!std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; }))
        return false;
    return HasWebScheme(url);
}

} // namespace bb
