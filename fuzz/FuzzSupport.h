#pragma once

// What every fuzz target shares: a scratch folder of its own under the system's temporary folder
// (the only place a target writes; removed when the run ends), the game's log kept quiet (every
// line is still formatted and quoted, only not printed; BB_FUZZ_LOG=1 prints them), and a stop
// that libFuzzer reports as a crash when a property of the code under test does not hold.

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace bb::fuzz {

// The scratch folder of this process, made on first use.
class Scratch {
public:
    static Scratch& Get()
    {
        static Scratch scratch;
        return scratch;
    }
    const std::string& Path() const { return mPath; }

    // `name` below the scratch folder, emptied (made when missing): the fresh state of one input.
    std::string Fresh(const std::string& name) const
    {
        const std::filesystem::path dir = std::filesystem::path(mPath) / name;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::filesystem::create_directories(dir, ignored);
        return dir.string();
    }

private:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bb-fuzz-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            mPath = made;
        if (mPath.empty()) {
            std::fprintf(stderr, "fuzz: no scratch folder under %s\n", std::filesystem::temp_directory_path().c_str());
            std::abort();
        }
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    std::string mPath;
};

// Called once from LLVMFuzzerInitialize.
inline void InitProcess()
{
    const char* wanted = std::getenv("BB_FUZZ_LOG");
    Log::SetQuiet(!(wanted && std::string_view(wanted) == "1"));
    (void)Scratch::Get();
}

// A property of the code under test that must hold for every input; libFuzzer keeps the input.
#define BB_FUZZ_CHECK(cond, ...)                                                                    \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond);    \
            std::fprintf(stderr, __VA_ARGS__);                                                      \
            std::fprintf(stderr, "\n");                                                             \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)

} // namespace bb::fuzz
