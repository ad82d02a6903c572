#include "app/GameProcess.h"

#include "data/DataGameTarget.h"
#include "data/DataSetting.h"
#include "data/DataStatistics.h"
#include "data/DataTheme.h"
#include "data/DataUser.h"

#include "data/SavedRecordsFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace bb {
namespace {

// `bounceback --prefs-dump` run as its own process over the test's data folder: the store as
// the next start of the game would find it.
nlohmann::json DumpOf(const std::string& dataDir, int* exitCode = nullptr)
{
    const test::RunResult r = test::RunGame("--prefs-dump --data-dir '" + dataDir + "'");
    if (exitCode)
        *exitCode = r.exitCode;
    return nlohmann::json::parse(r.out, nullptr, false);
}

class PrefsDump : public test::SavedRecordsFixture {};

TEST_F(PrefsDump, AnEmptyStoreDumpsAsAnEmptyObject)
{
    int exitCode = -1;
    const nlohmann::json dump = DumpOf(mDir.Path(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(dump, nlohmann::json::object());
    EXPECT_EQ(DumpOf(mDir.Path()), nlohmann::json::object()) << "dumping creates no key";
}

TEST_F(PrefsDump, FirstAccessOfEveryHolderLeavesExactlyItsDefaultRecord)
{
    ASSERT_NE(DataUser::Instance(), nullptr);
    ASSERT_NE(DataSetting::Instance(), nullptr);
    ASSERT_NE(DataStatistics::Instance(), nullptr);
    ASSERT_NE(DataGameTarget::Instance(), nullptr);
    ASSERT_NE(DataTheme::Instance(), nullptr);
    EndRun();

    int exitCode = -1;
    const nlohmann::json dump = DumpOf(mDir.Path(), &exitCode);
    ASSERT_EQ(exitCode, 0);
    ASSERT_TRUE(dump.is_object()) << dump;
    // The stored texts, byte for byte: members in declaration order, compact.
    EXPECT_EQ(dump.value("DataUserSave", ""), R"({"coins":0,"bestScore":0})");
    EXPECT_EQ(dump.value("DataSettingSave", ""), R"({"sound":true,"music":true})");
    EXPECT_EQ(dump.value("DataStatistics", ""), R"({"isRated":false,"playtimes":0,"wintimes":0})");
    EXPECT_EQ(dump.value("dataStartGameWithName", ""), "0");
    EXPECT_EQ(dump.value("DataThemeName", ""), "[2,0,0]");
    const std::string targetText = dump.value("dataGameTargetName", "");
    EXPECT_EQ(targetText.rfind(R"([{"targetDesc":"Bounce  any  ball","currentAmount":0,"targetAmount":100,"finished":false},)", 0),
              0u) << targetText;
    const auto targets = nlohmann::json::parse(targetText, nullptr, false);
    ASSERT_TRUE(targets.is_array());
    EXPECT_EQ(targets.size(), 10u);
    EXPECT_EQ(dump.size(), 6u) << "no other key: " << dump;
}

TEST_F(PrefsDump, ChangedRecordsDumpAsTheyWereLastSaved)
{
    DataUser::Instance()->AddCoins(35);
    DataUser::Instance()->SetBestScore(120);
    DataSetting::Instance()->SetGameMusic(false);
    EndRun();

    const nlohmann::json dump = DumpOf(mDir.Path());
    ASSERT_TRUE(dump.is_object()) << dump;
    EXPECT_EQ(dump.value("DataUserSave", ""), R"({"coins":35,"bestScore":120})");
    EXPECT_EQ(dump.value("DataSettingSave", ""), R"({"sound":true,"music":false})");
}

} // namespace
} // namespace bb
