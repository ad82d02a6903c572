/*
 * Gives each strategy test an empty singleton registry, a fixed random seed and online parameters
 * served from a map. Tests call Online first and ResetAllData after it, then inspect the instance
 * through Tables and Ball.
 */
#pragma once

#include "common/OnlineParams.h"
#include "common/SingletonRegistry.h"
#include "data/DataGameStrategy.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace bb::test {

// A fresh strategy per test with online parameters the test sets; the per-volley info lines
// are not printed (captures still see them).
class StrategyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletonRegistry::ResetForTests();
        Log::SetPrintLevel(LogLevel::Warn);
        Random::Seed(20240611);
        // The provider shares ownership of the map, so it sees what Online writes later and never
        // outlives its data.
        auto params = mParams;
        OnlineParams::SetProvider([params](const std::string& key) {
            const auto it = params->find(key);
            return it == params->end() ? std::string() : it->second;
        });
    }
    void TearDown() override
    {
        OnlineParams::SetProvider({});
        Log::SetPrintLevel(LogLevel::Info);
        SingletonRegistry::ResetForTests();
    }

    void Online(const std::string& startOpts, const std::string& ballOpts)
    {
        (*mParams)["game_start_opts"] = startOpts;
        (*mParams)["game_ball_opts"] = ballOpts;
    }

    static DataGameStrategy& Tables() { return *DataGameStrategy::Instance(); }

    // The reference points into the live table and is good only until the table is refilled. An
    // unknown count fails the test but still returns a valid default entry.
    static const BallStrategy& Ball(int ballNum)
    {
        for (const BallStrategy& ball : Tables().ballStrategy) {
            if (ball.ballNum == ballNum)
                return ball;
        }
        ADD_FAILURE() << "no ball entry " << ballNum;
        static const BallStrategy kNone;
        return kNone;
    }

    std::shared_ptr<std::map<std::string, std::string>> mParams = std::make_shared<std::map<std::string, std::string>>();
};

} // namespace bb::test
