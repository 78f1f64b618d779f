#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The model of the sign-in sheet: phone and SMS code as typed, their rules, the code request with
// its 60-second countdown, the login and the logout. A login stores the token ("/user/jwt", in the
// secret store) and the phone ("/user/phone"), then fetches the user's record, which UserManager
// caches, and posts "LoginSuccessNotification", unless the user signed out or in again before the
// record came; logout() removes the keys and posts "LogoutNotification". Neither the token nor the
// code reaches a log line.
//
// Main thread only. Server replies hop to the main thread; one that arrives after the model is
// gone skips the model but still stores a login, fetches the record and posts.
class LoginViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY phoneNumberChanged)
    Q_PROPERTY(QString verificationCode READ verificationCode WRITE setVerificationCode NOTIFY verificationCodeChanged)
    Q_PROPERTY(QString inviteCode READ inviteCode WRITE setInviteCode NOTIFY inviteCodeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Empty when there is no error to show.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // What in config.json keeps every server away (ConfigurationStatus::fileProblem), read when
    // the sheet opens; empty when nothing does.
    Q_PROPERTY(QString configurationProblem READ configurationProblem CONSTANT)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(bool isSendingCode READ isSendingCode NOTIFY isSendingCodeChanged)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds NOTIFY countdownSecondsChanged)
    Q_PROPERTY(QString userPhone READ userPhone NOTIFY userPhoneChanged)
    Q_PROPERTY(bool isSendCodeButtonDisabled READ isSendCodeButtonDisabled NOTIFY sendCodeButtonChanged)
    Q_PROPERTY(QString sendCodeButtonTitle READ sendCodeButtonTitle NOTIFY sendCodeButtonChanged)

public:
    explicit LoginViewModel(QObject* parent = nullptr);

    QString phoneNumber() const { return m_phoneNumber; }
    // Every edit clears the error line.
    void setPhoneNumber(const QString& phoneNumber);
    QString verificationCode() const { return m_verificationCode; }
    void setVerificationCode(const QString& verificationCode);
    QString inviteCode() const { return m_inviteCode; }
    void setInviteCode(const QString& inviteCode);
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    QString configurationProblem() const { return m_configurationProblem; }
    bool isLoggedIn() const { return m_isLoggedIn; }
    bool isSendingCode() const { return m_isSendingCode; }
    int countdownSeconds() const { return m_countdownSeconds; }
    QString userPhone() const { return m_userPhone; }
    // While a code request or the countdown runs, and while the phone's length in characters is
    // not a multiple of 11 (an empty field may send, to be told the rule).
    bool isSendCodeButtonDisabled() const;
    // "获取验证码", or the seconds left ("59秒").
    QString sendCodeButtonTitle() const;
    // The one-second timer of the countdown; running while the countdown does.
    const QTimer& countdownTimer() const { return m_countdownTimer; }

    Q_INVOKABLE void checkLoginStatus();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void sendVerificationCode();
    Q_INVOKABLE void login();
    void startCountdown();

    bool isValidPhoneNumber() const { return matchesPhoneRule(m_phoneNumber); }
    bool isValidVerificationCode() const { return matchesCodeRule(m_verificationCode); }
    // "1", a digit 3–9, nine more decimal digits of any script; nothing else, not even a newline.
    static bool matchesPhoneRule(const QString& phoneNumber);
    // Four characters, each with a numeric value (full-width and other scripts' digits, 四).
    static bool matchesCodeRule(const QString& code);

Q_SIGNALS:
    void phoneNumberChanged();
    void verificationCodeChanged();
    void inviteCodeChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void isLoggedInChanged();
    void isSendingCodeChanged();
    void countdownSecondsChanged();
    void userPhoneChanged();
    void sendCodeButtonChanged();
    // A login produced a signed-in phone number: the sheet may close.
    void dismissRequested();

private:
    void performLogin();
    void tick();

    void setErrorMessage(const QString& message);
    void setLoading(bool loading);
    void setLoggedIn(bool loggedIn);
    void setSendingCode(bool sending);
    void setCountdownSeconds(int seconds);
    void setUserPhone(const QString& phone);

    QString m_phoneNumber;
    QString m_verificationCode;
    QString m_inviteCode;
    bool m_isLoading = false;
    QString m_errorMessage;
    const QString m_configurationProblem;
    bool m_isLoggedIn = false;
    bool m_isSendingCode = false;
    int m_countdownSeconds = 0;
    QString m_userPhone;
    QTimer m_countdownTimer; // a child, so that it counts among the model's objects
};
