/*
 * Tracks progress along a ladder of targets and the opening set for the next game. Construction
 * loads both records and then picks the first unfinished target, and CheckGameTargetOut counts
 * events against it. Finishing a target does not move currentTargetIndex: it keeps pointing at the
 * finished one, which ignores further events, until UpdateCurrentTarget runs again. Ladder and
 * opening set are separate records, so code that changes one must save that one.
 */
#include "data/DataGameTarget.h"

#include "data/GameSaveData.h"
#include "engine/core/Log.h"

#include <limits>

namespace bb {

// A stored ladder carries its own texts and amounts, which win over these; the position in the
// list ties a stored entry to its default.
std::vector<DataGameTargetSave> DataGameTarget::DefaultTargets()
{
    return {
        {"Bounce  any  ball", 100},       {"Touch  upgrade", 50},   {"Use  stick  right  side", 100},
        {"Bounce  any  ball", 300},       {"Touch  double", 100},   {"Use  stick  left  side", 200},
        {"Upgrade  to  blue", 100},       {"Bounce  any  ball", 800}, {"Get  stars", 500},
        {"Upgrade  to  purple", 200},
    };
}

DataGameTarget::DataGameTarget()
{
    InitData();
    UpdateCurrentTarget();
}

void DataGameTarget::InitData()
{
    const std::vector<DataGameTargetSave> defaults = DefaultTargets();
    // Set before storage is asked for, so a null GameSaveData still leaves a complete ladder in
    // memory.
    dataGameTarget = defaults;
    GameSaveData* storage = GameSaveData::Instance();
    if (storage == nullptr)
        return;

    const std::string stored = storage->GetData(dataGameTargetName);
    SaveLoad<std::vector<DataGameTargetSave>> ladder;
    if (!stored.empty())
        ladder = DataGameTargetSave::ListFromJson(stored, defaults);
    if (ladder.Failed()) {
        // The old text is logged here because the save below overwrites it.
        Log::Warn("DataGameTarget InitData exception = {}", Log::Quote(ladder.error));
        Log::Warn("DataGameTarget replacing the unreadable {} record: {}", dataGameTargetName, Log::Quote(stored));
    }
    if (ladder.value) {
        dataGameTarget = std::move(*ladder.value);
        if (ladder.repaired)
            SaveDataGameTarget();
    } else {
        SaveDataGameTarget();
    }

    SaveLoad<int32_t> startWith = storage->Load<int32_t>(dataStartGameWithName);
    if (startWith.Failed()) {
        Log::Warn("DataGameTarget InitData exception = {}", Log::Quote(startWith.error));
        Log::Warn("DataGameTarget replacing the unreadable {} record: {}", dataStartGameWithName,
                  Log::Quote(storage->GetData(dataStartGameWithName)));
    }
    dataStartGameWith = startWith.value.value_or(0);
    SaveDataStartGameWith();
}

void DataGameTarget::UpdateCurrentTarget()
{
    currentTargetIndex = -1;
    for (size_t i = 0; i < dataGameTarget.size(); ++i) {
        if (!dataGameTarget[i].finished) {
            currentTargetIndex = static_cast<int>(i);
            return;
        }
    }
}

const DataGameTargetSave* DataGameTarget::mCurrentTarget() const
{
    if (currentTargetIndex < 0 || currentTargetIndex >= static_cast<int>(dataGameTarget.size()))
        return nullptr;
    return &dataGameTarget[static_cast<size_t>(currentTargetIndex)];
}

// With target 0 at 99 of 100, one more event makes it 100, marks it finished, selects opening set
// 1 and saves both records; at 98 the event only raises the count in memory.
void DataGameTarget::CheckGameTargetOut(int index)
{
    if (index != currentTargetIndex || currentTargetIndex < 0 ||
        currentTargetIndex >= static_cast<int>(dataGameTarget.size()))
        return;
    DataGameTargetSave& target = dataGameTarget[static_cast<size_t>(currentTargetIndex)];
    if (target.finished)
        return;
    // Stopping at the largest int avoids signed overflow, which is undefined.
    if (target.currentAmount < std::numeric_limits<int>::max())
        ++target.currentAmount;
    // Progress below the amount stays in memory until the game ends.
    if (target.currentAmount < target.targetAmount)
        return;
    target.currentAmount = target.targetAmount;
    target.finished = true;
    // Replaces a set chosen earlier through SetStartGameWith.
    dataStartGameWith = index + 1;
    Log::Info("DataGameTarget target {} \"{}\" finished; the next game starts with set {}", index, target.targetDesc,
              dataStartGameWith);
    SaveDataGameTarget();
    SaveDataStartGameWith();
}

void DataGameTarget::UpdateGameTargetProgress() { SaveDataGameTarget(); }

void DataGameTarget::SaveDataGameTarget()
{
    if (GameSaveData* storage = GameSaveData::Instance())
        storage->SaveText(dataGameTargetName, DataGameTargetSave::ListToJson(dataGameTarget));
}

void DataGameTarget::SaveDataStartGameWith()
{
    if (GameSaveData* storage = GameSaveData::Instance())
        storage->Save(dataStartGameWithName, static_cast<int32_t>(dataStartGameWith));
}

void DataGameTarget::SetStartGameWith(int index)
{
    dataStartGameWith = index;
    SaveDataStartGameWith();
}

bool DataGameTarget::IsStartGameWithUnlocked(int index) const
{
    if (index == 0)
        return true;
    // The upper bound is the size itself, since set i depends on target i - 1: with ten targets,
    // set 10 looks at entry 9.
    if (index < 1 || index > static_cast<int>(dataGameTarget.size()))
        return false;
    return dataGameTarget[static_cast<size_t>(index - 1)].finished;
}

int DataGameTarget::GetTaskProgress() const
{
    const DataGameTargetSave* target = mCurrentTarget();
    if (target == nullptr)
        return 1;
    // Keeps a zero amount out of the division below.
    if (target->targetAmount <= 0)
        return target->finished ? 1 : 0;
    return target->currentAmount / target->targetAmount;
}

} // namespace bb
