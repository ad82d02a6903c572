#pragma once

#include "device/Activity.h"

#include <string>

namespace bb {

// The phone's online-configuration agent: it fetches this application's named online parameters
// in the background and answers for them synchronously. After UpdateOnlineConfig the values
// become readable through GetConfigParams at some later time the caller is not told; until then,
// and for a name that is not defined, GetConfigParams answers "". Every parameter read of the
// game calls GetConfigParams again, so it must stay cheap. Main thread only.
class OnlineConfigAgent {
public:
    virtual ~OnlineConfigAgent() = default;

    // The bridge's agent (the phone's getInstance()); nullptr without a bridge or without an
    // agent on it.
    static OnlineConfigAgent* GetInstance();

    // Starts fetching the parameters in the background.
    virtual void UpdateOnlineConfig(Activity& activity) = 0;
    virtual void SetDebugMode(bool on) = 0;
    // The current value of the named parameter; "" while it is not defined or not yet fetched.
    virtual std::string GetConfigParams(Activity& activity, const std::string& name) = 0;

protected:
    // Called by GetInstance each time the game takes the agent (the emulation records it).
    virtual void OnInstanceTaken() {}
};

} // namespace bb
