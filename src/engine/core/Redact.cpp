#include "engine/core/Redact.h"

#include <algorithm>

namespace bb {

namespace {

bool IsSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// A store page ("market://details?id=...&referrer=...") names an app and a campaign, no secret.
bool IsStoreScheme(std::string_view scheme)
{
    constexpr std::string_view kMarket = "market";
    return scheme.size() == kMarket.size() && std::equal(scheme.begin(), scheme.end(), kMarket.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// Where an address that starts at `from` ends: at a blank or control byte, a quote, an angle
// bracket or ";" (the separator of parameter strings).
size_t AddressEnd(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '<' || c == '>' || c == ';')
            return i;
    }
    return text.size();
}

// The pieces of a query or fragment between "&": "key=value" keeps its key, a piece without
// "=" becomes "*" in a query (it is a value) and stays in a fragment (a place in the page).
void AppendPieces(std::string& out, std::string_view pieces, bool isQuery)
{
    size_t start = 0;
    while (true) {
        const size_t amp = pieces.find('&', start);
        const std::string_view piece =
            pieces.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        const size_t equals = piece.find('=');
        if (equals != std::string_view::npos) {
            out.append(piece.substr(0, equals + 1));
            if (equals + 1 < piece.size())
                out.push_back('*');
        } else if (isQuery && !piece.empty()) {
            out.push_back('*');
        } else {
            out.append(piece);
        }
        if (amp == std::string_view::npos)
            return;
        out.push_back('&');
        start = amp + 1;
    }
}

void AppendAddress(std::string& out, std::string_view address, size_t afterScheme)
{
    out.append(address.substr(0, afterScheme));
    // The user part ends at the last "@" before the query: a password typed with a "/" in it
    // ("http://u:pa/ss@host/") is not a user part to the URL parser, but it is still a secret.
    const size_t queryOrFragment = std::min(address.find_first_of("?#", afterScheme), address.size());
    const size_t at = address.substr(0, queryOrFragment).rfind('@');
    const size_t hostStart = at != std::string_view::npos && at >= afterScheme ? at + 1 : afterScheme;
    const size_t authorityEnd = std::min(address.find_first_of("/?#", hostStart), address.size());
    out.append(address.substr(hostStart, authorityEnd - hostStart));
    const std::string_view rest = address.substr(authorityEnd);
    const size_t query = rest.find('?');
    const size_t fragment = rest.find('#');
    const size_t pathEnd = std::min(std::min(query, fragment), rest.size());
    out.append(rest.substr(0, pathEnd));
    if (query != std::string_view::npos && query < fragment) {
        out.push_back('?');
        const size_t queryEnd = std::min(fragment, rest.size());
        AppendPieces(out, rest.substr(query + 1, queryEnd - query - 1), true);
    }
    if (fragment != std::string_view::npos) {
        out.push_back('#');
        AppendPieces(out, rest.substr(fragment + 1), false);
    }
}

} // namespace

std::string Redact::Addresses(std::string_view text)
{
    if (!MayHoldAddress(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    size_t search = 0;
    while (true) {
        const size_t mark = text.find("://", search);
        if (mark == std::string_view::npos)
            break;
        size_t start = mark;
        while (start > copied && IsSchemeChar(text[start - 1]))
            --start;
        const size_t end = AddressEnd(text, mark + 3);
        out.append(text.substr(copied, start - copied));
        if (IsStoreScheme(text.substr(start, mark - start)))
            out.append(text.substr(start, end - start));
        else
            AppendAddress(out, text.substr(start, end - start), mark + 3 - start);
        copied = end;
        search = end > mark + 3 ? end : mark + 3;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace bb
