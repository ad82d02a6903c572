#pragma once

#include <functional>
#include <string>

namespace bb {

// Reads one online parameter by name for code below the ad manager (the difficulty strategy's
// tables, ...). The ad manager installs itself as the provider when it is created; without a
// provider every parameter reads as empty, which means "not set: use the default". Main thread.
class OnlineParams {
public:
    using Provider = std::function<std::string(const std::string&)>;

    // The current text of `key`; "" without a provider.
    static std::string Get(const std::string& key);
    // Replaces the provider; an empty function removes it.
    static void SetProvider(Provider provider);
    static bool HasProvider();
};

} // namespace bb
