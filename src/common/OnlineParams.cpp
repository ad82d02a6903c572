#include "common/OnlineParams.h"

#include <utility>

namespace bb {

namespace {

OnlineParams::Provider& Slot()
{
    static OnlineParams::Provider provider;
    return provider;
}

} // namespace

std::string OnlineParams::Get(const std::string& key)
{
    // A copy, so a provider that replaces itself while answering stays alive for the call.
    const Provider provider = Slot();
    return provider ? provider(key) : std::string();
}

void OnlineParams::SetProvider(Provider provider) { Slot() = std::move(provider); }

bool OnlineParams::HasProvider() { return static_cast<bool>(Slot()); }

} // namespace bb
