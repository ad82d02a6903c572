// The online-parameter file of the emulated online-configuration agent (--online-params FILE)
// and the set it keeps for the next run (online_params.json). The input is one file's text.
//
// Each input: a fresh folder and engine; the text is the kept set an earlier run left (read
// when the agent is made), and then the parameter file the agent fetches on its worker thread;
// the engine runs until the fetch has ended. Properties checked: ParseParams never throws and
// keeps only names and values within their limits; the agent serves what ParseParams gave for
// the file, or what it served before when the file is unusable; what it keeps on disk reads back
// as the same set in the next run.

#include "FuzzSupport.h"

#include "device/DesktopActivity.h"
#include "device/DesktopAgentJournal.h"
#include "device/DesktopOnlineConfigAgent.h"
#include "engine/core/Engine.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using Agent = bb::DesktopOnlineConfigAgent;

void Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void CheckSet(const Agent::Params& params)
{
    BB_FUZZ_CHECK(params.size() <= Agent::kMaxParams, "%zu parameters kept", params.size());
    for (const auto& [name, value] : params) {
        BB_FUZZ_CHECK(!name.empty() && name.size() <= Agent::kMaxNameBytes, "a name of %zu bytes kept", name.size());
        BB_FUZZ_CHECK(value.size() <= Agent::kMaxValueBytes, "a value of %zu bytes kept", value.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string why;
    std::string dropped;
    const std::optional<Agent::Params> parsed = Agent::ParseParams(text, why, dropped);
    BB_FUZZ_CHECK(parsed || !why.empty(), "a set refused without a reason");
    if (parsed)
        CheckSet(*parsed);

    const std::string dir = bb::fuzz::Scratch::Get().Fresh("agent");
    const std::string source = dir + "/params.json";
    const std::string cache = dir + "/" + Agent::kCacheFileName;
    Write(source, text);
    Write(cache, text);

    bb::Engine engine;
    bb::DesktopActivity activity{"com.bounceback.fuzz", "Fuzz", {}};
    auto journal = std::make_shared<bb::DesktopAgentJournal>(dir + "/analytics.jsonl");
    Agent::Params before;
    {
        Agent agent(source, cache, journal, {});
        before = agent.CurrentParams();
        CheckSet(before);
        agent.UpdateOnlineConfig(activity);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (agent.IsFetching() && std::chrono::steady_clock::now() < deadline) {
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        BB_FUZZ_CHECK(!agent.IsFetching(), "the fetch of a local file did not end");
        const Agent::Params& served = agent.CurrentParams();
        CheckSet(served);
        if (parsed)
            BB_FUZZ_CHECK(served == *parsed, "the agent serves %zu parameters, the file holds %zu", served.size(),
                          parsed->size());
        else
            BB_FUZZ_CHECK(served == before, "an unusable file changed the set being served");
        for (const auto& [name, value] : served)
            BB_FUZZ_CHECK(agent.GetConfigParams(activity, name) == value, "GetConfigParams differs for a parameter");
        before = served;
    }
    // The next run serves what this one kept.
    Agent next(dir + "/gone.json", cache, journal, {});
    if (parsed)
        BB_FUZZ_CHECK(next.CurrentParams() == before, "the kept set reads back as another (%zu parameters, %zu kept)",
                      next.CurrentParams().size(), before.size());
    return 0;
}
