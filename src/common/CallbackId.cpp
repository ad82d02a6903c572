/*
 * Numbers callback targets from one atomic counter.
 */
#include "common/CallbackId.h"

#include <atomic>

namespace bb {

CallbackId CallbackId::NewToken()
{
    // Starts at 1 because token 0 marks method-bound targets.
    static std::atomic<uint64_t> next{1};
    CallbackId id;
    id.token = next++;
    return id;
}

} // namespace bb
