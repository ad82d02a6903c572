#pragma once

#include "device/Activity.h"

#include <string>

namespace bb {

// The phone's game analytics agent as the game uses it. The ad manager starts it once (Init,
// then SetDebugMode), reports every application pause and resume, and sends named events with
// or without a value; the level events are offered to the game. Nothing comes back from any
// call. Each call stands for one call of the phone's agent (init, setDebugMode, onPause,
// onResume, onEvent, startLevel, finishLevel, failLevel), so a phone bridge forwards it as is.
// Only OnEvent(key, value) must be given; an agent that keeps nothing else may leave the rest.
class AnalyticsAgent {
public:
    virtual ~AnalyticsAgent() = default;

    virtual void Init(Activity& activity) { (void)activity; }
    virtual void SetDebugMode(bool on) { (void)on; }
    virtual void OnPause(Activity& activity) { (void)activity; }
    virtual void OnResume(Activity& activity) { (void)activity; }

    virtual void OnEvent(const std::string& key, const std::string& value) = 0;
    // An event with a key and no value.
    void OnEvent(const std::string& key) { OnKeyOnlyEvent(key); }

    virtual void StartLevel(const std::string& id) { (void)id; }
    virtual void FinishLevel(const std::string& id) { (void)id; }
    virtual void FailLevel(const std::string& id) { (void)id; }

protected:
    // An agent that cannot tell a missing value from an empty one gets an empty value.
    virtual void OnKeyOnlyEvent(const std::string& key) { OnEvent(key, std::string()); }
};

} // namespace bb
