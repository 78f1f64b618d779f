/*
 * Runs a table of reachability and medium pairs through the static pathFor(), handing the values
 * in directly rather than reading them from the machine's own network.
 */
#include "platform/system/QtNetworkPathSource.h"

#include <gtest/gtest.h>

TEST(QtNetworkPathSource, ReachabilityAndMediumMapToAPath)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    using S = NetworkPath::Status;
    using I = NetworkPath::InterfaceType;
    struct Case {
        R reachability;
        M medium;
        NetworkPath path;
    };
    // An empty interface list does not by itself mean there is no path: Online with an Unknown
    // medium is Satisfied with none, while Disconnected with WiFi is Unsatisfied and drops the
    // medium.
    const Case cases[] = {
        {R::Online, M::Ethernet, {S::Satisfied, {I::WiredEthernet}}},
        {R::Online, M::WiFi, {S::Satisfied, {I::Wifi}}},
        {R::Online, M::Cellular, {S::Satisfied, {I::Cellular}}},
        {R::Online, M::Bluetooth, {S::Satisfied, {I::Other}}},
        {R::Online, M::Unknown, {S::Satisfied, {}}},
        {R::Unknown, M::WiFi, {S::Satisfied, {I::Wifi}}}, // nothing says it is down
        {R::Disconnected, M::WiFi, {S::Unsatisfied, {}}},
        {R::Local, M::Ethernet, {S::Unsatisfied, {}}}, // the local network is no way out
        {R::Site, M::Ethernet, {S::Unsatisfied, {}}},
    };
    for (const Case& c : cases) {
        // Scoped enums do not stream as numbers by themselves, hence the casts.
        SCOPED_TRACE(testing::Message() << int(c.reachability) << "/" << int(c.medium));
        EXPECT_EQ(QtNetworkPathSource::pathFor(c.reachability, c.medium), c.path);
    }
}
