#include "app/TypingOrder.h"

#include "support/ManualScheduler.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// While a hot key is held a due text waits for the key up, at most HeldKeysWait; a text that
// comes due later in the same hold waits its own bound, not what is left of an earlier one's.
TEST(TypingOrder, EachTextDueWhileTheKeysAreHeldWaitsForThemUpToTheBound)
{
    ManualScheduler clock;
    bool held = true;
    QStringList typed;
    TypingOrder order({.keysHeld = [&] { return held; }, .scheduleOnMain = clock.scheduler()});
    const auto typing = [&](const char* text) {
        return [&typed, text](std::function<void()> finished) {
            typed.append(QString::fromUtf8(text));
            finished();
        };
    };

    const TypingOrder::Ticket first = order.take();
    const TypingOrder::Ticket second = order.take();
    order.deliver(first, typing("一"));
    EXPECT_TRUE(typed.isEmpty()) << "nothing is typed while the key is held";
    clock.advance(TypingOrder::HeldKeysWait);
    EXPECT_EQ(typed, QStringList{"一"}) << "the bound of the wait";

    order.deliver(second, typing("二"));
    clock.advance(TypingOrder::HeldKeysWait - 1s);
    EXPECT_EQ(typed, QStringList{"一"}) << "a text due later in the hold waits too";
    held = false;
    order.keysReleased();
    EXPECT_EQ(typed, (QStringList{"一", "二"}));
    EXPECT_EQ(order.waiting(), 0);
}

// Texts are typed in the order their places were taken, whatever order they come in; a dropped
// place lets the ones after it through, and a typing under way (on the typing thread) holds the
// next until it has finished.
TEST(TypingOrder, TextsAreTypedInTheOrderOfTheirPlaces)
{
    ManualScheduler clock;
    QStringList typed;
    std::function<void()> finishSecond;
    TypingOrder order({.keysHeld = [] { return false; }, .scheduleOnMain = clock.scheduler()});
    const auto typing = [&](const char* text) {
        return [&, text](std::function<void()> finished) {
            typed.append(QString::fromUtf8(text));
            if (typed.size() == 1)
                finishSecond = std::move(finished); // still typing
            else
                finished();
        };
    };

    const TypingOrder::Ticket first = order.take();
    const TypingOrder::Ticket second = order.take();
    const TypingOrder::Ticket third = order.take();
    order.deliver(third, typing("三"));
    order.deliver(second, typing("二"));
    EXPECT_TRUE(typed.isEmpty()) << "an earlier place is still open";
    order.drop(first);
    EXPECT_EQ(typed, QStringList{"二"}) << "the next waits for the typing under way";
    EXPECT_EQ(order.waiting(), 2);
    finishSecond();
    EXPECT_EQ(typed, (QStringList{"二", "三"}));
    EXPECT_EQ(order.waiting(), 0);
}
