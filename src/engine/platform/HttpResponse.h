#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bb {

// What the server sent: status code and message of the last response (after redirects), and
// the body. Empty when the request did not finish.
struct HttpResponse {
    int statusCode = 0;
    std::string statusMessage;
    std::vector<uint8_t> data;

    // The body decoded as UTF-8; bytes that are not UTF-8 become U+FFFD.
    std::string DataAsText() const;
    // 200 to 299, or 304 (not modified) for a cached copy.
    bool IsSuccess() const { return (statusCode >= 200 && statusCode <= 299) || statusCode == 304; }
};

} // namespace bb
