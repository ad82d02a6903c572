/*
 * Checks the ladder of ten targets: which one is current, what counts towards it, when progress is
 * stored, and how stored text is read back or repaired. The tests put text under the storage keys
 * with Stored, let the first Targets() call load it, feed events through CheckGameTargetOut and
 * compare the result with OnDisk. EndRun stands for closing the program, so the next Targets()
 * call loads from storage again. Finishing a target also moves the opening set, which is kept
 * under a key of its own and survives damage to the ladder.
 */
#include "data/DataGameTarget.h"

#include "data/SavedRecordsFixture.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace bb {
namespace {

using TargetLadder = test::SavedRecordsFixture;

// The exact text a new install stores. It is compared as a string, so member order and the double
// spaces matter too. Three entries share the description "Bounce  any  ball", which means a target
// is known by its position and not by its text.
const char* const kFreshLadder =
    R"([{"targetDesc":"Bounce  any  ball","currentAmount":0,"targetAmount":100,"finished":false},)"
    R"({"targetDesc":"Touch  upgrade","currentAmount":0,"targetAmount":50,"finished":false},)"
    R"({"targetDesc":"Use  stick  right  side","currentAmount":0,"targetAmount":100,"finished":false},)"
    R"({"targetDesc":"Bounce  any  ball","currentAmount":0,"targetAmount":300,"finished":false},)"
    R"({"targetDesc":"Touch  double","currentAmount":0,"targetAmount":100,"finished":false},)"
    R"({"targetDesc":"Use  stick  left  side","currentAmount":0,"targetAmount":200,"finished":false},)"
    R"({"targetDesc":"Upgrade  to  blue","currentAmount":0,"targetAmount":100,"finished":false},)"
    R"({"targetDesc":"Bounce  any  ball","currentAmount":0,"targetAmount":800,"finished":false},)"
    R"({"targetDesc":"Get  stars","currentAmount":0,"targetAmount":500,"finished":false},)"
    R"({"targetDesc":"Upgrade  to  purple","currentAmount":0,"targetAmount":200,"finished":false}])";

// Loading happens when the instance is first made, so a test has to store its texts before its
// first call here, or call EndRun to get a new load.
DataGameTarget& Targets() { return *DataGameTarget::Instance(); }

// A ladder as an earlier run left it: the first `finished` targets done, `amount` counted on the next.
std::string LadderText(int finished, int amount = 0)
{
    // Starting from the built-in list keeps descriptions and amounts right; only marks and counts
    // differ. `finished` has to be between 0 and 10.
    std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
    for (int i = 0; i < finished; ++i) {
        ladder[i].finished = true;
        ladder[i].currentAmount = ladder[i].targetAmount;
    }
    // With all ten finished there is no next entry to hold the amount, and index 10 would be past
    // the end.
    if (finished < 10)
        ladder[finished].currentAmount = amount;
    return DataGameTargetSave::ListToJson(ladder);
}

// Sends the same event repeatedly; it counts only while `index` is the current unfinished target.
void Count(int index, int times)
{
    for (int i = 0; i < times; ++i)
        Targets().CheckGameTargetOut(index);
}

TEST_F(TargetLadder, FreshInstallWritesTheBuiltInLadderAndOpeningSetZero)
{
    // Making the instance is enough to write both keys; no event or save call is needed.
    const DataGameTarget& targets = Targets();
    EXPECT_EQ(OnDisk("dataGameTargetName"), kFreshLadder);
    EXPECT_EQ(OnDisk("dataStartGameWithName"), "0");
    ASSERT_EQ(targets.GetDataGameTarget().size(), 10u);
    EXPECT_EQ(targets.GetDataGameTarget()[2].targetDesc, "Use  stick  right  side");
    EXPECT_EQ(targets.GetDataGameTarget()[9].targetAmount, 200);
    EXPECT_EQ(targets.mCurrentTargetIndex(), 0);
    ASSERT_NE(targets.mCurrentTarget(), nullptr);
    EXPECT_EQ(targets.mCurrentTarget()->targetDesc, "Bounce  any  ball");
    EXPECT_EQ(targets.GetStartGameWith(), 0);
    EXPECT_EQ(targets.GetTaskProgress(), 0);
}

// Each round makes another target current and sends one event for every index, with -1 and 10 as
// indexes outside the ladder. Just the current target may gain 1; finished ones stay at their full
// amount and later ones at 0. The smallest amount is 50, so a single event never finishes a target
// and moves nothing on.
TEST_F(TargetLadder, EventsCountOnlyForTheCurrentTarget)
{
    for (int current = 0; current < 10; ++current) {
        // Without this the instance of the previous round would stay alive and the newly stored
        // ladder would not be loaded.
        EndRun();
        Stored("dataGameTargetName", LadderText(current));
        ASSERT_EQ(Targets().mCurrentTargetIndex(), current);
        for (int index = -1; index <= 10; ++index)
            Targets().CheckGameTargetOut(index);
        const std::vector<DataGameTargetSave>& ladder = Targets().GetDataGameTarget();
        for (int i = 0; i < 10; ++i) {
            const DataGameTargetSave& t = ladder[i];
            if (i < current)
                EXPECT_EQ(t.currentAmount, t.targetAmount) << current << " " << i;
            else
                EXPECT_EQ(t.currentAmount, i == current ? 1 : 0) << "current " << current << ", target " << i;
        }
    }
}

// Targets 0, 3 and 7 are all "Bounce  any  ball" and 2 is the right side of the stick, so one
// bounce can report four indexes. Only the current target, 0, takes it.
TEST_F(TargetLadder, ABounceRightOfTheBoardCountsForTheFirstTargetOnly)
{
    for (int index : {0, 3, 7, 2})
        Targets().CheckGameTargetOut(index);
    const std::vector<DataGameTargetSave>& ladder = Targets().GetDataGameTarget();
    EXPECT_EQ(ladder[0].currentAmount, 1);
    EXPECT_EQ(ladder[2].currentAmount, 0);
    EXPECT_EQ(ladder[3].currentAmount, 0);
    EXPECT_EQ(ladder[7].currentAmount, 0);
}

TEST_F(TargetLadder, ProgressIsWrittenWhenTheGameEndsOrTheTargetIsReached)
{
    // 99 is one short of the amount of 100, the highest count that does not finish the target and
    // so does not trigger a write.
    Count(0, 99);
    EXPECT_EQ(OnDisk("dataGameTargetName"), kFreshLadder) << "counting alone does not write";
    Targets().UpdateGameTargetProgress();
    EXPECT_EQ(OnDisk("dataGameTargetName"), LadderText(0, 99));

    // Loading again shows that the 99 came from storage and not from memory.
    EndRun();
    EXPECT_EQ(Targets().GetDataGameTarget()[0].currentAmount, 99) << "progress survives a restart";
    EXPECT_EQ(Targets().mCurrentTargetIndex(), 0);
}

TEST_F(TargetLadder, TheLastEventFinishesTheTargetAndTheRestOfTheGameCountsNowhere)
{
    Count(0, 99);
    EXPECT_FALSE(Targets().mCurrentTarget()->finished);
    Targets().CheckGameTargetOut(0);
    // The finished target stays current until UpdateCurrentTarget runs, so this pointer still
    // shows entry 0.
    const DataGameTargetSave* target = Targets().mCurrentTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->finished);
    EXPECT_EQ(target->currentAmount, 100);
    EXPECT_EQ(Targets().GetStartGameWith(), 1);
    EXPECT_EQ(Targets().GetTaskProgress(), 1);
    EXPECT_EQ(OnDisk("dataGameTargetName"), LadderText(1));
    // Finishing target 0 selects opening set 1, and both keys are written at once, without a call
    // to UpdateGameTargetProgress.
    EXPECT_EQ(OnDisk("dataStartGameWithName"), "1");

    // Index 0 must not push the count past 100, and index 1 must not start early although its turn
    // is next.
    for (int index = 0; index < 10; ++index)
        Targets().CheckGameTargetOut(index);
    EXPECT_EQ(Targets().mCurrentTargetIndex(), 0) << "the current target moves on only at the next game";
    EXPECT_EQ(Targets().GetDataGameTarget()[0].currentAmount, 100);
    EXPECT_EQ(Targets().GetDataGameTarget()[1].currentAmount, 0);

    // Moves on to the first unfinished target, and the task figure drops back to 0 with it.
    Targets().UpdateCurrentTarget();
    EXPECT_EQ(Targets().mCurrentTargetIndex(), 1);
    EXPECT_EQ(Targets().mCurrentTarget()->targetDesc, "Touch  upgrade");
    EXPECT_EQ(Targets().GetTaskProgress(), 0);
}

// With 499 of 500 counted, the first of the two events finishes the target and the second is
// dropped, so the count stays at 500. Finishing index 8 selects opening set 9, one above the
// index.
TEST_F(TargetLadder, ADoubleCoinThatNeedsOneMoreCountsOnce)
{
    Stored("dataGameTargetName", LadderText(8, 499));
    Count(8, 2);
    EXPECT_EQ(Targets().GetDataGameTarget()[8].currentAmount, 500);
    EXPECT_TRUE(Targets().GetDataGameTarget()[8].finished);
    EXPECT_EQ(Targets().GetStartGameWith(), 9);
}

TEST_F(TargetLadder, EveryTargetOfTheLadderFinishesAfterItsAmount)
{
    const std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
    for (int i = 0; i < 10; ++i) {
        // Plays the part of the next game's start; in the first round target 0 is current already
        // and stays so.
        Targets().UpdateCurrentTarget();
        ASSERT_EQ(Targets().mCurrentTargetIndex(), i);
        // One event short of the amount, to show that the target finishes on exactly the last one.
        Count(i, ladder[i].targetAmount - 1);
        EXPECT_FALSE(Targets().GetDataGameTarget()[i].finished) << i;
        Targets().CheckGameTargetOut(i);
        EXPECT_TRUE(Targets().GetDataGameTarget()[i].finished) << i;
        EXPECT_EQ(Targets().GetStartGameWith(), i + 1);
    }
    // No unfinished target is left, which is shown as index -1 and a null pointer. Callers have to
    // check for it before using the target.
    Targets().UpdateCurrentTarget();
    EXPECT_EQ(Targets().mCurrentTargetIndex(), -1);
    EXPECT_EQ(Targets().mCurrentTarget(), nullptr);
    EXPECT_EQ(OnDisk("dataGameTargetName"), LadderText(10));
    EXPECT_EQ(OnDisk("dataStartGameWithName"), "10");
}

TEST_F(TargetLadder, WithEveryTargetFinishedNothingCountsTheTaskFigureIsOneAndEveryOpeningSetIsOpen)
{
    Stored("dataGameTargetName", LadderText(10));
    const std::string before = OnDisk("dataGameTargetName");
    EXPECT_EQ(Targets().mCurrentTargetIndex(), -1);
    EXPECT_EQ(Targets().mCurrentTarget(), nullptr);
    for (int index = -1; index <= 10; ++index)
        Targets().CheckGameTargetOut(index);
    // The parsed value is an optional, so this also fails if the stored text could not be read.
    EXPECT_EQ(Targets().GetDataGameTarget(), DataGameTargetSave::ListFromJson(before, DataGameTarget::DefaultTargets()).value);
    EXPECT_EQ(Targets().GetTaskProgress(), 1);
    // Every opening set is open, the strongest (after the last target) too.
    for (int set = 0; set <= 10; ++set)
        EXPECT_TRUE(Targets().IsStartGameWithUnlocked(set)) << set;
    // Ten targets give eleven sets, 0 to 10, so 11 is outside even when everything is finished.
    EXPECT_FALSE(Targets().IsStartGameWithUnlocked(11));
}

TEST_F(TargetLadder, OpeningSetsUnlockWithTheTargetsAndTheChoiceIsKept)
{
    Stored("dataGameTargetName", LadderText(3));
    Stored("dataStartGameWithName", "3");
    EXPECT_EQ(Targets().GetStartGameWith(), 3);
    // A set is open when its number is not above the count of finished targets: with three
    // finished, sets 0 to 3 are open and 4 to 10 are not.
    const bool kUnlocked[] = {true, true, true, true, false, false, false, false, false, false, false};
    for (int set = 0; set < 11; ++set)
        EXPECT_EQ(Targets().IsStartGameWithUnlocked(set), kUnlocked[set]) << set;
    EXPECT_FALSE(Targets().IsStartGameWithUnlocked(-1));
    EXPECT_FALSE(Targets().IsStartGameWithUnlocked(11));

    // The choice is stored right away. After the restart it is still 1, although three finished
    // targets would allow 3, and the ladder position is not affected.
    Targets().SetStartGameWith(1);
    EXPECT_EQ(OnDisk("dataStartGameWithName"), "1");
    EndRun();
    EXPECT_EQ(Targets().GetStartGameWith(), 1);
    EXPECT_EQ(Targets().mCurrentTargetIndex(), 3);
}

TEST_F(TargetLadder, AStoredLadderIsReadWhateverItsMemberOrderAndUnknownMembers)
{
    std::string text = LadderText(2, 7);
    const std::string first = R"({"targetDesc":"Bounce  any  ball","currentAmount":100,"targetAmount":100,"finished":true})";
    // Position 1 is just after the opening bracket, so exactly the first entry is swapped. The new
    // one has another member order, an unknown member and no description.
    text.replace(1, first.size(), R"({"extra":[1],"finished":true,"targetAmount":100,"currentAmount":100})");
    Stored("dataGameTargetName", text);
    LogCapture log;
    EXPECT_EQ(Targets().mCurrentTargetIndex(), 2);
    EXPECT_EQ(Targets().GetDataGameTarget()[2].currentAmount, 7);
    EXPECT_EQ(Targets().GetDataGameTarget()[0].targetDesc, "Bounce  any  ball") << "absent: the built-in value";
    EXPECT_FALSE(log.Contains("InitData exception"));
    EXPECT_EQ(OnDisk("dataGameTargetName"), text) << "a readable ladder is not rewritten";
}

TEST_F(TargetLadder, AMemberOfTheWrongTypeKeepsTheBuiltInValueOfThatTarget)
{
    std::string text = LadderText(0, 0);
    const std::string from = R"("currentAmount":0,"targetAmount":50)";
    // The search text is also the start of the entry with amount 500, but find returns the first
    // match, which is target 1 with its amount of 50.
    text.replace(text.find(from), from.size(), R"("currentAmount":"lots","targetAmount":50)");
    Stored("dataGameTargetName", text);
    LogCapture log;
    EXPECT_EQ(Targets().GetDataGameTarget()[1].currentAmount, 0);
    // The message names the member, so the log shows which value was dropped.
    EXPECT_TRUE(log.Contains("DataGameTargetSave.currentAmount"));
}

// Broken syntax, a wrong root type, an empty list and bytes that are not valid UTF-8 all count as
// damage to the whole ladder. It is logged once and replaced by the built-in one. The opening set
// stays at 4 even though the new ladder has no finished target, because the two keys are loaded
// separately.
TEST_F(TargetLadder, ADamagedLadderIsLoggedAndReplacedAndNothingElseIsLost)
{
    const std::string damagedTexts[] = {"not json", R"([{"targetDesc":)", "{}", R"({"targetDesc":"a"})", "[]",
                                        "\xff", "42", R"("text")"};
    for (const std::string& damaged : damagedTexts) {
        // Every text needs a new load, so the instance of the round before has to go first.
        EndRun();
        Stored("SomeOtherKey", "kept");
        Stored("DataUserSave", R"({"coins":12,"bestScore":3})");
        Stored("dataStartGameWithName", "4");
        Stored("dataGameTargetName", damaged);
        LogCapture log;
        EXPECT_EQ(Targets().mCurrentTargetIndex(), 0) << damaged;
        EXPECT_EQ(log.Count("DataGameTarget InitData exception = "), 1) << damaged;
        EXPECT_EQ(OnDisk("dataGameTargetName"), kFreshLadder) << damaged;
        EXPECT_EQ(Targets().GetStartGameWith(), 4) << damaged;
        EXPECT_EQ(OnDisk("dataStartGameWithName"), "4");
        EXPECT_EQ(OnDisk("SomeOtherKey"), "kept");
        EXPECT_EQ(OnDisk("DataUserSave"), R"({"coins":12,"bestScore":3})");
    }
}

// The ladder as JSON values, to edit one entry at a time.
nlohmann::json LadderJson(int finished, int amount = 0) { return nlohmann::json::parse(LadderText(finished, amount)); }

std::vector<DataGameTargetSave> Ladder(int finished, int amount = 0)
{
    // The second value() throws if the text cannot be read, so a broken helper fails the test
    // instead of giving an empty list.
    return DataGameTargetSave::ListFromJson(LadderText(finished, amount), DataGameTarget::DefaultTargets()).value.value();
}

// `stored` and `repaired` are functions, so the ladders are built when a test runs and not when
// the cases are registered. `current` is the index expected after the repair.
struct LadderRepairCase {
    const char* name;
    std::function<nlohmann::json()> stored;
    std::function<std::vector<DataGameTargetSave>()> repaired;
    int current;
};

class LadderRepair : public test::SavedRecordsFixture, public ::testing::WithParamInterface<LadderRepairCase> {};

// A ladder with an impossible member or of the wrong length is repaired where it is wrong; the
// finished marks and the progress of every entry it holds are kept.
TEST_P(LadderRepair, FixesTheWrongMemberAndKeepsTheProgress)
{
    Stored("dataStartGameWithName", "2");
    Stored("dataGameTargetName", GetParam().stored().dump());
    LogCapture log;
    // Built separately from the loaded ladder, so the check does not depend on the repair itself.
    const std::vector<DataGameTargetSave> expected = GetParam().repaired();
    EXPECT_EQ(Targets().GetDataGameTarget(), expected);
    EXPECT_EQ(Targets().mCurrentTargetIndex(), GetParam().current);
    EXPECT_TRUE(log.Contains("DataGameTarget")) << "the repair is logged";
    EXPECT_FALSE(log.Contains("InitData exception"));
    EXPECT_EQ(OnDisk("dataGameTargetName"), DataGameTargetSave::ListToJson(expected)) << "the repaired ladder is stored";
    EXPECT_EQ(Targets().GetStartGameWith(), 2);
}

// Each case damages a ladder in one way and names the ladder that should come out. The last case
// has the right length but ten entries that are no targets; it is still repaired entry by entry
// and ends as the built-in ladder, without the exception log.
INSTANTIATE_TEST_SUITE_P(
    Cases, LadderRepair,
    ::testing::Values(
        LadderRepairCase{"amounts_of_zero_or_less",
                         [] {
                             nlohmann::json j = LadderJson(2, 7);
                             // Zero and negative amounts both go back to the built-in amount of
                             // that position.
                             j[4]["targetAmount"] = 0;
                             j[5]["targetAmount"] = -5;
                             return j;
                         },
                         [] { return Ladder(2, 7); }, 2},
        LadderRepairCase{"negative_progress",
                         [] {
                             nlohmann::json j = LadderJson(2, 7);
                             // A negative count becomes 0, for the current target and for one
                             // further on alike, so the 7 that was there is not brought back.
                             j[2]["currentAmount"] = -3;
                             j[6]["currentAmount"] = -1;
                             return j;
                         },
                         [] { return Ladder(2, 0); }, 2},
        LadderRepairCase{"progress_past_the_amount",
                         [] {
                             nlohmann::json j = LadderJson(2, 7);
                             // The mark wins over the count: target 1 is finished, so 3 becomes
                             // its full 50. Target 2 is not, so 5000 becomes 99, and one more
                             // event can still finish it.
                             j[1]["currentAmount"] = 3;      // finished: the whole amount
                             j[2]["currentAmount"] = 5000;   // counting: one short of it
                             return j;
                         },
                         [] { return Ladder(2, 99); }, 2},
        LadderRepairCase{"nine_targets",
                         [] {
                             nlohmann::json j = LadderJson(3, 40);
                             // Removes the last target, which the repair adds again from the
                             // built-in list.
                             j.erase(9);
                             return j;
                         },
                         [] { return Ladder(3, 40); }, 3},
        LadderRepairCase{"four_targets",
                         [] {
                             nlohmann::json j = LadderJson(3, 40);
                             // Keeps entries 0 to 3, so the counted 40 sits on the last one left;
                             // the other six come from the built-in list.
                             j.erase(j.begin() + 4, j.end());
                             return j;
                         },
                         [] { return Ladder(3, 40); }, 3},
        LadderRepairCase{"eleven_targets",
                         [] {
                             nlohmann::json j = LadderJson(4, 12);
                             // The eleventh entry is dropped although it is marked finished, so it
                             // does not raise the count of finished targets.
                             j.push_back({{"targetDesc", "x"}, {"currentAmount", 1}, {"targetAmount", 2}, {"finished", true}});
                             return j;
                         },
                         [] { return Ladder(4, 12); }, 4},
        LadderRepairCase{"an_entry_that_is_no_target",
                         [] {
                             nlohmann::json j = LadderJson(2, 7);
                             // Only this position is filled from the built-in list; its neighbours
                             // keep their marks and counts.
                             j[6] = 42;
                             return j;
                         },
                         [] { return Ladder(2, 7); }, 2},
        LadderRepairCase{"no_entry_is_a_target", [] { return nlohmann::json::parse("[1,2,3,4,5,6,7,8,9,10]"); },
                         [] { return DataGameTarget::DefaultTargets(); }, 0}),
    [](const ::testing::TestParamInfo<LadderRepairCase>& param) { return std::string(param.param.name); });

// A stored null is not treated as damage: no exception is logged, and the built-in ladder is
// written as on a new install.
TEST_F(TargetLadder, NullLadderBehavesLikeAMissingOne)
{
    Stored("dataGameTargetName", "null");
    LogCapture log;
    EXPECT_EQ(Targets().mCurrentTargetIndex(), 0);
    EXPECT_FALSE(log.Contains("InitData exception"));
    EXPECT_EQ(OnDisk("dataGameTargetName"), kFreshLadder);
}

TEST_F(TargetLadder, ADamagedOpeningSetIsLoggedAndStartsFromZeroWithoutTouchingTheLadder)
{
    // Here null does count as damage, unlike for the ladder. So do a fraction, a list, plain text
    // and 99999999999, which does not fit a 32-bit int.
    for (const char* damaged : {"abc", "1.5", "null", "[3]", "99999999999"}) {
        EndRun();
        Stored("dataGameTargetName", LadderText(2, 5));
        Stored("dataStartGameWithName", damaged);
        LogCapture log;
        EXPECT_EQ(Targets().GetStartGameWith(), 0) << damaged;
        EXPECT_EQ(log.Count("DataGameTarget InitData exception = "), 1) << damaged;
        EXPECT_EQ(OnDisk("dataStartGameWithName"), "0");
        // The target progress of 5 is still there, because resetting one key must not write the
        // other.
        EXPECT_EQ(OnDisk("dataGameTargetName"), LadderText(2, 5));
    }
}

} // namespace
} // namespace bb
