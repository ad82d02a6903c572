/*
 * Keeps one process-wide provider function and calls it afresh on each Get, which yields null
 * while the stored function is empty.
 */
#include "monetisation/SelfAdCatalogue.h"

namespace bb {

namespace {
std::function<SelfAdCatalogue*()>& Provider()
{
    static std::function<SelfAdCatalogue*()> provider;
    return provider;
}
} // namespace

void SelfAdCatalogue::SetProvider(std::function<SelfAdCatalogue*()> provider) { Provider() = std::move(provider); }

SelfAdCatalogue* SelfAdCatalogue::Get()
{
    const auto& provider = Provider();
    return provider ? provider() : nullptr;
}

} // namespace bb
