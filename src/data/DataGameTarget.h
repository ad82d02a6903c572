#pragma once

#include "common/ProcessSingleton.h"
#include "data/DataGameTargetSave.h"

#include <vector>

namespace bb {

// The ladder of ten challenge targets, played in order, and the opening ball set the next game
// starts with. Events in play count for the current target only (the first unfinished one);
// finishing target i selects opening set i + 1 and saves both records. The current target
// moves on only at UpdateCurrentTarget (the next game, or the challenge screen), so the rest of
// the game that finished a target counts nowhere.
//
// Stored under "dataGameTargetName" (the ladder, a JSON array of ten target objects) and
// "dataStartGameWithName" (a JSON integer). A missing or unreadable ladder is logged
// ("InitData exception = ") and replaced by the built-in one; the other record is untouched.
// A ladder with impossible members or of the wrong length is repaired where it is wrong
// (DataGameTargetSave::ListFromJson), keeping its progress, and saved.
// Single instance, main thread only.
class DataGameTarget : public ProcessSingleton<DataGameTarget> {
public:
    static constexpr const char* dataGameTargetName = "dataGameTargetName";
    static constexpr const char* dataStartGameWithName = "dataStartGameWithName";
    static constexpr int kTargetCount = 10;
    // Opening sets 0 to 10: set 0 always, set i once target i - 1 is finished.
    static constexpr int kStartGameWithCount = kTargetCount + 1;

    // The ten built-in targets with no progress.
    static std::vector<DataGameTargetSave> DefaultTargets();

    // Makes the first unfinished target current (index -1 and none when all are finished).
    void UpdateCurrentTarget();
    // Counts one event for target `index`; ignored unless it is the current, unfinished target.
    void CheckGameTargetOut(int index);
    // Saves the ladder (called when a game is given up or left).
    void UpdateGameTargetProgress();
    void SaveDataGameTarget();
    void SaveDataStartGameWith();
    // The ladder itself, ten entries in ladder order.
    const std::vector<DataGameTargetSave>& GetDataGameTarget() const { return dataGameTarget; }
    // Sets the opening set of the next game and saves it. The value is stored as given; the
    // game reads values below 0 as set 0 and values past the last as the last set.
    void SetStartGameWith(int index);
    int GetStartGameWith() const { return dataStartGameWith; }
    // Whether opening set `index` may be chosen: set 0 always, set i when target i - 1 is finished.
    bool IsStartGameWithUnlocked(int index) const;

    // Index of the current target, -1 when all are finished.
    int mCurrentTargetIndex() const { return currentTargetIndex; }
    // The current target; nullptr when all are finished.
    const DataGameTargetSave* mCurrentTarget() const;

    // The figure the game-over event carries after ",task%:": the current target's
    // currentAmount / targetAmount in integer division (0 while counting, 1 once reached).
    // With every target finished there is no current target, and the figure is 1: the whole
    // ladder is reached.
    int GetTaskProgress() const;

private:
    friend ProcessSingleton;
    DataGameTarget();
    // Loads the ladder (built-in when missing or unreadable, then saved) and the opening set
    // (0 when missing or unreadable), and saves the opening set.
    void InitData();

    std::vector<DataGameTargetSave> dataGameTarget;
    int dataStartGameWith = 0;
    int currentTargetIndex = -1;
};

} // namespace bb
