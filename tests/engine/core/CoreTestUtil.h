#pragma once

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bb::test {

// A resource folder of its own for one test, removed afterwards. Templates read from it.
class TempResources {
public:
    TempResources()
    {
        std::random_device rd;
        mRoot = std::filesystem::temp_directory_path() / ("bb-res-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(mRoot);
        mPrevious = Resources::Root();
        Resources::SetRoot(mRoot.string());
        Templates::ClearCache();
    }
    ~TempResources()
    {
        Resources::SetRoot(mPrevious);
        Templates::ClearCache();
        std::error_code ec;
        std::filesystem::remove_all(mRoot, ec);
    }
    void Write(const std::string& relative, const std::string& text) const
    {
        auto path = mRoot / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Root() const { return mRoot.string(); }

private:
    std::filesystem::path mRoot;
    std::string mPrevious;
};

// Counts live instances: destroyed frames and freed objects show up in `alive`.
struct Probe {
    static inline int alive = 0;
    Probe() { ++alive; }
    Probe(const Probe&) { ++alive; }
    ~Probe() { --alive; }
};

} // namespace bb::test
