#include "engine/platform/WebAddress.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace bb {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// One part of a parsed address; nullopt when the address has none.
std::optional<std::string> Part(CURLU* url, CURLUPart part)
{
    CurlText value;
    if (curl_url_get(url, part, &value.text, 0) != CURLUE_OK || value.text == nullptr)
        return std::nullopt;
    return std::string(value.text);
}

} // namespace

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

std::optional<WebAddressParts> ParseWebAddress(std::string_view url, size_t maxLength)
{
    if (url.empty() || url.size() > maxLength || !HasWebScheme(url))
        return std::nullopt;
    if (!std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; }))
        return std::nullopt;
    // The host follows the two slashes at once (the parser would also read "https:///x" as the
    // host x).
    const size_t afterSlashes = url.find("://") + 3;
    if (afterSlashes >= url.size() || url[afterSlashes] == '/' || url[afterSlashes] == '\\')
        return std::nullopt;
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed)
        return std::nullopt;
    const std::string text(url);
    // No guessing of a scheme, no fixing up: the address as it stands, or nothing.
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    WebAddressParts parts;
    parts.scheme = Part(parsed.get(), CURLUPART_SCHEME).value_or("");
    parts.host = Part(parsed.get(), CURLUPART_HOST).value_or("");
    if ((parts.scheme != "http" && parts.scheme != "https") || parts.host.empty())
        return std::nullopt;
    if (const std::optional<std::string> port = Part(parsed.get(), CURLUPART_PORT)) {
        const long number = std::strtol(port->c_str(), nullptr, 10);
        if (number < 1 || number > 65535)
            return std::nullopt;
    }
    parts.hasUser = Part(parsed.get(), CURLUPART_USER).has_value() || Part(parsed.get(), CURLUPART_PASSWORD).has_value();
    return parts;
}

} // namespace bb
