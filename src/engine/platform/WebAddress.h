#pragma once

// Small checks on addresses that come from outside (online parameters, catalogues) before the
// game fetches, shares or opens them.

#include <cstddef>
#include <string_view>

namespace bb {

// `text` starts with `lowerPrefix` (given in lower case), letters compared without case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);

// "http://" or "https://" at the start, in any case.
bool HasWebScheme(std::string_view url);

// An http or https address of at most `maxLength` characters, every one printable ASCII (no
// space, no control character).
bool IsPrintableWebAddress(std::string_view url, size_t maxLength);

} // namespace bb
