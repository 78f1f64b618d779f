/*
 * Runs a sign-in by SMS code. The typed fields are checked locally, AuthService sends the request,
 * and its reply hops to the main thread before it touches the model or the settings. A successful
 * login keeps a fixed order: token and phone into the settings, phone and signed-in flag into the
 * model, then the fetch of the user's record. One timer counts down the wait before another code
 * can be requested. Setters go through assignProperty except setLoggedIn, which may also ask the
 * sheet to close.
 */
#include "LoginViewModel.h"

#include "api/AuthService.h"
#include "api/UserDescription.h"
#include "app/ConfigurationStatus.h"
#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "services/UserManager.h"
#include "ui/kit/PropertyAssignment.h"
#include "util/Console.h"
#include "util/GraphemeClusters.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"
#include "util/SettingsManager.h"

#include <QPointer>
#include <QStringList>

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <memory>

namespace {

constexpr int kCountdownStartSeconds = 60;
const QString kPhoneRuleMessage = QStringLiteral("请输入有效的11位手机号码");
constexpr int kPhoneLength = 11;

// After a login: the record, cached and announced, for as long as that login is the stored one.
void fetchUserAfterLogin()
{
    UserManager::shared().fetchUserInfo([](const std::optional<Result<User>>& outcome) {
        // No outcome means that the login this fetch belonged to is no longer the stored one, so
        // nothing is printed or posted.
        if (!outcome)
            return;
        // A failed fetch leaves token and phone stored: the user stays signed in, but LoginSuccess
        // is not posted and its observers do not run.
        if (!outcome->ok()) {
            Console::printLine(QStringLiteral("获取用户信息失败: ") + outcome->error().localizedDescription());
            return;
        }
        Logger::info(QStringLiteral("获取用户信息成功: ") + describeUser(outcome->value()), __FILE__, "performLogin",
                     __LINE__);
        NotificationCenter::defaultCenter().post(NotificationNames::LoginSuccess);
    });
}

} // namespace

// The timer is both a member and a child of the model. Members are destroyed before the QObject
// base, so the timer takes itself off the child list before the base deletes what is left there.
LoginViewModel::LoginViewModel(QObject* parent)
    : QObject(parent), m_configurationProblem(ConfigurationStatus::fileProblem().value_or(QString())),
      m_countdownTimer(this)
{
    m_countdownTimer.setObjectName(QStringLiteral("countdownTimer"));
    m_countdownTimer.setInterval(std::chrono::seconds(1));
    connect(&m_countdownTimer, &QTimer::timeout, this, &LoginViewModel::tick);
    // The button's state and title are computed from these three values and have no storage of
    // their own, so a change in one of them has to be passed on as sendCodeButtonChanged. A new
    // input to either getter needs its signal added here.
    for (auto changed : {&LoginViewModel::isSendingCodeChanged, &LoginViewModel::countdownSecondsChanged,
                         &LoginViewModel::phoneNumberChanged})
        connect(this, changed, this, &LoginViewModel::sendCodeButtonChanged);
    // Runs inside the constructor, before outside code can connect: a stored login is seen by
    // reading the properties, not through dismissRequested.
    checkLoginStatus();
}

void LoginViewModel::setPhoneNumber(const QString& phoneNumber)
{
    assignProperty(this, m_phoneNumber, phoneNumber, &LoginViewModel::phoneNumberChanged);
    setErrorMessage(QString());
}

void LoginViewModel::setVerificationCode(const QString& verificationCode)
{
    assignProperty(this, m_verificationCode, verificationCode, &LoginViewModel::verificationCodeChanged);
}

void LoginViewModel::setInviteCode(const QString& inviteCode)
{
    assignProperty(this, m_inviteCode, inviteCode, &LoginViewModel::inviteCodeChanged);
}

bool LoginViewModel::isSendCodeButtonDisabled() const
{
    // The remainder lets 0, 11 or 22 characters through and blocks 5 (5 % 11 = 5). This is only a
    // rough gate; sendVerificationCode applies the full rule.
    return m_isSendingCode || m_countdownSeconds > 0 || graphemeClusters(m_phoneNumber).size() % kPhoneLength != 0;
}

QString LoginViewModel::sendCodeButtonTitle() const
{
    if (m_countdownSeconds < 1)
        return QStringLiteral("获取验证码");
    return QString::number(m_countdownSeconds) + QStringLiteral("秒");
}

void LoginViewModel::checkLoginStatus()
{
    const SettingsStore& settings = SettingsManager::defaults();
    const std::optional<QString> token = settings.string(UserManager::TokenKey);
    // The phone is looked up only beside a non-empty token, so a leftover phone alone does not
    // count as signed in, and neither does a token without a phone.
    const std::optional<QString> phone =
        token && !token->isEmpty() ? settings.string(UserManager::PhoneKey) : std::nullopt;
    // The phone goes first because setLoggedIn reads it to decide on dismissRequested.
    setUserPhone(phone.value_or(QString()));
    setLoggedIn(phone.has_value());
}

void LoginViewModel::logout()
{
    // The keys go before the model changes and the notification is posted, so observers of either
    // find the login already removed.
    for (const QString& key : {UserManager::NameKey, UserManager::PhoneKey, UserManager::TokenKey})
        SettingsManager::set(std::nullopt, key);
    setLoggedIn(false);
    setUserPhone(QString());
    NotificationCenter::defaultCenter().post(NotificationNames::Logout);
}

void LoginViewModel::sendVerificationCode()
{
    if (!isValidPhoneNumber()) {
        setErrorMessage(kPhoneRuleMessage);
        return;
    }
    setSendingCode(true);
    setErrorMessage(QString());
    AuthService::shared().sendVerificationCode(m_phoneNumber, [self = QPointer(this)](Result<bool> result) {
        Dispatch::mainAsync([self, result = std::move(result)] {
            // Cleared for success and failure alike; otherwise a failed request would leave the
            // button disabled.
            if (self)
                self->setSendingCode(false);
            // A refusal in the reply's data is a failure like any other: no code is on its way.
            if (!result.ok() || !result.value()) {
                if (self)
                    self->setErrorMessage(result.ok() ? QStringLiteral("发送验证码API调用返回失败")
                                                      : AuthService::errorMessage(result.error()));
                return;
            }
            if (self)
                self->startCountdown();
            Console::printLine(QStringLiteral("验证码发送成功: true"));
        });
    });
}

void LoginViewModel::login()
{
    // The phone is checked before the code, so with both wrong only the phone message shows.
    if (!isValidPhoneNumber())
        return setErrorMessage(kPhoneRuleMessage);
    if (!isValidVerificationCode())
        return setErrorMessage(QStringLiteral("请输入4位验证码"));
    performLogin();
}

void LoginViewModel::performLogin()
{
    setLoading(true);
    setErrorMessage(QString());
    // An empty field is sent as no invite code rather than as an empty one.
    const std::optional<QString> inviteCode = m_inviteCode.isEmpty() ? std::nullopt : std::optional(m_inviteCode);
    AuthService::shared().verifyCodeLogin(
        m_phoneNumber, m_verificationCode, inviteCode,
        [self = QPointer(this), typedPhone = m_phoneNumber](Result<LoginResponse> result) {
            Dispatch::mainAsync([self, typedPhone, result = std::move(result)] {
                if (self)
                    self->setLoading(false);
                if (!result.ok()) {
                    if (self)
                        self->setErrorMessage(AuthService::errorMessage(result.error()));
                    return;
                }
                // A reply without a phone keeps the one the user signed in with.
                const std::optional<QString>& replied = result.value().phone;
                const QString phone = replied && !replied->isEmpty() ? *replied : typedPhone;
                SettingsManager::set(SettingsStore::Value(result.value().token), UserManager::TokenKey);
                SettingsManager::set(SettingsStore::Value(phone), UserManager::PhoneKey);
                if (self) {
                    // Must precede setLoggedIn: with the phone still empty, dismissRequested would
                    // not be emitted.
                    self->setUserPhone(phone);
                    self->setLoggedIn(true);
                }
                fetchUserAfterLogin();
            });
        });
}

void LoginViewModel::startCountdown()
{
    setCountdownSeconds(kCountdownStartSeconds);
    // Starting a running QTimer restarts its interval, so the first step from 60 to 59 takes a
    // full second.
    m_countdownTimer.start();
}

void LoginViewModel::tick()
{
    // After 60 ticks the count is 0 and the button is free again; the 61st tick finds 0 and stops
    // the timer.
    if (m_countdownSeconds <= 0)
        m_countdownTimer.stop();
    else
        setCountdownSeconds(m_countdownSeconds - 1);
}

bool LoginViewModel::matchesPhoneRule(const QString& phoneNumber)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // Compiled on the first call and shared by later ones. If compilation fails the pointer stays
    // null and every number is refused.
    static const std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString(u"^1[3-9]\\d{9}$"), 0, parseError, status));
    if (!pattern)
        return false;
    status = U_ZERO_ERROR;
    // The matcher reads the input in place: it must outlive the matcher.
    const icu::UnicodeString input(reinterpret_cast<const UChar*>(phoneNumber.utf16()), int32_t(phoneNumber.size()));
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status))
        return false;
    // matches() has to cover the whole input, which is why a trailing newline fails although $
    // alone would tolerate one. "12000000000" fails at its second digit, since 2 is outside 3–9.
    const bool matches = matcher->matches(status);
    return U_SUCCESS(status) && matches;
}

bool LoginViewModel::matchesCodeRule(const QString& code)
{
    const QStringList clusters = graphemeClusters(code);
    if (clusters.size() != 4)
        return false;
    return std::all_of(clusters.begin(), clusters.end(), [](const QString& cluster) {
        // Only the first code point of each character is tested, so a combining mark after a digit
        // does no harm. "12a4" has four characters but fails at "a", which has no numeric type.
        const UChar32 first = QStringView(cluster).toUcs4().value(0);
        return u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    });
}

void LoginViewModel::setErrorMessage(const QString& message)
{
    assignProperty(this, m_errorMessage, message, &LoginViewModel::errorMessageChanged);
}

void LoginViewModel::setLoading(bool loading)
{
    assignProperty(this, m_isLoading, loading, &LoginViewModel::isLoadingChanged);
}

void LoginViewModel::setLoggedIn(bool loggedIn)
{
    // Both signals depend on a change of state. dismissRequested comes after isLoggedInChanged, so
    // its receivers already read the new state, and it needs a phone set beforehand.
    if (m_isLoggedIn == loggedIn)
        return;
    m_isLoggedIn = loggedIn;
    Q_EMIT isLoggedInChanged();
    if (loggedIn && !m_userPhone.isEmpty())
        Q_EMIT dismissRequested();
}

void LoginViewModel::setSendingCode(bool sending)
{
    assignProperty(this, m_isSendingCode, sending, &LoginViewModel::isSendingCodeChanged);
}

void LoginViewModel::setCountdownSeconds(int seconds)
{
    assignProperty(this, m_countdownSeconds, seconds, &LoginViewModel::countdownSecondsChanged);
}

void LoginViewModel::setUserPhone(const QString& phone)
{
    assignProperty(this, m_userPhone, phone, &LoginViewModel::userPhoneChanged);
}
