// The balance simulator on a real Slurm cluster: each case boots a private single-node cluster
// (tools/slurm/local-cluster: munge with its own key and socket, slurmctld and slurmd on free
// loopback ports, state and spool in the case's scratch folder), submits a sweep with
// `bounceback simulate submit`, and stops the cluster at the end. Skipped where Slurm is not
// installed. Each case takes some seconds of four cores.

#include "app/GameProcess.h"
#include "engine/platform/Files.h"
#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using bb::Files;
using bb::test::RunCommand;
using bb::test::RunResult;
using bb::test::ScratchDir;

std::string ClusterScript() { return (fs::path(BB_RESOURCE_DIR).parent_path() / "tools/slurm/local-cluster").string(); }

bool SlurmInstalled()
{
    for (const char* tool : {"slurmctld", "slurmd", "munged"})
        if (RunCommand(std::string("PATH=$PATH:/usr/sbin command -v ") + tool + " >/dev/null").exitCode != 0)
            return false;
    return RunCommand("command -v sbatch >/dev/null").exitCode == 0;
}

// Waits up to `seconds` for `done`, looking twice a second.
bool WaitFor(const std::function<bool()>& done, int seconds)
{
    for (int i = 0; i < seconds * 2; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return done();
}

// `text` as one shell word.
std::string Quoted(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The digits after `label` in `text` ("array job 12: ..." with "array job "); "" without.
std::string NumberAfter(const std::string& text, const std::string& label, const char* digits = "0123456789")
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return {};
    const size_t from = at + label.size();
    return text.substr(from, text.find_first_not_of(digits, from) - from);
}

// The job id a submission's output gives after `label` ("array", "merge").
std::string JobId(const std::string& out, const std::string& label) { return NumberAfter(out, label + " job "); }

class SlurmClusterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SlurmInstalled())
            GTEST_SKIP() << "Slurm is not installed (slurm-wlm and munge: scripts/install-deps)";
        const RunResult started = RunCommand(ClusterScript() + " start " + (mDir / "cluster") + " 4 2>&1");
        ASSERT_EQ(started.exitCode, 0) << started.out;
        mStarted = true;
        const std::string prefix = "export SLURM_CONF=";
        const size_t at = started.out.find(prefix);
        ASSERT_NE(at, std::string::npos) << started.out;
        const std::string conf = started.out.substr(at + prefix.size(), started.out.find('\n', at) - at - prefix.size());
        ::setenv("SLURM_CONF", conf.c_str(), 1);
    }

    void TearDown() override
    {
        if (mStarted) {
            const RunResult stopped = RunCommand(ClusterScript() + " stop " + (mDir / "cluster") + " 2>&1");
            EXPECT_EQ(stopped.exitCode, 0) << stopped.out;
        }
    }

    RunResult Simulate(const std::string& args) const
    {
        return RunCommand(fmt::format("{} simulate {} 2>&1", BB_BOUNCEBACK_EXE, args));
    }

    // True once the job has left the queue (finished, failed or cancelled).
    static bool Gone(const std::string& job)
    {
        const RunResult q = RunCommand("squeue -h -j " + job + " -o %i 2>/dev/null");
        return q.exitCode == 0 && q.out.find_first_not_of(" \n") == std::string::npos;
    }

    static std::string State(const std::string& job)
    {
        const std::string out = RunCommand("scontrol -o show job " + job + " 2>/dev/null").out;
        return NumberAfter(out, "JobState=", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    }

    // The same games played on this machine alone: the report every submission must give.
    std::string OneMachineReport(const std::string& run)
    {
        const RunResult one = Simulate(run + " --jobs 4 --out " + (mDir / "one"));
        EXPECT_EQ(one.exitCode, 0) << one.out;
        return Files::ReadAll(mDir / "one/report.json").data;
    }

    ScratchDir mDir;
    bool mStarted = false;
};

constexpr const char* kRun = "--games 32 --seed 9 --skill 0.1 --max-game-minutes 3 --no-plots";

} // namespace

// 32 games in 4 array tasks of one CPU each and a merge after them: the merged report is the
// same file byte for byte as the one-machine run of the same games. The output folder's name
// holds quotes, a command, a space and Slurm's pattern sign: it stays a name.
TEST_F(SlurmClusterTest, ASweepInFourTasksMergesToTheOneMachineReport)
{
    const std::string out = mDir / "sweep it's $(touch INJECTED) 100%";
    const RunResult submitted = Simulate(fmt::format("submit {} --shards 4 --out {}", kRun, Quoted(out)));
    ASSERT_EQ(submitted.exitCode, 0) << submitted.out;
    const std::string array = JobId(submitted.out, "array"), merge = JobId(submitted.out, "merge");
    ASSERT_FALSE(array.empty()) << submitted.out;
    ASSERT_FALSE(merge.empty()) << submitted.out;
    EXPECT_NE(submitted.out.find("shards 1-4 of 4, 1 CPU each"), std::string::npos) << submitted.out;
    EXPECT_NE(submitted.out.find("report: " + out + "/report/report.json"), std::string::npos) << submitted.out;

    const std::string reference = OneMachineReport(kRun);
    ASSERT_TRUE(WaitFor([&] { return Gone(merge); }, 600)) << "the sweep did not finish";
    EXPECT_EQ(State(merge), "COMPLETED") << Files::ReadAll(out + "/slurm/merge.log").data;
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(fs::exists(out + "/shards/shard-" + std::to_string(k) + "/run.json")) << k;
    ASSERT_TRUE(fs::exists(out + "/report/report.json")) << Files::ReadAll(out + "/slurm/merge.log").data;
    EXPECT_EQ(Files::ReadAll(out + "/report/report.json").data, reference) << "the merged report differs from the one-machine run";
    EXPECT_TRUE(fs::exists(out + "/slurm/shard-4.log")) << "each task's log under its own name";
    for (const std::string& where : {out, mDir.Path(), fs::current_path().string()})
        EXPECT_FALSE(fs::exists(where + "/INJECTED")) << "a folder's name was run as a command in " << where;
}

// A task cancelled part way (as a time limit or a preemption does) leaves its shard's folder
// absent and the merge is not run; --resume submits that shard alone, and the merge then gives
// the one-machine report.
TEST_F(SlurmClusterTest, ACancelledTaskIsPlayedAgainByResume)
{
    const std::string out = mDir / "sweep";
    // Game 2 (shard 3 of 4) hangs: its task is still running when the others are done.
    const RunResult submitted =
        Simulate(fmt::format("submit {} --shards 4 --test-hang-game 2 --stall-seconds 600 --out {}", kRun, out));
    ASSERT_EQ(submitted.exitCode, 0) << submitted.out;
    const std::string array = JobId(submitted.out, "array"), merge = JobId(submitted.out, "merge");
    ASSERT_FALSE(array.empty()) << submitted.out;
    ASSERT_TRUE(WaitFor(
        [&] {
            return fs::exists(out + "/shards/shard-1") && fs::exists(out + "/shards/shard-2") &&
                   fs::exists(out + "/shards/shard-4");
        },
        600))
        << "the other shards were not played";
    EXPECT_EQ(State(array + "_3"), "RUNNING");
    ASSERT_EQ(RunCommand("scancel " + array + "_3").exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return Gone(array) && Gone(merge); }, 120));
    EXPECT_FALSE(fs::exists(out + "/shards/shard-3")) << "a cancelled shard leaves no folder";
    EXPECT_NE(State(merge), "COMPLETED");
    EXPECT_FALSE(fs::exists(out + "/report"));
    const RunResult partial = Simulate(fmt::format("merge --no-plots {0}/shards/shard-1 {0}/shards/shard-2 "
                                                   "{0}/shards/shard-4 --out {1}",
                                                   out, mDir / "partial"));
    EXPECT_EQ(partial.exitCode, 3);
    EXPECT_NE(partial.out.find("1 of the run's 4 shards is missing: 3"), std::string::npos) << partial.out;

    // Submitting the whole run again into the same folder is refused; --resume plays shard 3.
    EXPECT_EQ(Simulate(fmt::format("submit {} --shards 4 --out {}", kRun, out)).exitCode, 2);
    const RunResult resumed = Simulate(fmt::format("submit {} --shards 4 --resume --out {}", kRun, out));
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    EXPECT_NE(resumed.out.find("shards 3 of 4"), std::string::npos) << resumed.out;
    const std::string again = JobId(resumed.out, "merge");
    ASSERT_FALSE(again.empty()) << resumed.out;
    const std::string reference = OneMachineReport(kRun);
    ASSERT_TRUE(WaitFor([&] { return Gone(again); }, 600)) << "the resumed sweep did not finish";
    EXPECT_EQ(State(again), "COMPLETED") << Files::ReadAll(out + "/slurm/merge.log").data;
    ASSERT_TRUE(fs::exists(out + "/report/report.json")) << Files::ReadAll(out + "/slurm/merge.log").data;
    EXPECT_EQ(Files::ReadAll(out + "/report/report.json").data, reference) << "the resumed report differs from the one-machine run";

    // Resuming a different run into the folder is refused: its shards are of this one.
    const RunResult other = Simulate("submit --games 32 --seed 10 --skill 0.1 --max-game-minutes 3 --no-plots "
                                     "--shards 4 --resume --out " +
                                     out);
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.out.find("is not shard 1 of 4 of this run"), std::string::npos) << other.out;
}
