/*
 * Checks how GameSaveData turns typed values into JSON text under a key and back again. Save
 * passes the text to the preference store, and OnDisk from the fixture reads it through a second
 * store, so a value counts only once it has been flushed. Loading gives a SaveLoad, which
 * separates a value, no value and a failure. The decoders are also called directly with stored
 * text, without touching the store.
 */
#include "data/GameSaveData.h"

#include "data/DataUserSave.h"
#include "data/SavedRecordsFixture.h"
#include "engine/TestCaseName.h"
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

using GameSaveDataTest = test::SavedRecordsFixture;

TEST_F(GameSaveDataTest, SaveWritesCompactJsonAndFlushesAtOnce)
{
    GameSaveData* save = GameSaveData::Instance();
    ASSERT_NE(save, nullptr);
    // Nothing closes the shared store before the OnDisk checks, so each Save has to flush by
    // itself.
    save->Save("DataUserSave", DataUserSave{12, -3});
    save->Save("dataStartGameWithName", 4);
    save->Save("lastDT", std::string("2024-05-01 \"noon\""));
    save->Save("DataThemeName", std::vector<int32_t>{1, 0, 0});

    EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":12,"bestScore":-3})");
    EXPECT_EQ(OnDisk("dataStartGameWithName"), "4");
    EXPECT_EQ(OnDisk("lastDT"), R"("2024-05-01 \"noon\"")");
    EXPECT_EQ(OnDisk("DataThemeName"), "[1,0,0]");
    EXPECT_TRUE(save->Exist("lastDT"));
    // GetData returns the stored JSON as it is, with quotes and backslashes, while an unknown key
    // gives an empty string.
    EXPECT_EQ(save->GetData("lastDT"), R"("2024-05-01 \"noon\"")");
    EXPECT_FALSE(save->Exist("RateCtrlSaveDate"));
    EXPECT_EQ(save->GetData("RateCtrlSaveDate"), "");
}

TEST_F(GameSaveDataTest, MissingKeysGiveTheEmptyValueOfTheirType)
{
    GameSaveData* save = GameSaveData::Instance();
    const SaveLoad<int32_t> number = save->Load<int32_t>("dataStartGameWithName");
    // Only the integer type has a value for a missing key, namely 0. Records, strings and lists
    // come back without one, and the caller must test for that.
    ASSERT_TRUE(number.value.has_value());
    EXPECT_EQ(*number.value, 0);
    EXPECT_FALSE(number.Failed());
    EXPECT_FALSE(save->Load<DataUserSave>("DataUserSave").value.has_value());
    EXPECT_FALSE(save->Load<std::string>("lastDT").value.has_value());
    EXPECT_FALSE(save->Load<std::vector<int32_t>>("DataThemeName").value.has_value());
    EXPECT_FALSE(save->Exist("dataStartGameWithName")) << "loading does not create keys";
}

// Having a value and having failed are separate flags, because an absent value need not be a
// failure.
struct DecodeCase {
    const char* stored;
    bool hasValue;
    bool failed;
};

class GameSaveDataDecode : public test::SavedRecordsFixture, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(GameSaveDataDecode, IntegerKeysReadOnlyWholeThirtyTwoBitNumbers)
{
    const DecodeCase& c = GetParam();
    const SaveLoad<int32_t> loaded = GameSaveData::DecodeInt(c.stored);
    EXPECT_EQ(loaded.value.has_value(), c.hasValue) << c.stored;
    EXPECT_EQ(loaded.Failed(), c.failed) << c.stored << " -> " << loaded.error;
}

// 2147483648 is one above the range and fails instead of wrapping. Empty text counts as a missing
// key and succeeds, but "null" fails here, although the list decoder below accepts it as no value.
INSTANTIATE_TEST_SUITE_P(Cases, GameSaveDataDecode,
                         ::testing::Values(DecodeCase{"7", true, false}, DecodeCase{"-2147483648", true, false},
                                           DecodeCase{"2147483648", false, true}, DecodeCase{"1.5", false, true},
                                           DecodeCase{"\"7\"", false, true}, DecodeCase{"null", false, true},
                                           DecodeCase{"{", false, true}, DecodeCase{"", true, false}),
                         [](const ::testing::TestParamInfo<DecodeCase>& i) {
                             return bb::test::CaseName(i.index, i.param.stored);
                         });

TEST_F(GameSaveDataTest, ListsAndStringsRejectOtherShapes)
{
    EXPECT_EQ(GameSaveData::DecodeIntList("[3,2,1]").value, (std::vector<int32_t>{3, 2, 1}));
    // One element of the wrong type rejects the whole list; the numbers before it are not kept.
    EXPECT_TRUE(GameSaveData::DecodeIntList("[1,\"x\"]").Failed());
    EXPECT_TRUE(GameSaveData::DecodeIntList("{\"a\":1}").Failed());
    EXPECT_FALSE(GameSaveData::DecodeIntList("null").value.has_value());
    EXPECT_FALSE(GameSaveData::DecodeIntList("null").Failed());
    EXPECT_EQ(GameSaveData::DecodeString("\"2024-01-01 00:00:00\"").value, "2024-01-01 00:00:00");
    EXPECT_TRUE(GameSaveData::DecodeString("12").Failed());
    EXPECT_TRUE(GameSaveData::DecodeString("2024-01-01").Failed()) << "unquoted text is not a JSON string";
}

TEST_F(GameSaveDataTest, IsASingleInstanceThatEndsAtShutdown)
{
    GameSaveData* first = GameSaveData::Instance();
    EXPECT_EQ(GameSaveData::Instance(), first);
    // After the shutdown Instance gives null and creates nothing new. The fixture resets the
    // registry around each test, so later tests get a holder again.
    SingletonRegistry::Shutdown();
    EXPECT_EQ(GameSaveData::Instance(), nullptr);
    EXPECT_FALSE(GameSaveData::Exists());
}

} // namespace
} // namespace bb
