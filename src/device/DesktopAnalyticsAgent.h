#pragma once

#include "device/AnalyticsAgent.h"
#include "device/DesktopAgentJournal.h"

#include <memory>
#include <string>

namespace bb {

// The emulated game analytics agent: every call becomes one line of the agents' journal
// (analytics.jsonl in the data directory), agent "game", with the call's own name: "init" and
// "onPause" / "onResume" carry the activity's package id as key, "setDebugMode" the flag as
// value, "onEvent" the event's key and value (null when the event has none), the level calls
// the level id as key.
class DesktopAnalyticsAgent : public AnalyticsAgent {
public:
    static constexpr const char* kFileName = DesktopAgentJournal::kFileName;

    // `path` "" means kFileName in Files::DataDir() at the time of each call.
    explicit DesktopAnalyticsAgent(std::string path = {});
    explicit DesktopAnalyticsAgent(std::shared_ptr<DesktopAgentJournal> journal);

    void Init(Activity& activity) override;
    void SetDebugMode(bool on) override;
    void OnPause(Activity& activity) override;
    void OnResume(Activity& activity) override;
    using AnalyticsAgent::OnEvent;
    void OnEvent(const std::string& key, const std::string& value) override;
    void StartLevel(const std::string& id) override;
    void FinishLevel(const std::string& id) override;
    void FailLevel(const std::string& id) override;

protected:
    void OnKeyOnlyEvent(const std::string& key) override;

private:
    std::shared_ptr<DesktopAgentJournal> mJournal;
};

} // namespace bb
