/*
 * Screens catalogue strings before use: three yes-or-no checks accept names and links by form, and
 * two converters make bounded text, one for reading as UTF-8 and one in printable ASCII. The
 * functions share no state and can be called in any order. The checks never repair their input, so
 * a caller gets a plain refusal.
 */
#include "promotion/CatalogueText.h"

#include "engine/core/Utf8.h"
#include "engine/platform/WebAddress.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace bb {

namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that would not read as the text itself: controls, line and paragraph separators,
// and the marks that reorder or hide what follows them.
bool IsBlankOrControl(char32_t cp)
{
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
           cp == 0xFEFF || cp == ' ' || cp == 0xA0;
}

} // namespace

// With no slash allowed and no leading dot, an accepted name is a single path component and can't
// be "." or "..".
bool CatalogueText::IsFileName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxFileName || name[0] == '.')
        return false;
    for (char c : name)
        if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

bool CatalogueText::IsPackageName(std::string_view id)
{
    if (id.empty() || id.size() > kMaxPackageName)
        return false;
    int parts = 0;
    size_t start = 0;
    // The <= matters: for "a.b." start reaches 4, the size, and the empty last part is refused.
    // After a proper last part start is size + 1, which ends the loop.
    while (start <= id.size()) {
        size_t end = id.find('.', start);
        if (end == std::string_view::npos)
            end = id.size();
        if (end == start || !IsAsciiAlpha(id[start]))
            return false;
        for (size_t i = start; i < end; ++i)
            if (!IsAsciiAlpha(id[i]) && !IsAsciiDigit(id[i]) && id[i] != '_')
                return false;
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

bool CatalogueText::IsStoreLink(std::string_view url)
{
    if (url.size() > kMaxStoreLink)
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    std::string head;
    for (size_t i = 0; i < url.size() && i < 9; ++i)
        head.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))));
    if (head.starts_with("market://"))
        return url.size() > 9;
    return IsWebAddress(url, kMaxStoreLink);
}

std::string CatalogueText::PlainText(std::string_view text, size_t maxChars)
{
    std::vector<char32_t> chars;
    bool pendingBlank = false;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = Utf8::Next(text, i);
        if (IsBlankOrControl(cp)) {
            // A blank is only noted here and written before the next visible character, so runs
            // shrink to one space and leading or trailing ones vanish.
            pendingBlank = !chars.empty();
            continue;
        }
        if (pendingBlank)
            chars.push_back(' ');
        pendingBlank = false;
        chars.push_back(cp);
    }
    bool cut = false;
    if (chars.size() > maxChars) {
        cut = true;
        // Counts code points, not bytes: with a limit of 10, 12 characters become 7 plus the dots.
        chars.resize(maxChars > 3 ? maxChars - 3 : 0);
        while (!chars.empty() && chars.back() == ' ')
            chars.pop_back();
    }
    std::string out;
    out.reserve(chars.size() + 3);
    for (char32_t cp : chars)
        Utf8::Append(out, cp);
    if (cut)
        out += "...";
    return out;
}

std::string CatalogueText::Preview(std::string_view text, size_t maxChars)
{
    std::string out;
    for (char c : text) {
        // Tested before appending, so text of exactly maxChars bytes gets no dots; longer text
        // gets them on top of the limit.
        if (out.size() >= maxChars) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte >= 0x20 && byte < 0x7F ? c : '?');
    }
    return out;
}

} // namespace bb
