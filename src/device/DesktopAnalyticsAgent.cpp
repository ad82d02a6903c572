/*
 * Turns each analytics call into one journal line under agent "game" and keeps no other state: the
 * journal decides where the line goes and what happens when it cannot be written.
 */
#include "device/DesktopAnalyticsAgent.h"

namespace bb {

namespace {
constexpr const char* kGame = "game";
} // namespace

DesktopAnalyticsAgent::DesktopAnalyticsAgent(std::string path)
    : mJournal(std::make_shared<DesktopAgentJournal>(std::move(path)))
{
}

// A null journal is replaced by one of its own on the default path, so the methods below can use
// mJournal without a check.
DesktopAnalyticsAgent::DesktopAnalyticsAgent(std::shared_ptr<DesktopAgentJournal> journal)
    : mJournal(journal ? std::move(journal) : std::make_shared<DesktopAgentJournal>())
{
}

void DesktopAnalyticsAgent::Init(Activity& activity) { mJournal->Write(kGame, "init", activity.PackageId(), {}); }

void DesktopAnalyticsAgent::SetDebugMode(bool on) { mJournal->Write(kGame, "setDebugMode", {}, on ? "true" : "false"); }

void DesktopAnalyticsAgent::OnPause(Activity& activity) { mJournal->Write(kGame, "onPause", activity.PackageId(), {}); }

void DesktopAnalyticsAgent::OnResume(Activity& activity)
{
    mJournal->Write(kGame, "onResume", activity.PackageId(), {});
}

void DesktopAnalyticsAgent::OnEvent(const std::string& key, const std::string& value)
{
    // The explicit string_view makes an empty value a present one: it is written as "", while
    // OnKeyOnlyEvent passes {} and gets null.
    mJournal->Write(kGame, "onEvent", key, std::string_view(value));
}

void DesktopAnalyticsAgent::OnKeyOnlyEvent(const std::string& key) { mJournal->Write(kGame, "onEvent", key, {}); }

void DesktopAnalyticsAgent::StartLevel(const std::string& id) { mJournal->Write(kGame, "startLevel", id, {}); }
void DesktopAnalyticsAgent::FinishLevel(const std::string& id) { mJournal->Write(kGame, "finishLevel", id, {}); }
void DesktopAnalyticsAgent::FailLevel(const std::string& id) { mJournal->Write(kGame, "failLevel", id, {}); }

} // namespace bb
