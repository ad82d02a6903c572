// The input-script parser (--input FILE). The input is one script file. It is parsed, loaded
// through the file path as the launcher loads it, and attached to a fresh headless engine that
// runs the first frames of the script (the events of those frames go through the real input
// queue), so both the reading and the frame-by-frame replay see every input.
//
// Properties checked: parsing the text and loading the same file agree; every step kept has a
// known kind, a drag has a positive frame count below its cap, a press names "Class.Operation".

#include "FuzzSupport.h"

#include "app/InputScript.h"
#include "engine/core/Engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// Frames of the script replayed per input: enough for the steps near its start, few enough to
// keep the run fast (a script's frame numbers are skipped over when nothing is under way).
constexpr uint64_t kReplayFrames = 24;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using bb::InputScript;
    const std::string text(reinterpret_cast<const char*>(data), size);

    InputScript parsed;
    const bool clean = parsed.Parse(text, "fuzz.txt");
    for (const InputScript::Step& step : parsed.Steps()) {
        if (step.kind == InputScript::Step::Kind::Drag)
            BB_FUZZ_CHECK(step.frames > 0 && step.frames < 100000, "a drag of %d frames", step.frames);
        if (step.kind == InputScript::Step::Kind::Press)
            BB_FUZZ_CHECK(step.action.find('.') != std::string::npos, "a press of '%s'", step.action.c_str());
    }

    const std::string path = bb::fuzz::Scratch::Get().Path() + "/script.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    InputScript loaded;
    BB_FUZZ_CHECK(loaded.Load(path) == clean, "loading the file and parsing the text disagree");
    BB_FUZZ_CHECK(loaded.Steps().size() == parsed.Steps().size(), "loading the file kept %zu steps, parsing %zu",
                  loaded.Steps().size(), parsed.Steps().size());

    // The replay: an engine of its own per input, so no service or frame count carries over.
    bb::Engine engine;
    loaded.Attach(engine);
    uint64_t last = 0;
    for (const InputScript::Step& step : loaded.Steps())
        last = std::max(last, step.frame);
    const uint64_t frames = std::min<uint64_t>(last + 2, kReplayFrames);
    for (uint64_t i = 0; i < frames; ++i)
        engine.Frame();
    return 0;
}
