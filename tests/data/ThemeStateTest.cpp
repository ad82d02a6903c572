/*
 * Checks how DataTheme loads, repairs, changes and saves its list of theme states, where 0 is
 * locked, 1 is owned and 2 is selected. A test places raw text under "DataThemeName" with Stored,
 * reaches the list through Themes(), and compares both the list in memory and the text that OnDisk
 * returns. The text has to be placed before the list is first used, so loops that try several
 * lists call EndRun before storing the next one.
 */
#include "data/DataTheme.h"

#include "data/SavedRecordsFixture.h"
#include "engine/TestCaseName.h"
#include "engine/core/Log.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb {
namespace {

using ThemeState = test::SavedRecordsFixture;

// The instance is asked for on each call rather than kept, so no reference is held across an
// EndRun.
DataTheme& Themes() { return *DataTheme::Instance(); }

TEST_F(ThemeState, FreshInstallOwnsAndSelectsTheFirstTheme)
{
    EXPECT_EQ(Themes().GetDataThemes(), (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(Themes().GetCurrentThemeId(), 0);
    // No setter has run here, so loading alone must have written the default list.
    EXPECT_EQ(OnDisk("DataThemeName"), "[2,0,0]");
}

// Both lists are compared as raw text, so expected must be in the compact form without spaces in
// which the list is saved.
struct SetCase {
    const char* stored;
    int index;
    int32_t state;
    const char* expected;
};

class ThemeChanges : public test::SavedRecordsFixture, public ::testing::WithParamInterface<SetCase> {};

TEST_P(ThemeChanges, SelectingDeselectsTheOthersAndEveryChangeIsSaved)
{
    Stored("DataThemeName", GetParam().stored);
    Themes().SetDataTheme(GetParam().index, GetParam().state);
    // Checking before EndRun shows that the change is saved at once; the second check shows that
    // ending the run does not write something else over it.
    EXPECT_EQ(OnDisk("DataThemeName"), GetParam().expected);
    EndRun();
    EXPECT_EQ(OnDisk("DataThemeName"), GetParam().expected);
}

// Setting a theme to 2 turns any other 2 into 1 and leaves the zeros alone: in "[2,2,0]" both
// selected themes drop to 1 when index 2 is selected. Setting a theme to 1 does not move the
// selection, so "[2,0,0]" becomes "[2,0,1]".
INSTANTIATE_TEST_SUITE_P(Cases, ThemeChanges,
                         ::testing::Values(SetCase{"[2,0,0]", 1, 2, "[1,2,0]"}, // bought and selected at once
                                           SetCase{"[1,1,2]", 0, 2, "[2,1,1]"}, SetCase{"[2,1,1]", 0, 2, "[2,1,1]"},
                                           SetCase{"[2,0,0]", 2, 1, "[2,0,1]"}, SetCase{"[2,2,0]", 2, 2, "[1,1,2]"},
                                           SetCase{"[2,0,0,0]", 3, 2, "[1,0,0,2]"}),
                         [](const ::testing::TestParamInfo<SetCase>& i) {
                             return bb::test::CaseName(i.index, fmt::format("{} set {} to {}", i.param.stored, i.param.index, i.param.state));
                         });

TEST_F(ThemeState, ABadIndexOrStateChangesNothing)
{
    // With three themes the valid indices are 0 to 2, so 3 is the first one past the end; the last
    // two pairs have a good index but a state just outside 0 to 2.
    const std::pair<int, int32_t> kBad[] = {{3, 2}, {-1, 2}, {100000, 1}, {1, 3}, {1, -1}};
    for (const auto& [index, state] : kBad) {
        LogCapture log;
        Themes().SetDataTheme(index, state);
        EXPECT_TRUE(log.Contains("DataTheme SetDataTheme")) << index << " " << state;
        EXPECT_EQ(Themes().GetDataThemes(), (std::vector<int32_t>{2, 0, 0}));
    }
    EXPECT_EQ(OnDisk("DataThemeName"), "[2,0,0]");
}

TEST_F(ThemeState, TheCurrentThemeIsTheFirstSelectedOneElseTheFirst)
{
    // "[1,1,1]" has no selected theme, so the id falls back to 0, yet the text stays as it is
    // because each entry is valid. Only a list that needed a repair gets a selection written into
    // it.
    const std::pair<const char*, int> kCases[] = {{"[2,0,0]", 0}, {"[1,2,0]", 1}, {"[1,1,2]", 2},
                                                  {"[1,1,1]", 0}, {"[1,0,0,2]", 3}};
    for (const auto& [stored, id] : kCases) {
        EndRun();
        Stored("DataThemeName", stored);
        EXPECT_EQ(Themes().GetCurrentThemeId(), id) << stored;
        EXPECT_EQ(OnDisk("DataThemeName"), stored) << "a stored list is used unchanged";
    }
}

TEST_F(ThemeState, ADamagedListIsLoggedAndReplacedAndNothingElseIsLost)
{
    // Some of these texts do not parse at all, while "{}", "[]", "2" and the object are good JSON
    // but not a list with entries. Both kinds end in the default list.
    for (const char* damaged : {"x", "{}", "[]", "[2,0,", "\xff", "2", R"({"themes":[1,2]})"}) {
        EndRun();
        Stored("SomeOtherKey", "kept");
        Stored("dataStartGameWithName", "5");
        Stored("DataThemeName", damaged);
        LogCapture log;
        EXPECT_EQ(Themes().GetDataThemes(), (std::vector<int32_t>{2, 0, 0})) << damaged;
        EXPECT_EQ(log.Count("DataTheme InitData exception = "), 1) << damaged;
        EXPECT_EQ(OnDisk("DataThemeName"), "[2,0,0]");
        EXPECT_EQ(OnDisk("SomeOtherKey"), "kept");
        EXPECT_EQ(OnDisk("dataStartGameWithName"), "5");
    }
}

struct RepairCase {
    const char* stored;
    std::vector<int32_t> repaired;
};

class ThemeRepair : public test::SavedRecordsFixture, public ::testing::WithParamInterface<RepairCase> {};

// A list with an impossible entry keeps every theme the player bought: a state that is not 0, 1
// or 2 becomes locked, a second selected theme becomes owned, the first theme is always owned,
// and a repaired list without a selected theme selects the first one.
TEST_P(ThemeRepair, KeepsTheBoughtThemesAndFixesOnlyTheWrongEntries)
{
    Stored("SomeOtherKey", "kept");
    Stored("DataThemeName", GetParam().stored);
    LogCapture log;
    EXPECT_EQ(Themes().GetDataThemes(), GetParam().repaired) << GetParam().stored;
    EXPECT_TRUE(log.Contains("DataTheme ")) << GetParam().stored;
    // This tells a repair from a replacement: the whole list is given up only on the path that
    // logs the exception.
    EXPECT_FALSE(log.Contains("InitData exception")) << GetParam().stored;
    EXPECT_EQ(OnDisk("DataThemeName"), fmt::format("[{}]", fmt::join(GetParam().repaired, ",")))
        << "the repaired list is stored";
    EXPECT_EQ(OnDisk("SomeOtherKey"), "kept");
}

// "[0,2,2]" becomes 1,2,1: the first theme is raised to owned, the second keeps the selection and
// the third drops to owned. In "[2.5,0,0]" the first entry is locked, then owned, then selected
// because nothing else is. 1099511627776 is 2 to the power 40, whose low 32 bits are zero, so
// silent narrowing would give the same list and only the log check would notice.
INSTANTIATE_TEST_SUITE_P(Cases, ThemeRepair,
                         ::testing::Values(RepairCase{"[2,2,2]", {2, 1, 1}}, RepairCase{"[1,2,5]", {1, 2, 0}},
                                           RepairCase{"[0,2,2]", {1, 2, 1}}, RepairCase{"[2,0,7]", {2, 0, 0}},
                                           RepairCase{"[1,1,-4]", {2, 1, 0}}, RepairCase{R"([1,"a"])", {2, 0, 0}},
                                           RepairCase{"[2.5,0,0]", {2, 0, 0}}, RepairCase{"[-1,0,0]", {2, 0, 0}},
                                           RepairCase{"[[2],0,0]", {2, 0, 0}}, RepairCase{"[0,0,0]", {2, 0, 0}},
                                           RepairCase{"[1,1,2,2]", {1, 1, 2, 1}},
                                           RepairCase{"[1,2,1099511627776]", {1, 2, 0}}),
                         [](const ::testing::TestParamInfo<RepairCase>& i) {
                             return bb::test::CaseName(i.index, i.param.stored);
                         });

TEST_F(ThemeState, NullBehavesLikeAMissingList)
{
    Stored("DataThemeName", "null");
    LogCapture log;
    EXPECT_EQ(Themes().GetCurrentThemeId(), 0);
    EXPECT_FALSE(log.Contains("InitData exception"));
    EXPECT_EQ(OnDisk("DataThemeName"), "[2,0,0]");
}

TEST_F(ThemeState, AShortListKeepsItsThemesAndTheMissingOnesStartLocked)
{
    Stored("DataThemeName", "[1,2]");
    LogCapture log;
    EXPECT_EQ(Themes().GetDataThemes(), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(Themes().GetCurrentThemeId(), 1);
    // The message gives the stored length, 2, not the length of 3 after the missing theme is added
    // as 0.
    EXPECT_TRUE(log.Contains("DataTheme stored list has 2 themes"));
    EXPECT_EQ(OnDisk("DataThemeName"), "[1,2,0]");
}

} // namespace
} // namespace bb
