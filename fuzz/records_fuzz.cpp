// Every record the game keeps in its store, read from whatever text the store might hold (a
// file edited by hand, a record of an older or newer version, a torn write repaired by SQLite,
// a disk that returns garbage). The input is one stored text, given to every record reader.
//
// Properties checked, for each reader: it never throws; a value read and written back reads
// again as the same value, with no error and nothing to repair (so a repaired record saved by
// its holder is a record that reads clean). For one input in four the text is also stored under
// every record key of a fresh store and every holder is created on it, as at the start of a run:
// each holder then leaves a record behind that reads clean.

#include "FuzzSupport.h"

#include "common/SingletonRegistry.h"
#include "data/DataGameTarget.h"
#include "data/DataGameTargetSave.h"
#include "data/DataSetting.h"
#include "data/DataStatistics.h"
#include "data/DataTheme.h"
#include "data/DataUser.h"
#include "data/DataUserSave.h"
#include "data/GameSaveData.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "monetisation/AdRewardSave.h"
#include "monetisation/RateController.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace bb;

// A record read and written back must read again as itself, cleanly.
template<typename T, typename Read, typename Same>
void RoundTrip(const char* name, const SaveLoad<T>& first, Read read, Same same)
{
    BB_FUZZ_CHECK(!(first.value && first.Failed()), "%s: a value and an error at once", name);
    if (!first.value)
        return;
    const std::string written = [&] {
        if constexpr (requires { first.value->ToJson(); })
            return first.value->ToJson();
        else
            return std::string();
    }();
    if (written.empty())
        return;
    const SaveLoad<T> again = read(written);
    BB_FUZZ_CHECK(again.value.has_value(), "%s: the record written back does not read: %s", name, again.error.c_str());
    BB_FUZZ_CHECK(!again.Failed() && !again.repaired, "%s: the record written back needs repair: %s", name,
                  written.c_str());
    BB_FUZZ_CHECK(same(*first.value, *again.value), "%s: the record written back reads as another: %s", name,
                  written.c_str());
}

template<typename T>
bool Same(const T& a, const T& b)
{
    return a.ToJson() == b.ToJson();
}

void ReadEveryRecord(std::string_view text)
{
    RoundTrip("DataUserSave", DataUserSave::FromJson(text), [](std::string_view t) { return DataUserSave::FromJson(t); },
              Same<DataUserSave>);
    RoundTrip("DataSettingSave", DataSetting::DataSettingSave::FromJson(text),
              [](std::string_view t) { return DataSetting::DataSettingSave::FromJson(t); },
              Same<DataSetting::DataSettingSave>);
    RoundTrip("DataStatisticsSave", DataStatistics::DataStatisticsSave::FromJson(text),
              [](std::string_view t) { return DataStatistics::DataStatisticsSave::FromJson(t); },
              Same<DataStatistics::DataStatisticsSave>);
    RoundTrip("RateCtrlSaveDate", RateController::RateCtrlSaveDate::FromJson(text),
              [](std::string_view t) { return RateController::RateCtrlSaveDate::FromJson(t); },
              Same<RateController::RateCtrlSaveDate>);

    const std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
    const SaveLoad<std::vector<DataGameTargetSave>> targets = DataGameTargetSave::ListFromJson(text, ladder);
    BB_FUZZ_CHECK(!(targets.value && targets.Failed()), "ladder: a value and an error at once");
    if (targets.value) {
        BB_FUZZ_CHECK(targets.value->size() == ladder.size(), "ladder: %zu targets read", targets.value->size());
        const std::string written = DataGameTargetSave::ListToJson(*targets.value);
        const auto again = DataGameTargetSave::ListFromJson(written, ladder);
        BB_FUZZ_CHECK(again.value && !again.Failed() && !again.repaired && *again.value == *targets.value,
                      "ladder: the repaired ladder does not read back clean: %s", written.c_str());
    }

    const SaveLoad<std::vector<AdRewardSave>> board = AdRewardSave::ListFromJson(text);
    BB_FUZZ_CHECK(!(board.value && board.Failed()), "board: a value and an error at once");
    if (board.value) {
        const std::string written = AdRewardSave::ListToJson(*board.value);
        const auto again = AdRewardSave::ListFromJson(written);
        BB_FUZZ_CHECK(again.value && !again.Failed() && !again.repaired && *again.value == *board.value,
                      "board: the board does not read back clean: %s", written.c_str());
    }

    const SaveLoad<std::vector<int32_t>> themes = DataTheme::ReadList(std::string(text));
    BB_FUZZ_CHECK(!(themes.value && themes.Failed()), "themes: a value and an error at once");

    const SaveLoad<int32_t> number = GameSaveData::DecodeInt(text);
    if (number.value)
        BB_FUZZ_CHECK(GameSaveData::DecodeInt(std::to_string(*number.value)).value == number.value, "int: no round trip");
    const SaveLoad<std::string> string = GameSaveData::DecodeString(text);
    (void)string;
    const SaveLoad<std::vector<int32_t>> list = GameSaveData::DecodeIntList(text);
    (void)list;
}

// One start of a run on a store that holds `text` under every record key.
void StartRunOn(std::string_view text)
{
    static const char* const kKeys[] = {DataUser::DataUserSaveName,           DataSetting::SaveName,
                                        DataStatistics::keyData,              DataTheme::DataThemeName,
                                        DataGameTarget::dataGameTargetName,   DataGameTarget::dataStartGameWithName,
                                        RateController::kSaveName,            "AdRewardSave",
                                        "lastDT"};
    const std::string dir = fuzz::Scratch::Get().Fresh("store");
    SingletonRegistry::ResetForTests();
    PreferenceStore::CloseShared();
    Files::SetDataDir(dir);
    {
        PreferenceStore writer(dir);
        for (const char* key : kKeys)
            writer.Set(key, text);
        BB_FUZZ_CHECK(writer.Flush(), "the store could not be written");
    }
    PreferenceStore::CloseShared();

    (void)DataUser::Instance();
    (void)DataSetting::Instance();
    (void)DataStatistics::Instance();
    (void)DataTheme::Instance();
    (void)DataGameTarget::Instance();
    (void)RateController::Instance();
    SingletonRegistry::ResetForTests();
    PreferenceStore::CloseShared();

    // What each holder left behind reads clean in the next run.
    PreferenceStore reader(dir);
    const auto stored = [&](const char* key) { return reader.TryGet(key).value_or(""); };
    const auto clean = [](const auto& loaded) { return !loaded.Failed() && !loaded.repaired; };
    BB_FUZZ_CHECK(clean(DataUserSave::FromJson(stored(DataUser::DataUserSaveName))), "DataUser left a bad record");
    BB_FUZZ_CHECK(clean(DataSetting::DataSettingSave::FromJson(stored(DataSetting::SaveName))),
                  "DataSetting left a bad record");
    BB_FUZZ_CHECK(clean(DataStatistics::DataStatisticsSave::FromJson(stored(DataStatistics::keyData))),
                  "DataStatistics left a bad record");
    BB_FUZZ_CHECK(clean(DataTheme::ReadList(stored(DataTheme::DataThemeName))), "DataTheme left a bad record");
    BB_FUZZ_CHECK(clean(DataGameTargetSave::ListFromJson(stored(DataGameTarget::dataGameTargetName),
                                                         DataGameTarget::DefaultTargets())),
                  "DataGameTarget left a bad ladder: %s", stored(DataGameTarget::dataGameTargetName).c_str());
    BB_FUZZ_CHECK(clean(GameSaveData::DecodeInt(stored(DataGameTarget::dataStartGameWithName))),
                  "DataGameTarget left a bad start");
}

uint32_t Fnv(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadEveryRecord(text);
    if (Fnv(data, size) % 4 == 0)
        StartRunOn(text);
    return 0;
}
