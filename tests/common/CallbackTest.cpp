/*
 * Checks Callback, a list of targets that one call runs in order. Lambdas, bound methods and whole
 * callbacks go in; a token, an object with its method, an owner or another callback takes them out
 * again. The targets write to a log local to the test, so comparing that log shows which ones ran
 * and in what order. The last test changes, and even destroys, the list from inside a running
 * call.
 */
#include "common/Callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb {
namespace {

// Holds only a pointer to the log, so the vector must outlive each call made through a bound
// method.
struct Recorder {
    std::vector<std::string>* log;
    void OnA() { log->push_back("A"); }
    void OnB() { log->push_back("B"); }
    void OnValue(int v) { log->push_back("v" + std::to_string(v)); }
    void OnText(const std::string& s) { log->push_back(s); }
};

TEST(Callback, RunsEveryTargetInOrderWithUpToFourArguments)
{
    std::vector<std::string> log;
    Callback<> none;
    none(); // no targets: nothing happens
    EXPECT_FALSE(none);

    Callback<int, std::string, double, char> four;
    // std::to_string writes a double with six decimals, which is why 0.5 appears as 0.500000 in
    // the expected text.
    four.Add([&](int a, std::string b, double c, char d) { log.push_back(std::to_string(a) + b + std::to_string(c) + d); });
    four.Add([&](int a, const std::string&, double, char) { log.push_back("second " + std::to_string(a)); });
    four(1, "x", 0.5, 'z');
    EXPECT_EQ(log, (std::vector<std::string>{"1x0.500000z", "second 1"}));
    EXPECT_EQ(four.Count(), 2u);
}

TEST(Callback, CombinesAndRemovesLikeAMulticastDelegate)
{
    std::vector<std::string> log;
    Recorder r{&log};
    Callback<> a = Callback<>::Method(&r, &Recorder::OnA);
    Callback<> b = Callback<>::Method(&r, &Recorder::OnB);
    Callback<> all = a + b + a;
    all();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));

    log.clear();
    all -= a; // the last A goes
    all();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));

    log.clear();
    all -= Callback<>::Method(&r, &Recorder::OnB); // a new binding of the same object and method
    all -= Callback<>::Method(&r, &Recorder::OnB); // not there any more: nothing happens
    all();
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));

    log.clear();
    Callback<> ab = a + b;
    // The list is now A, A, B. Taking out A, B as a run matches from the second entry and leaves
    // the first A.
    Callback<> aab = a + ab;
    aab -= ab; // removes the run "A, B", not the first A
    aab();
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

TEST(Callback, CopiesAreIndependentValues)
{
    std::vector<std::string> log;
    Recorder r{&log};
    Callback<int> original = Callback<int>::Method(&r, &Recorder::OnValue);
    Callback<int> copy = original;
    copy.Remove(&r, &Recorder::OnValue);
    original(3);
    copy(4);
    EXPECT_EQ(log, (std::vector<std::string>{"v3"}));
}

TEST(Callback, TokensRemoveLambdasAndOwnersRemoveAllTheirMethods)
{
    std::vector<std::string> log;
    Recorder r{&log};
    Callback<std::string> c;
    // Two lambdas can't be compared as an object and method can, so the id returned by Add is kept
    // for the removal.
    const CallbackId lambda = c.Add([&](const std::string& s) { log.push_back("lambda " + s); });
    c.Add(&r, &Recorder::OnText); // const& parameter binds to a by-value argument
    c.Add(&r, &Recorder::OnText);
    c("x");
    EXPECT_EQ(log.size(), 3u);

    log.clear();
    EXPECT_TRUE(c.Remove(lambda));
    // An id works once: after its target is gone, Remove reports false.
    EXPECT_FALSE(c.Remove(lambda));
    c.RemoveAll(&r);
    c("y");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(c);
}

TEST(Callback, ChangesDuringAnInvocationApplyToTheNextOne)
{
    std::vector<std::string> log;
    auto holder = std::make_unique<Callback<>>();
    // The first target captures this by reference and reads it only when it runs, so it must be
    // assigned before the call.
    CallbackId second;
    holder->Add([&] {
        log.push_back("first");
        holder->Remove(second);
        holder->Add([&] { log.push_back("added"); });
    });
    second = holder->Add([&] { log.push_back("second"); });
    (*holder)();
    // A call works on the targets present when it began: the removed one still runs and the added
    // one waits.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    (*holder)();
    // This call adds another "added" target, which again doesn't run yet, so the word appears
    // once.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));

    // A target may destroy the callback that is running it.
    log.clear();
    // The call goes through a raw pointer because the target empties holder. The pointer dangles
    // once that target has run.
    Callback<>* raw = holder.get();
    raw->Clear();
    raw->Add([&] {
        holder.reset();
        // Reads its capture after the callback is gone, so the call itself has to keep the running
        // closure alive.
        log.push_back("destroyed own callback");
    });
    raw->Add([&] { log.push_back("still ran"); });
    (*raw)();
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed own callback", "still ran"}));
}

} // namespace
} // namespace bb
