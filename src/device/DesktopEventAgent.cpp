/*
 * Records each event as a journal line under agent "event", in the journal it is given or its own.
 */
#include "device/DesktopEventAgent.h"

namespace bb {

DesktopEventAgent::DesktopEventAgent(std::shared_ptr<DesktopAgentJournal> journal)
    : mJournal(journal ? std::move(journal) : std::make_shared<DesktopAgentJournal>())
{
}

void DesktopEventAgent::OnEvent(const std::string& key, const std::string& value)
{
    mJournal->Write("event", "onEvent", key, std::string_view(value));
}

} // namespace bb
