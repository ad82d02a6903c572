#pragma once

#include "device/DesktopAgentJournal.h"
#include "device/EventAgent.h"

#include <memory>
#include <string>

namespace bb {

// The emulated second analytics agent: "onEvent" lines of agent "event" in the agents' journal.
class DesktopEventAgent : public EventAgent {
public:
    explicit DesktopEventAgent(std::shared_ptr<DesktopAgentJournal> journal);
    void OnEvent(const std::string& key, const std::string& value) override;

private:
    std::shared_ptr<DesktopAgentJournal> mJournal;
};

} // namespace bb
