#include "util/LatestRequest.h"

#include <gtest/gtest.h>

// Two requests whose replies come back in either order: only the later-started one's survives,
// and only it ends "the newest".
TEST(LatestRequestTest, AReplyOvertakenByALaterRequestsIsDropped)
{
    for (const bool laterAnswersFirst : {false, true}) {
        SCOPED_TRACE(laterAnswersFirst ? "later answers first" : "in order");
        LatestRequest requests;
        const LatestRequest::Ticket earlier = requests.start();
        const LatestRequest::Ticket later = requests.start();
        EXPECT_FALSE(requests.isNewest(earlier));
        EXPECT_TRUE(requests.isNewest(later));
        if (laterAnswersFirst) {
            EXPECT_TRUE(requests.apply(later));
            EXPECT_FALSE(requests.apply(earlier));
            EXPECT_FALSE(requests.isCurrent(earlier));
        } else {
            EXPECT_TRUE(requests.apply(earlier));
            EXPECT_TRUE(requests.apply(later));
        }
    }
}

// A change marked applied out of order never lets an older reply back in.
TEST(LatestRequestTest, MarkingAnOlderTicketKeepsTheNewerOne)
{
    LatestRequest requests;
    const LatestRequest::Ticket refresh = requests.start();
    const LatestRequest::Ticket deletion = requests.start();
    requests.markApplied(deletion);
    requests.markApplied(refresh);
    EXPECT_FALSE(requests.isCurrent(refresh));
    EXPECT_TRUE(requests.isCurrent(requests.start()));
}
