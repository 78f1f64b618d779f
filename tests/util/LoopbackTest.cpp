/*
 * Checks that isLoopback() ignores letter case and takes addresses across 127.x.x.x, but refuses
 * the unspecified addresses and names merely beginning with localhost.
 */
#include "util/Loopback.h"

#include <gtest/gtest.h>

TEST(Loopback, NamesOfThisMachineOnly)
{
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.9.9.9", "::1"})
        EXPECT_TRUE(isLoopback(QLatin1String(host))) << host;
    for (const char* host : {"", "0.0.0.0", "192.0.2.1", "localhost.example.com", "::", "example.com"})
        EXPECT_FALSE(isLoopback(QLatin1String(host))) << host;
}
