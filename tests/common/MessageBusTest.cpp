/*
 * Checks MessageBus, a static table of listeners kept by message name. AddListener registers a
 * method or lambda, Broadcast calls the name's listeners before it returns, and the remove calls
 * take out one registration or all those of an owner. A name's listeners share one argument type,
 * and a mismatch is logged and not delivered. Unlike a Callback, the bus lets a removal made
 * during a broadcast take effect at once, while an addition waits for the next one.
 */
#include "common/MessageBus.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb {
namespace {

struct Screen {
    std::vector<std::string>* log;
    std::string name;
    void UpdateCoins() { log->push_back(name + ".UpdateCoins"); }
    void OnIcon(const std::string& icon) { log->push_back(name + ".OnIcon " + icon); }
};

class MessageBusTest : public ::testing::Test {
protected:
    // The table outlives a test, and its listeners point to Screens on that test's stack. Clearing
    // on both sides keeps a later broadcast from calling a Screen that no longer exists.
    void SetUp() override { MessageBus::Clear(); }
    void TearDown() override { MessageBus::Clear(); }
    std::vector<std::string> log;
};

TEST_F(MessageBusTest, HandlersRunAtOnceInRegistrationOrderAndTwiceWhenAddedTwice)
{
    Screen game{&log, "UIGame"};
    Screen home{&log, "UIHome"};
    MessageBus::AddListener("UPDATE_COINS", &game, &Screen::UpdateCoins);
    MessageBus::AddListener("UPDATE_COINS", &home, &Screen::UpdateCoins);
    MessageBus::AddListener("UPDATE_COINS", &game, &Screen::UpdateCoins);
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(log, (std::vector<std::string>{"UIGame.UpdateCoins", "UIHome.UpdateCoins", "UIGame.UpdateCoins"}));

    log.clear();
    // One call removes one registration, the latest: from game, home, game it leaves game, home.
    // Removing the first would have left home, game.
    EXPECT_TRUE(MessageBus::RemoveListener("UPDATE_COINS", &game, &Screen::UpdateCoins));
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(log, (std::vector<std::string>{"UIGame.UpdateCoins", "UIHome.UpdateCoins"}));
}

TEST_F(MessageBusTest, UnknownNamesAndAbsentListenersAreHarmless)
{
    Screen game{&log, "UIGame"};
    LogCapture capture;
    MessageBus::Broadcast("NOBODY_LISTENS");
    MessageBus::Broadcast<std::string>("NOBODY_LISTENS_EITHER", "x");
    EXPECT_FALSE(MessageBus::RemoveListener("UPDATE_COINS", &game, &Screen::UpdateCoins));
    EXPECT_TRUE(log.empty());
    // A broadcast without listeners and a removal that finds nothing are normal, so neither may
    // write to the log.
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(MessageBusTest, OneArgumentMessagesPassTheirArgument)
{
    Screen board{&log, "AdRewardBoard"};
    MessageBus::AddListener<std::string>("AD_ICON_DOWNLOAD_COMPLETED", &board, &Screen::OnIcon);
    MessageBus::AddListener<std::string>("AD_ICON_DOWNLOAD_COMPLETED",
                                         [&](const std::string& icon) { log.push_back("lambda " + icon); });
    // Naming std::string gives the message the type its listeners registered with, where the
    // literal alone is a character array.
    MessageBus::Broadcast<std::string>("AD_ICON_DOWNLOAD_COMPLETED", "icon7");
    EXPECT_EQ(log, (std::vector<std::string>{"AdRewardBoard.OnIcon icon7", "lambda icon7"}));
}

TEST_F(MessageBusTest, MismatchedArgumentTypesAreRefusedWithALogLine)
{
    Screen game{&log, "UIGame"};
    // This first listener takes no argument, which sets the type that the next two calls conflict
    // with.
    MessageBus::AddListener("UPDATE_COINS", &game, &Screen::UpdateCoins);
    LogCapture capture;
    // Quiet mode doesn't keep lines from LogCapture, as the checks below rely on. It is switched
    // off again before them so that it doesn't carry over into other tests.
    Log::SetQuiet(true);
    // A refused listener gets the default CallbackId, so a caller can tell the refusal from the
    // return value.
    EXPECT_EQ(MessageBus::AddListener<std::string>("UPDATE_COINS", &game, &Screen::OnIcon), CallbackId{});
    MessageBus::Broadcast<int>("UPDATE_COINS", 5);
    Log::SetQuiet(false);
    EXPECT_TRUE(capture.Contains("MessageBus listener for \"UPDATE_COINS\" refused"));
    EXPECT_TRUE(capture.Contains("MessageBus \"UPDATE_COINS\" broadcast with an argument"));
    EXPECT_TRUE(log.empty());
    // The refusals leave the listener that was there in place.
    EXPECT_EQ(MessageBus::ListenerCount("UPDATE_COINS"), 1u);
}

TEST_F(MessageBusTest, RemovalDuringABroadcastTakesEffectAtOnceAdditionNextTime)
{
    Screen pause{&log, "UIPause"};
    Screen cont{&log, "UIContinue"};
    // Registered first on purpose: pause is still waiting its turn when this lambda removes it, so
    // the broadcast has to notice the change midway.
    MessageBus::AddListener("UPDATE_COINS", [&] {
        log.push_back("first");
        MessageBus::RemoveListener("UPDATE_COINS", &pause, &Screen::UpdateCoins);
        MessageBus::AddListener("UPDATE_COINS", &cont, &Screen::UpdateCoins);
    });
    MessageBus::AddListener("UPDATE_COINS", &pause, &Screen::UpdateCoins);
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    MessageBus::Broadcast("UPDATE_COINS");
    // The lambda has run twice and added cont both times, but the second addition came during this
    // broadcast, so cont is heard once.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "UIContinue.UpdateCoins"}));
}

TEST_F(MessageBusTest, RemoveAllOfDropsEveryListenerOfAnOwner)
{
    Screen game{&log, "UIGame"};
    Screen home{&log, "UIHome"};
    MessageBus::AddListener("UPDATE_COINS", &game, &Screen::UpdateCoins);
    MessageBus::AddListener("UPDATE_COINS", &home, &Screen::UpdateCoins);
    MessageBus::AddListener("UPDATE_COINS", [&] { log.push_back("lambda"); });
    // The same owner under a second name with another argument type: RemoveAllOf has to go through
    // the whole table and not just one message.
    MessageBus::AddListener<std::string>("AD_ICON_DOWNLOAD_COMPLETED", &game, &Screen::OnIcon);
    MessageBus::AddListener<std::string>("AD_ICON_DOWNLOAD_COMPLETED", &home, &Screen::OnIcon);
    MessageBus::RemoveAllOf(&game);
    MessageBus::Broadcast("UPDATE_COINS");
    MessageBus::Broadcast<std::string>("AD_ICON_DOWNLOAD_COMPLETED", "x");
    // Only the game's listeners are gone; another owner's and the lambda stay, in their order.
    EXPECT_EQ(log, (std::vector<std::string>{"UIHome.UpdateCoins", "lambda", "UIHome.OnIcon x"}));
    // Three listeners less the game's one leave two here, and two less one leave one below.
    EXPECT_EQ(MessageBus::ListenerCount("UPDATE_COINS"), 2u);
    EXPECT_EQ(MessageBus::ListenerCount("AD_ICON_DOWNLOAD_COMPLETED"), 1u);
}

} // namespace
} // namespace bb
