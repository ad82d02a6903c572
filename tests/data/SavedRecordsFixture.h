#pragma once

#include "common/SingletonRegistry.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <string>

namespace bb::test {

// Every test starts as a first run: an empty data folder, no holder created yet.
class SavedRecordsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldDataDir = Files::DataDir();
        EndRun();
        Files::SetDataDir(mDir.Path());
    }
    void TearDown() override
    {
        EndRun();
        Files::SetDataDir(mOldDataDir);
    }

    // The process ends: every holder goes away and the store is closed.
    static void EndRun()
    {
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
    }

    // What a second reader of the database file sees, so only flushed values count.
    std::string OnDisk(const std::string& key) const
    {
        PreferenceStore reader(mDir.Path());
        return reader.TryGet(key).value_or("<missing>");
    }

    // Stores `text` under `key` as an earlier run would have left it.
    void Stored(const std::string& key, const std::string& text)
    {
        {
            PreferenceStore writer(mDir.Path());
            writer.Set(key, text);
            ASSERT_TRUE(writer.Flush());
        }
        PreferenceStore::CloseShared();
    }

    ScratchDir mDir;
    std::string mOldDataDir;
};

} // namespace bb::test
