// Cost of saving one player record the way the game does at every change: serialise the record,
// store it and flush the store (one committed SQLite transaction with fsync). The per-save
// median and 99th percentile are reported as counters, with their share of a 16.7 ms frame,
// next to two baselines from the same run: serialising alone, and a bare atomic file write
// (write + fsync + rename) of the same bytes, which is the disk's floor for a durable write.

#include "common/SingletonRegistry.h"
#include "data/DataUserSave.h"
#include "data/GameSaveData.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kFrameMicros = 1e6 / 60.0;

// A data folder for the run, removed at exit.
class BenchDir {
public:
    BenchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bb-savebench-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~BenchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["median_frame_pct"] = 100.0 * median / kFrameMicros;
    state.counters["p99_frame_pct"] = 100.0 * p99 / kFrameMicros;
}

template<typename Body>
void TimeEach(benchmark::State& state, Body body)
{
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    ReportPercentiles(state, micros);
}

void BM_GameSaveDataSave(benchmark::State& state)
{
    BenchDir dir;
    bb::Files::SetDataDir(dir.Path());
    bb::PreferenceStore::CloseShared();
    bb::SingletonRegistry::ResetForTests();
    bb::GameSaveData* save = bb::GameSaveData::Instance();
    bb::DataUserSave record{0, 120};
    TimeEach(state, [&] {
        ++record.coins;
        save->Save("DataUserSave", record);
    });
    if (bb::PreferenceStore::Shared().Get("DataUserSave") != record.ToJson())
        state.SkipWithError("the last save is not what the store holds");
    bb::SingletonRegistry::ResetForTests();
    bb::PreferenceStore::CloseShared();
}
BENCHMARK(BM_GameSaveDataSave)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_SerialiseOnly(benchmark::State& state)
{
    bb::DataUserSave record{0, 120};
    TimeEach(state, [&] {
        ++record.coins;
        benchmark::DoNotOptimize(record.ToJson());
    });
}
BENCHMARK(BM_SerialiseOnly)->Unit(benchmark::kMicrosecond);

void BM_AtomicFileWriteBaseline(benchmark::State& state)
{
    BenchDir dir;
    const std::string path = dir.Path() + "/record.json";
    bb::DataUserSave record{0, 120};
    TimeEach(state, [&] {
        ++record.coins;
        if (!bb::Files::WriteAtomic(path, std::string_view(record.ToJson())))
            state.SkipWithError("write failed");
    });
}
BENCHMARK(BM_AtomicFileWriteBaseline)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    bb::Log::SetPrintLevel(bb::LogLevel::Warn);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
