// The version card's update check against the fake server: the request as sent, each kind of
// reply with its standard-output line, one check at a time, and which addresses the update
// button may open.
#include "support/FakeApiServer.h"
#include "ui/settings/VersionSettingsViewModel.h"
#include "ui/settings/SettingsFixture.h"

namespace {

class UpdateCheckTest : public SettingsFixture {
protected:
    // The base class sets up first, then the address is pointed at the fake server. A test that
    // needs another address or version has to set it before makePage.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        updateCheckAddress = m_server.baseUrl().toString() + QStringLiteral("app/check");
    }

    // One check with this reply; waits until it has been handled.
    void check(VersionSettingsViewModel& version, const FakeApiServer::Reply& reply)
    {
        // The reply has to be in place before the request goes out.
        m_server.setReply("GET", QStringLiteral("app/check"), reply);
        version.checkForUpdates();
        // The flag is on as soon as checkForUpdates returns, so waiting for it to go off cannot
        // end before the check has begun. A failed ASSERT leaves only this helper; the calling
        // test carries on.
        ASSERT_TRUE(version.isCheckingUpdate());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !version.isCheckingUpdate(); }));
    }

    // Builds a complete, valid reply with a fixed address and version 2.4.0. The description goes
    // into the JSON as it is, so it must not contain quotes or backslashes.
    static QByteArray reply(bool needUpdate, const QByteArray& description = "修复了若干问题", int code = 0)
    {
        // The code fills %1 first, then one call fills %2 and %3 together, so a percent sign in
        // the description is not taken for a placeholder. The Boolean stands without quotes,
        // because the decoder wants a real JSON Boolean.
        return QStringLiteral(R"({"code":%1,"msg":"ok","data":{"is_need_update":%2,"focus_update":false,)"
                              R"("update_url":"https://vorlin.example/download","update_desc":"%3","update_version":"2.4.0"}})")
            .arg(code)
            .arg(needUpdate ? QStringLiteral("true") : QStringLiteral("false"), QString::fromUtf8(description))
            .toUtf8();
    }

    // GoogleTest makes a new fixture object for each test, so the list of requests starts empty
    // every time.
    FakeApiServer m_server;
};

} // namespace

TEST_F(UpdateCheckTest, TheRequestIsAPlainGetWithVersionThenPlatform)
{
    // The space shows how the version is encoded in the query.
    applicationVersion = QStringLiteral("1.2.3 beta");
    const auto page = makePage();
    check(*page->version(), FakeApiServer::json(reply(false)));
    const QList<FakeApiServer::Request> requests = m_server.requests(QStringLiteral("app/check"));
    ASSERT_EQ(requests.size(), 1);
    const FakeApiServer::Request& request = requests.first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    // The raw query is compared, so both the order of the parameters and the encoding count: the
    // space is sent as %20, not as a plus sign.
    EXPECT_EQ(request.rawQuery, QByteArray("current_version=1.2.3%20beta&platform=macos"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_TRUE(request.body.isEmpty());
    // A valid reply without an update is handled silently.
    EXPECT_TRUE(effects.printed.isEmpty());
}

TEST_F(UpdateCheckTest, AnEmptyApplicationVersionIsSentAndShownAsOneZeroZero)
{
    applicationVersion.clear();
    const auto page = makePage();
    // The fallback is shown before any request and then sent as well, so the card and the server
    // see the same version.
    EXPECT_EQ(page->version()->currentVersion(), QStringLiteral("1.0.0"));
    check(*page->version(), FakeApiServer::json(reply(false)));
    EXPECT_EQ(m_server.requests().first().rawQuery, QByteArray("current_version=1.0.0&platform=macos"));
}

// All cases run on one page, in order, because each failure has to leave the result of an earlier
// case in place. Moving or removing a row changes what the following rows should show.
TEST_F(UpdateCheckTest, EachReplyGivesItsLineAndAFailureKeepsTheLastResult)
{
    struct Case {
        const char* name;
        FakeApiServer::Reply reply;
        QString printedStart; // empty: nothing printed
        bool bannerAfter;
        QString descriptionAfter;
    };
    // is_need_update is the number 1 here. It is not accepted as true, and the whole reply counts
    // as undecodable.
    const QByteArray wrongType = R"({"code":0,"msg":"ok","data":{"is_need_update":1,"focus_update":false,)"
                                 R"("update_url":"","update_desc":"","update_version":"2.4.0"}})";
    // The first row sets the banner and the description, and the eight failures after it must keep
    // both. "code not 0" carries no update and an empty description, so applying it would be
    // noticed. "null data" has code 3 but reports a decoding failure, so decoding comes before the
    // look at the code. A valid body sent with status 500 is applied like any other: it empties
    // the description, and the last row fills it again and hides the banner.
    const QList<Case> cases{
        {"need update", FakeApiServer::json(reply(true)), {}, true, "修复了若干问题"},
        {"code not 0", FakeApiServer::json(reply(false, "", 5)), "Update check API error: ok", true, "修复了若干问题"},
        {"missing data", FakeApiServer::json(R"({"code":0,"msg":"ok"})"), "Failed to decode update response: ", true,
         "修复了若干问题"},
        {"null data", FakeApiServer::json(R"({"code":3,"msg":"ok","data":null})"), "Failed to decode update response: ",
         true, "修复了若干问题"},
        {"wrong type", FakeApiServer::json(wrongType), "Failed to decode update response: ", true, "修复了若干问题"},
        {"code as text", FakeApiServer::json(R"({"code":"0","msg":"ok","data":{}})"),
         "Failed to decode update response: ", true, "修复了若干问题"},
        {"not JSON", FakeApiServer::json("<html>"), "Failed to decode update response: ", true, "修复了若干问题"},
        {"empty body", FakeApiServer::json(""), "No data received from update check", true, "修复了若干问题"},
        {"dropped", FakeApiServer::fault(FakeApiServer::Fault::DropConnection), "Update check failed: ", true,
         "修复了若干问题"},
        {"HTTP 500 with a valid body", FakeApiServer::json(reply(true, ""), 500), {}, true, ""},
        {"no update", FakeApiServer::json(reply(false)), {}, false, "修复了若干问题"},
    };
    const auto page = makePage();
    VersionSettingsViewModel& version = *page->version();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects at most one line of its own, so the lines of the case before have to
        // go.
        effects.printed.clear();
        check(version, c.reply);
        if (c.printedStart.isEmpty()) {
            EXPECT_TRUE(effects.printed.isEmpty()) << effects.printed.join('\n').toStdString();
        } else {
            ASSERT_EQ(effects.printed.size(), 1);
            EXPECT_TRUE(effects.printed.first().startsWith(c.printedStart)) << effects.printed.first().toStdString();
        }
        EXPECT_EQ(version.showsBanner(), c.bannerAfter);
        EXPECT_EQ(version.updateDescription(), c.descriptionAfter);
        // Every decodable reply carries this version, so it stays the same throughout, failures
        // included.
        EXPECT_EQ(version.updateVersion(), QStringLiteral("2.4.0"));
    }
}

TEST_F(UpdateCheckTest, OneRequestWhileOneRuns)
{
    const auto page = makePage();
    VersionSettingsViewModel& version = *page->version();
    // The delay of 200 milliseconds keeps the first check running while the next calls are made.
    m_server.setReply("GET", QStringLiteral("app/check"),
                      {.body = reply(true), .fault = FakeApiServer::Fault::Delay, .delay = std::chrono::milliseconds(200)});
    version.checkForUpdates();
    version.checkForUpdates();
    // The page's appearing asks for a check as well, and this too must not lead to a second
    // request.
    page->pageAppeared();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !version.isCheckingUpdate(); }));
    EXPECT_EQ(m_server.requests(QStringLiteral("app/check")).size(), 1);
    // The calls that were turned away must not disturb the running check: its reply is still
    // applied.
    EXPECT_TRUE(version.showsBanner());
}

TEST_F(UpdateCheckTest, AnAddressThatIsNotAURLSendsNothing)
{
    // Replaces the address from SetUp with one that has neither scheme nor host, before the page
    // is made.
    updateCheckAddress = QStringLiteral("app/check");
    const auto page = makePage();
    page->version()->checkForUpdates();
    // With no request there is no reply to end the check, so the flag must not be left on.
    EXPECT_FALSE(page->version()->isCheckingUpdate());
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(effects.printed.isEmpty());
}

TEST_F(UpdateCheckTest, TheUpdatePageOpensOnlyAbsoluteWebAddresses)
{
    struct Case {
        QString updateUrl;
        QString webSite;
        QString opened; // empty: nothing opens, one line printed
    };
    const QList<Case> cases{
        {"https://vorlin.example/download", "https://vorlin.example/", "https://vorlin.example/download"},
        {"http://vorlin.example/d", "https://vorlin.example/", "http://vorlin.example/d"},
        {"", "https://vorlin.example/", "https://vorlin.example/"},
        {"file:///etc/passwd", "https://vorlin.example/", ""},
        {"vorlin-update://now", "https://vorlin.example/", ""},
        {"/download", "https://vorlin.example/", ""},
        {"download.html", "https://vorlin.example/", ""},
        {"https://", "https://vorlin.example/", ""},
        {"javascript:alert(1)", "https://vorlin.example/", ""},
        {"", "ftp://vorlin.example/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updateUrl.toStdString() + " / " + c.webSite.toStdString());
        webSiteUrl = QUrl(c.webSite);
        // Clears the opened addresses and the printed lines, since both are compared as totals for
        // this case.
        effects = {};
        const auto page = makePage();
        VersionSettingsViewModel& version = *page->version();
        const QByteArray body = QStringLiteral(R"({"code":0,"msg":"","data":{"is_need_update":true,"focus_update":true,)"
                                               R"("update_url":"%1","update_desc":"","update_version":"3.0"}})")
                                    .arg(c.updateUrl)
                                    .toUtf8();
        // The reply goes straight to the handler, so no server or waiting is needed for this test.
        version.handleUpdateResponse(body, std::nullopt);
        // The reply is accepted and the banner shown whatever the address is; the address is
        // judged only when the page is to be opened.
        ASSERT_TRUE(version.showsBanner());
        version.openUpdatePage();
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(effects.openedUrls.isEmpty());
            EXPECT_EQ(effects.printed.size(), 1);
        } else {
            EXPECT_EQ(effects.openedUrls, QList<QUrl>{QUrl(c.opened)});
            EXPECT_TRUE(effects.printed.isEmpty());
        }
    }
}
