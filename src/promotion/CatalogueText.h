#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bb {

// The checks a promotion catalogue's texts pass before the game uses them. A catalogue comes
// from a server the game does not control, so every text is outside input: file names are
// appended to a server address, package names pick store pages and reward entries, store links
// are opened with the system, and titles and descriptions are drawn on screen.
class CatalogueText {
public:
    // Longest file name of an icon or picture, and the characters it may hold: letters, digits,
    // '.', '_' and '-', not starting with '.'. So a name can only ever add one plain path segment
    // to the icon or picture address (no "/", "..", "?", "#", "%" or blanks).
    static constexpr size_t kMaxFileName = 100;
    static bool IsFileName(std::string_view name);

    // Android's rule for package names: two or more dot-separated parts, each a letter followed
    // by letters, digits or underscores; at most kMaxPackageName bytes.
    static constexpr size_t kMaxPackageName = 150;
    static bool IsPackageName(std::string_view id);

    // The only addresses a promotion may open: market, http and https links (scheme in any case)
    // of at most kMaxStoreLink bytes, without blanks or control characters.
    static constexpr size_t kMaxStoreLink = 1024;
    static bool IsStoreLink(std::string_view url);

    // A text to show as it is: valid UTF-8 (each invalid byte becomes U+FFFD), control and
    // direction-changing characters become blanks, runs of blanks one space, no blank at either
    // end, and at most `maxChars` characters (a longer text is cut and ends with "...").
    static std::string PlainText(std::string_view text, size_t maxChars);

    // A short, printable form of any text for a log line.
    static std::string Preview(std::string_view text, size_t maxChars = 80);
};

} // namespace bb
