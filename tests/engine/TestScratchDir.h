#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bb::test {

// A fresh, empty folder for one test, removed with everything in it when the test ends.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bb-test-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            mPath = made;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

} // namespace bb::test
