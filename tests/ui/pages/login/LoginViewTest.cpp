#include "support/pages/PageHarness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// Stands in for LoginViewModel: the properties the sheet binds, set through setProperty (the two
// fields are written by the sheet), and the actions it calls, recorded.
class FakeLoginViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phoneNumber MEMBER phoneNumber NOTIFY changed)
    Q_PROPERTY(QString verificationCode MEMBER verificationCode NOTIFY changed)
    Q_PROPERTY(bool isLoading MEMBER isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage NOTIFY changed)
    Q_PROPERTY(QString configurationProblem MEMBER configurationProblem NOTIFY changed)
    Q_PROPERTY(bool isLoggedIn MEMBER isLoggedIn NOTIFY changed)
    Q_PROPERTY(bool isSendingCode MEMBER isSendingCode NOTIFY changed)
    Q_PROPERTY(int countdownSeconds MEMBER countdownSeconds NOTIFY changed)
    Q_PROPERTY(QString userPhone MEMBER userPhone NOTIFY changed)
    Q_PROPERTY(bool isSendCodeButtonDisabled MEMBER isSendCodeButtonDisabled NOTIFY changed)
    Q_PROPERTY(QString sendCodeButtonTitle MEMBER sendCodeButtonTitle NOTIFY changed)

public:
    QString phoneNumber;
    QString verificationCode;
    bool isLoading = false;
    QString errorMessage;
    QString configurationProblem;
    bool isLoggedIn = false;
    bool isSendingCode = false;
    int countdownSeconds = 0;
    QString userPhone;
    bool isSendCodeButtonDisabled = false;
    // Does not follow countdownSeconds, so a test that wants the button to show a countdown sets
    // both.
    QString sendCodeButtonTitle = QStringLiteral("获取验证码");
    // Kept in the order of the calls. Tests compare the whole list or its size, so an extra or
    // repeated call fails them too.
    QStringList calls;

    Q_INVOKABLE void sendVerificationCode() { calls << QStringLiteral("sendVerificationCode"); }
    Q_INVOKABLE void login() { calls << QStringLiteral("login"); }
    Q_INVOKABLE void logout() { calls << QStringLiteral("logout"); }

Q_SIGNALS:
    // One notify signal serves all the properties, so a change to one makes the sheet read its
    // bindings to the others again. Writing a member directly does not emit it and is only good
    // before the sheet is loaded.
    void changed();
    void dismissRequested();
};

// The sheet in a host item, as the main window holds it; dismissals counted.
const QByteArray kHost = R"(
import QtQuick
import Vorlin.Ui
Item {
    id: host
    required property QtObject model
    property int dismissals: 0
    LoginView {
        viewModel: host.model
        visible: true
        onDismissRequested: host.dismissals++
    }
}
)";

} // namespace

TEST(LoginView, TheFormFollowsItsModel)
{
    // Declared before the page, so it is destroyed after it and the sheet's bindings do not
    // outlive the object they read.
    FakeLoginViewModel model;
    PageHarness page(QSize(700, 560));
    // The host declares model as a required property, so it has to be supplied when the item is
    // created and cannot be set later.
    QQuickItem* host = page.loadText(kHost, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(host);
    EXPECT_TRUE(page.isVisible("loginBlock"));
    EXPECT_FALSE(page.isVisible("signedInBlock"));
    EXPECT_FALSE(page.isVisible("errorLine"));
    EXPECT_TRUE(page.isEnabled("sendCodeButton"));
    EXPECT_EQ(page.text("sendCodeLabel"), QStringLiteral("获取验证码"));
    EXPECT_EQ(page.text("loginButtonText"), QStringLiteral("登    录"));
    EXPECT_FALSE(page.isVisible("loginIndicator"));
    EXPECT_EQ(page.item("phoneField")->property("placeholderText").toString(), QStringLiteral("请输入手机号"));
    EXPECT_EQ(page.item("codeField")->property("placeholderText").toString(), QStringLiteral("请输入验证码"));
    // 1 is Image.Ready; an image that could not be loaded would report 3, Image.Error.
    EXPECT_EQ(page.item("logoImage")->property("status").toInt(), 1) << "the logo is ready";
    page.screenshot("login-sheet");

    // The fields write into the model; the buttons call it.
    page.click("phoneField");
    page.type("1380013");
    page.click("codeField");
    page.type("12");
    EXPECT_EQ(model.phoneNumber, QStringLiteral("1380013"));
    EXPECT_EQ(model.verificationCode, QStringLiteral("12"));
    page.click("sendCodeButton");
    page.click("loginButton");
    for (const char* link : {"userAgreementLink", "privacyPolicyLink"})
        page.click(QString::fromLatin1(link));
    EXPECT_EQ(model.calls, (QStringList{"sendVerificationCode", "login"})) << "the links do nothing";

    model.setProperty("isSendCodeButtonDisabled", true);
    page.settle();
    EXPECT_FALSE(page.isEnabled("sendCodeButton"));
    // While a code is being sent, the indicator takes the place of the label inside the button.
    model.setProperty("isSendingCode", true);
    page.settle();
    EXPECT_TRUE(page.isVisible("sendCodeIndicator"));
    EXPECT_FALSE(page.isVisible("sendCodeLabel"));
    model.setProperty("isSendingCode", false);
    model.setProperty("countdownSeconds", 59);
    model.setProperty("sendCodeButtonTitle", QStringLiteral("59秒"));
    // The markup is there to show that a message is displayed letter by letter. With automatic
    // text detection the tags would be taken as formatting and vanish from the display.
    model.setProperty("errorMessage", QStringLiteral("API错误: <b>验证码</b>错误"));
    model.setProperty("isLoading", true);
    page.settle();
    EXPECT_EQ(page.text("sendCodeLabel"), QStringLiteral("59秒"));
    EXPECT_TRUE(page.isVisible("errorLine"));
    EXPECT_EQ(page.text("errorText"), QStringLiteral("API错误: <b>验证码</b>错误"));
    EXPECT_EQ(page.item("errorText")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_FALSE(page.isEnabled("loginButton"));
    EXPECT_TRUE(page.isVisible("loginIndicator"));
    EXPECT_EQ(page.text("loginButtonText"), QStringLiteral("登录中..."));
    page.screenshot("login-sheet-busy-with-error");

    model.setProperty("isLoading", false);
    model.setProperty("isLoggedIn", true);
    model.setProperty("userPhone", QStringLiteral("13800138000"));
    page.settle();
    EXPECT_FALSE(page.isVisible("loginBlock"));
    EXPECT_TRUE(page.isVisible("signedInBlock"));
    EXPECT_EQ(page.text("userPhoneText"), QStringLiteral("13800138000"));
    page.screenshot("login-sheet-signed-in");
    page.click("logoutButton");
    EXPECT_EQ(model.calls.last(), QStringLiteral("logout"));

    // Neither signing in nor the click on the logout button has closed the sheet. The count rises
    // only with the model's signal and with the close button, to 1 and then 2.
    EXPECT_EQ(host->property("dismissals").toInt(), 0);
    Q_EMIT model.dismissRequested();
    EXPECT_EQ(host->property("dismissals").toInt(), 1) << "the model's automatic dismissal";
    page.click("closeButton");
    EXPECT_EQ(host->property("dismissals").toInt(), 2);
    // The three calls are sendVerificationCode, login and logout, all made before the sheet was
    // closed.
    EXPECT_EQ(model.calls.size(), 3) << "closing neither signs in nor out";
}

// Without a mouse: the sheet opens in the phone field, Tab reaches every control and stays in the
// sheet, Return asks for the code in the phone field and signs in in the code field (each only
// where its button could), the focus goes to the code field once the code is sent, and Escape
// asks to close.
TEST(LoginView, EverythingWorksFromTheKeyboard)
{
    FakeLoginViewModel model;
    model.isSendCodeButtonDisabled = true; // ten digits: the button, and Return, ask for nothing
    PageHarness page(QSize(700, 560));
    QQuickItem* host = page.loadText(kHost, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(host);
    // The focus may arrive only after the window has become active, so it is waited for and not
    // read at once.
    ASSERT_TRUE(page.settleUntil([&] { return page.focused() == QStringLiteral("phoneField"); })) << page.focused().toStdString();

    // There are six stops while the send-code button is disabled, so the seventh Tab must land on
    // the first one again. This also leaves the focus in codeField, where the next check starts.
    const QStringList chain = page.tabChain(7);
    EXPECT_EQ(chain, (QStringList{"codeField", "loginButton", "userAgreementLink", "privacyPolicyLink", "closeButton",
                                  "phoneField", "codeField"}))
        << "the disabled send-code button is passed over; the chain comes round inside the sheet";
    model.setProperty("isSendCodeButtonDisabled", false);
    page.settle();
    // From codeField the next stop is now the send-code button: once enabled, it joins the chain
    // without a reload.
    EXPECT_EQ(page.tabChain(1), QStringList{"sendCodeButton"});

    // Two steps back from the send-code button: codeField, then phoneField.
    page.press(Qt::Key_Backtab, Qt::ShiftModifier);
    page.press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(page.focused(), QStringLiteral("phoneField"));
    page.press(Qt::Key_Return);
    EXPECT_EQ(model.calls, QStringList{"sendVerificationCode"});
    model.setProperty("isSendCodeButtonDisabled", true);
    page.settle();
    page.press(Qt::Key_Return);
    EXPECT_EQ(model.calls, QStringList{"sendVerificationCode"}) << "not while its button is off";

    // The step from 0 to 60 is what tells the sheet that a code went out, and it moves the focus
    // without any key being pressed.
    model.setProperty("countdownSeconds", 60);
    page.settle();
    EXPECT_EQ(page.focused(), QStringLiteral("codeField")) << "the code was sent: the code comes next";
    // Key_Enter is the key on the number pad and Key_Return the main one. The code field takes
    // both, as this press and the one below show.
    page.press(Qt::Key_Enter);
    EXPECT_EQ(model.calls.last(), QStringLiteral("login"));
    model.setProperty("isLoading", true);
    page.settle();
    // The focus is still in the code field, so only the running login can hold this press back.
    page.press(Qt::Key_Return);
    EXPECT_EQ(model.calls.count(QStringLiteral("login")), 1) << "not while a login runs";

    page.press(Qt::Key_Space); // a space in the field, nothing else
    page.press(Qt::Key_Escape);
    EXPECT_EQ(host->property("dismissals").toInt(), 1);
}

#include "LoginViewTest.moc"

TEST(LoginView, AProblemOfTheConfigurationShowsUntilAnErrorTakesItsPlace)
{
    FakeLoginViewModel model;
    // Written directly to the member, which works because the sheet is not loaded yet and reads
    // the value when it is created.
    model.configurationProblem = QStringLiteral("配置文件 ~/.config/vorlin/config.json 无效: 第 3 行: 缺少键（最后一项后不能有逗号）");
    PageHarness page(QSize(700, 560));
    ASSERT_TRUE(page.loadText(kHost, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}));
    EXPECT_TRUE(page.isVisible("errorLine"));
    EXPECT_EQ(page.text("errorText"), model.configurationProblem);
    page.screenshot("login-sheet-configuration-problem");
    // The error line has one text for two sources: a non-empty errorMessage wins, and an empty one
    // lets configurationProblem show again.
    model.setProperty("errorMessage", QStringLiteral("请输入有效的11位手机号码"));
    page.settle();
    EXPECT_EQ(page.text("errorText"), QStringLiteral("请输入有效的11位手机号码"));
    model.setProperty("errorMessage", QString());
    page.settle();
    EXPECT_EQ(page.text("errorText"), model.configurationProblem) << "typing clears the error, not the file's problem";
}
