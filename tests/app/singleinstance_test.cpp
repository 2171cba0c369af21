/*
 * Checks that instances are told apart by their settings path: a second start on the same path
 * fails to acquire and signals the first one, while another path acquires freely.
 */
#include "singleinstance.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SingleInstance, laterStartAsksTheFirstToComeForward)
{
    int argc = 1;
    char name[] = "singleinstance_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.dat"));

    SingleInstance first(settings);
    ASSERT_TRUE(first.acquire());
    // The spy is connected before the second start, so the signal cannot slip past it.
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(settings);
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.isCounted());
    // wait() runs the event loop, through which the request reaches the first instance.
    EXPECT_TRUE(activations.wait(5000));

    QTemporaryDir otherDir; // another settings file is another instance
    SingleInstance other(otherDir.filePath(QStringLiteral("settings.dat")));
    EXPECT_TRUE(other.acquire());
}
