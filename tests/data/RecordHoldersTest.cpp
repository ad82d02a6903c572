/*
 * Checks the three holders of saved records: player, settings and statistics. A holder reads its
 * stored JSON when its instance is first asked for, repairs or replaces what it cannot use, and
 * writes its record when a setter is called. The tests therefore put text on disk with Stored,
 * trigger the first access and compare both the held values and OnDisk. EndRun drops the
 * instances, so the next access reads the disk again as a new run would.
 */
#include "data/DataSetting.h"
#include "data/DataStatistics.h"
#include "data/DataUser.h"

#include "data/SavedRecordsFixture.h"
#include "engine/TestCaseName.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace bb {
namespace {

using RecordHolders = test::SavedRecordsFixture;

// The holders are unrelated types, so each row carries a function that makes the first access;
// creating the instance is the effect under test.
struct HolderCase {
    const char* name;
    const char* key;
    std::function<void()> firstAccess;
    const char* defaultRecord;
};

const HolderCase kHolders[] = {
    {"DataUser", "DataUserSave", [] { ASSERT_NE(DataUser::Instance(), nullptr); }, R"({"coins":0,"bestScore":0})"},
    {"DataSetting", "DataSettingSave", [] { ASSERT_NE(DataSetting::Instance(), nullptr); },
     R"({"sound":true,"music":true})"},
    {"DataStatistics", "DataStatistics", [] { ASSERT_NE(DataStatistics::Instance(), nullptr); },
     R"({"isRated":false,"playtimes":0,"wintimes":0})"},
};

// The fixture is a plain Test without parameters, so WithParamInterface adds them.
class EveryHolder : public test::SavedRecordsFixture, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(EveryHolder, FirstAccessStoresExactlyTheDefaultRecord)
{
    GetParam().firstAccess();
    EXPECT_EQ(OnDisk(GetParam().key), GetParam().defaultRecord);
}

TEST_P(EveryHolder, DamagedRecordIsLoggedAndReplacedByTheDefault)
{
    // The texts cover a cut-off object, plain words, valid JSON of the wrong shape, a trailing
    // comma and a byte that is not valid UTF-8.
    for (const char* damaged : {R"({"coins":)", "not json", "[1,2]", "42", R"("text")", R"({"sound":true,})", "\xff"}) {
        // A holder reads its record only when it is created. Without ending the run, the second
        // round would get the live instance and never see the new text.
        EndRun();
        // The neighbour's value is not JSON either, so a holder that reset or rewrote the whole
        // store would be noticed.
        Stored("SomeOtherKey", "kept");
        Stored(GetParam().key, damaged);
        // A new capture for each round starts counting at zero, so exactly one message is expected
        // for each damaged text.
        LogCapture log;
        GetParam().firstAccess();
        EXPECT_EQ(log.Count(std::string(GetParam().name) + " InitData exception = "), 1) << damaged;
        EXPECT_EQ(OnDisk(GetParam().key), GetParam().defaultRecord) << damaged;
        EXPECT_EQ(OnDisk("SomeOtherKey"), "kept") << "other records are never touched";
    }
}

TEST_P(EveryHolder, NullBehavesLikeAMissingRecord)
{
    // JSON null is valid text, so it leads to the default record without the logged exception that
    // damaged text causes.
    Stored(GetParam().key, "null");
    LogCapture log;
    GetParam().firstAccess();
    EXPECT_FALSE(log.Contains("InitData exception"));
    EXPECT_EQ(OnDisk(GetParam().key), GetParam().defaultRecord);
}

INSTANTIATE_TEST_SUITE_P(Holders, EveryHolder, ::testing::ValuesIn(kHolders),
                         [](const ::testing::TestParamInfo<HolderCase>& param) { return std::string(param.param.name); });

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// One stored player record with the two numbers it must yield. A row names one expected warning at
// most, even if both members are wrong.
struct PlayerCase {
    const char* stored;
    int32_t coins;
    int32_t bestScore;
    const char* warning; // "" = none
};

class PlayerRecordReading : public test::SavedRecordsFixture, public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(PlayerRecordReading, ToleratesOrderAbsenceUnknownMembersAndWrongTypes)
{
    const PlayerCase& c = GetParam();
    Stored("DataUserSave", c.stored);
    LogCapture log;
    const DataUserSave& record = DataUser::Instance()->GetDataUser();
    EXPECT_EQ(record.coins, c.coins) << c.stored;
    EXPECT_EQ(record.bestScore, c.bestScore) << c.stored;
    if (c.warning[0] != '\0') {
        EXPECT_TRUE(log.Contains(c.warning)) << c.stored;
    } else {
        // The message is built only when the check fails, and the list then has a front element.
        EXPECT_TRUE(log.Lines().empty()) << c.stored << ": " << log.Lines().front().text;
    }
    // The player record is written back at every start, in its own member order.
    EXPECT_EQ(OnDisk("DataUserSave"), (DataUserSave{c.coins, c.bestScore}.ToJson()));
}

// Each member is judged alone, so a bad one does not spoil the other. An absent or null member
// gives 0 silently, while a wrong type gives 0 with a warning, and 1.5 is not rounded to 1.
// Numbers out of range go to the nearest end: -5 becomes 0 and 3000000000 becomes 2147483647. The
// row with 1099511627776, which is 2 to the power of 40, would give 0 if the number were simply
// narrowed to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerRecordReading,
    ::testing::Values(PlayerCase{R"({"coins":3,"bestScore":7})", 3, 7, ""},
                      PlayerCase{R"({"bestScore":7,"coins":3})", 3, 7, ""},
                      PlayerCase{R"({"coins":5})", 5, 0, ""},
                      PlayerCase{R"({"coins":5,"gems":[1],"nested":{"a":1}})", 5, 0, ""},
                      PlayerCase{R"({"coins":null,"bestScore":4})", 0, 4, ""},
                      PlayerCase{R"({"coins":-5,"bestScore":7})", 0, 7, "DataUserSave.coins"},
                      PlayerCase{R"({})", 0, 0, ""},
                      PlayerCase{R"({"coins":"12","bestScore":4})", 0, 4, "DataUserSave.coins"},
                      PlayerCase{R"({"coins":3000000000,"bestScore":1})", kMax, 1, "DataUserSave.coins"},
                      PlayerCase{R"({"coins":1099511627776,"bestScore":3})", kMax, 3, "DataUserSave.coins"},
                      PlayerCase{R"({"coins":-1099511627776,"bestScore":3})", 0, 3, "DataUserSave.coins"},
                      PlayerCase{R"({"coins":4,"bestScore":-20})", 4, 0, "DataUserSave.bestScore"},
                      PlayerCase{R"({"coins":4,"bestScore":99999999999})", 4, kMax, "DataUserSave.bestScore"},
                      PlayerCase{R"({"coins":2,"bestScore":1.5})", 2, 0, "DataUserSave.bestScore"},
                      PlayerCase{R"({"coins":true,"bestScore":[9]})", 0, 0, "DataUserSave.bestScore"}),
                         [](const ::testing::TestParamInfo<PlayerCase>& i) {
                             return bb::test::CaseName(i.index, i.param.stored);
                         });

TEST_F(RecordHolders, PlayerChangesAreWrittenImmediately)
{
    DataUser* user = DataUser::Instance();
    user->AddCoin();
    EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":1,"bestScore":0})");
    user->AddCoins(40);
    // 1 + 40 - 30 leaves 11. Taking 20 more would give -9, and the holder stops at 0.
    user->ReduceCoins(30);
    EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":11,"bestScore":0})");
    user->ReduceCoins(20);
    EXPECT_EQ(user->GetDataUser().coins, 0) << "callers check the price first; coins never go below zero";
    user->SetBestScore(50);
    // A lower score does not replace the best one, so 50 stays.
    user->SetBestScore(20);
    EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":0,"bestScore":50})");

    // Without this the next lines would only read the values still held in memory.
    EndRun();
    EXPECT_EQ(DataUser::Instance()->GetDataUser().coins, 0) << "the next run reads the same record";
    EXPECT_EQ(DataUser::Instance()->GetDataUser().bestScore, 50);
}

TEST_F(RecordHolders, NegativeStoredCoinsStartFromZero)
{
    Stored("DataUserSave", R"({"coins":-5,"bestScore":12})");
    // The stored -5 is raised to 0 when the record is read, before the 2 is added; otherwise the
    // result would be -3.
    DataUser::Instance()->AddCoins(2);
    EXPECT_EQ(DataUser::Instance()->GetDataUser().coins, 2);
    EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":2,"bestScore":12})");
}

TEST_F(RecordHolders, ImpossibleCountersAreRepairedAndTheRestIsKept)
{
    // Only the counters are repaired, -3 to 0 and the huge one to the 32-bit maximum, while the
    // rated flag survives. Damaged text would have lost it, since there the whole record is
    // replaced.
    Stored("DataStatistics", R"({"isRated":true,"playtimes":-3,"wintimes":1099511627776})");
    LogCapture log;
    DataStatistics* stats = DataStatistics::Instance();
    EXPECT_EQ(stats->playTimes(), 0);
    EXPECT_EQ(stats->winTimes(), kMax);
    EXPECT_TRUE(stats->isRated());
    EXPECT_TRUE(log.Contains("DataStatisticsSave.playtimes"));
    EXPECT_FALSE(log.Contains("InitData exception"));
    EXPECT_EQ(OnDisk("DataStatistics"), R"({"isRated":true,"playtimes":0,"wintimes":2147483647})")
        << "the repaired record is stored";
}

TEST_F(RecordHolders, LowerBestScoreStillWritesTheRecord)
{
    Stored("DataUserSave", R"({"bestScore":80,"coins":2})");
    DataUser* user = DataUser::Instance();
    // Something else changed the stored text; a save of the held record must replace it.
    PreferenceStore::Shared().Set("DataUserSave", "{}");
    // The flush puts "{}" into the file, so the full record found at the end can only come from
    // the save that follows.
    ASSERT_TRUE(PreferenceStore::Shared().Flush());
    // 80 equals the held best score, so nothing changes in memory and the write must happen
    // regardless.
    user->SetBestScore(80);
    EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":2,"bestScore":80})");
}

TEST_F(RecordHolders, CoinsStopAtTheEndsOfTheirRange)
{
    DataUser* user = DataUser::Instance();
    LogCapture log;
    user->AddCoins(std::numeric_limits<int32_t>::max());
    // The count is already at its maximum, so adding 5 would overflow; it stays there and a line
    // is logged.
    user->AddCoins(5);
    EXPECT_EQ(user->GetDataUser().coins, std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(log.Contains("DataUser coins"));
    // The lowest int has no positive counterpart in 32 bits, so this amount cannot simply be
    // negated. The coins must not move.
    user->ReduceCoins(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(user->GetDataUser().coins, std::numeric_limits<int32_t>::max());
}

TEST_F(RecordHolders, StoredSettingsAreUsedWithoutBeingWrittenBack)
{
    Stored("DataSettingSave", R"({"music":false,"sound":true,"volume":3})");
    DataSetting* setting = DataSetting::Instance();
    EXPECT_TRUE(setting->GetGameSound());
    EXPECT_FALSE(setting->GetGameMusic());
    // Reading leaves the stored text alone, including its member order and the unknown "volume".
    // The first setter then writes the record in its own order and without that member.
    EXPECT_EQ(OnDisk("DataSettingSave"), R"({"music":false,"sound":true,"volume":3})");
    setting->SetGameSound(false);
    EXPECT_EQ(OnDisk("DataSettingSave"), R"({"sound":false,"music":false})");
    setting->SetGameMusic(true);
    EXPECT_EQ(OnDisk("DataSettingSave"), R"({"sound":false,"music":true})");
}

TEST_F(RecordHolders, SettingOfTheWrongTypeKeepsItsDefault)
{
    // Neither "off" nor 0 is converted to false. Both settings stay on, and one line is logged for
    // each.
    Stored("DataSettingSave", R"({"sound":"off","music":0})");
    LogCapture log;
    EXPECT_TRUE(DataSetting::Instance()->GetGameSound());
    EXPECT_TRUE(DataSetting::Instance()->GetGameMusic());
    EXPECT_EQ(log.Count("not true or false"), 2);
}

TEST_F(RecordHolders, StatisticsCountAndKeepTheRatedFlag)
{
    Stored("DataStatistics", R"({"wintimes":0,"playtimes":4})");
    DataStatistics* stats = DataStatistics::Instance();
    EXPECT_EQ(stats->playTimes(), 4);
    EXPECT_FALSE(stats->IsFirstPlay());
    // IsFirstWin is true only while the count is exactly one, so it has to be asked after
    // WinBattle: false at 0 wins, true at 1 and false again at 2.
    EXPECT_FALSE(stats->IsFirstWin());
    EXPECT_EQ(OnDisk("DataStatistics"), R"({"wintimes":0,"playtimes":4})") << "a stored record is not rewritten";
    stats->WinBattle();
    EXPECT_TRUE(stats->IsFirstWin());
    stats->WinBattle();
    EXPECT_FALSE(stats->IsFirstWin());
    // Four stored games plus this one give the 5 in the record below.
    stats->StartBattle();
    stats->SetRated();
    EXPECT_EQ(OnDisk("DataStatistics"), R"({"isRated":true,"playtimes":5,"wintimes":2})");
    EXPECT_TRUE(stats->isRated());
}

TEST_F(RecordHolders, HoldersAreSingleInstancesUntilShutdown)
{
    DataUser* user = DataUser::Instance();
    EXPECT_EQ(DataUser::Instance(), user);
    EXPECT_EQ(DataSetting::Instance(), DataSetting::Instance());
    user->AddCoins(3);
    SingletonRegistry::Shutdown();
    EXPECT_EQ(DataUser::Instance(), nullptr);
    EXPECT_EQ(DataStatistics::Instance(), nullptr) << "no holder is created after shutdown";
    EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":3,"bestScore":0})");
    // Statistics were first asked for after the shutdown, so not even a default record was written
    // for them.
    EXPECT_EQ(OnDisk("DataStatistics"), "<missing>");
}

} // namespace
} // namespace bb
