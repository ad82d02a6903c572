#pragma once

#include <functional>
#include <string>

namespace bb {

// The social network's SDK of the phone, reached through the device bridge: it is initialised or
// not, initialises with its default settings, and shares a link. A share's result comes later,
// on the main thread, once the network's own screens have gone: an error text (empty when none)
// and whether the player cancelled. Main thread only.
class ShareSdk {
public:
    struct LinkContent {
        std::string contentUrl;
        std::string title;
        std::string description;
        std::string imageUrl; // the game shares no picture: empty
    };
    struct Result {
        std::string error; // empty: no error
        bool cancelled = false;
    };
    using ResultHandler = std::function<void(const Result&)>;

    virtual ~ShareSdk() = default;

    virtual bool IsInitialized() const = 0;
    virtual void Initialize() = 0;
    // Starts a share; `done` runs exactly once with its result (also when the share cannot
    // start: then with an error).
    virtual void ShareLink(const LinkContent& content, ResultHandler done) = 0;
};

} // namespace bb
