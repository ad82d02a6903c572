/*
 * Judges and cleans catalogue texts and keeps no state between calls. The three checks look at
 * single bytes and answer yes or no. PlainText takes the longer way: NextCodePoint decodes,
 * IsBlankOrControl picks out what becomes a space, the rest is cut to length, and AppendUtf8
 * encodes it again. Lengths there are counted in code points, so a cut cannot split a UTF-8
 * sequence.
 */
#include "promotion/CatalogueText.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace bb {

namespace {

// Compares ranges directly, so the answer does not change with the C locale as that of
// std::isalpha can.
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Decodes one UTF-8 sequence at `i`; an invalid or overlong one yields U+FFFD for its first byte.
char32_t NextCodePoint(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    char32_t cp = 0;
    // The smallest value that needs this many bytes. C0 AF decodes to 0x2F, which is below 0x80,
    // so it is refused as overlong.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The whole sequence must fit before its later bytes are read. A failure consumes one byte
    // only, so the next call can still find a valid character right behind it.
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Characters that would not read as the text itself: controls, line and paragraph separators,
// and the marks that reorder or hide what follows them.
bool IsBlankOrControl(char32_t cp)
{
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
           cp == 0xFEFF || cp == ' ' || cp == 0xA0;
}

} // namespace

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
    // The "<=" gives a trailing dot one more round: for "com.game." start reaches 9, the size, and
    // the empty part found there is refused.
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
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    std::string head;
    for (size_t i = 0; i < url.size() && i < 9; ++i)
        head.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))));
    for (const char* scheme : {"market://", "https://", "http://"})
        if (head.starts_with(scheme) && url.size() > std::string_view(scheme).size())
            return true;
    return false;
}

std::string CatalogueText::PlainText(std::string_view text, size_t maxChars)
{
    std::vector<char32_t> chars;
    bool pendingBlank = false;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        if (IsBlankOrControl(cp)) {
            // A blank is only remembered here and written before the next visible character, so
            // leading and trailing blanks vanish and a run becomes one space.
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
        // Leaves room for the dots: with maxChars 40, a text of 50 keeps 37 and ends at 40. Blanks
        // before the cut go, so no space stands before "...".
        chars.resize(maxChars > 3 ? maxChars - 3 : 0);
        while (!chars.empty() && chars.back() == ' ')
            chars.pop_back();
    }
    std::string out;
    out.reserve(chars.size() + 3);
    for (char32_t cp : chars)
        AppendUtf8(out, cp);
    if (cut)
        out += "...";
    return out;
}

std::string CatalogueText::Preview(std::string_view text, size_t maxChars)
{
    std::string out;
    for (char c : text) {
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
