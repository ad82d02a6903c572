#pragma once

// Addresses carry secrets: a user name and password before the host ("http://user:pw@host/"),
// tokens and keys in the query ("?token=..."). Nothing the game writes down (its log, the
// analytics journal, the kept online parameters) keeps them: every address in such a text is
// written without its user part and with each query value replaced by "*".

#include <string>
#include <string_view>

namespace bb {

class Redact {
public:
    // `text` with every address in it ("scheme://..." up to a blank, a quote, "<", ">" or ";")
    // written without its secrets: "http://u:p@host/x?token=abc&v" reads
    // "http://host/x?token=*&*". A store page ("market://...") names an app, no secret, and
    // stays as it is. A fragment keeps its plain words ("#top") and loses the values
    // of its pairs ("#access_token=*"). Text without "://" comes back as it is.
    static std::string Addresses(std::string_view text);

    // Cheap test: whether `text` may hold an address at all.
    static bool MayHoldAddress(std::string_view text) { return text.find("://") != std::string_view::npos; }
};

} // namespace bb
