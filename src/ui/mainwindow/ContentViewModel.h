#pragma once

#include "ui/mainwindow/MenuItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>

// The main window's state: the selected page, its own view of the login state with the sidebar's
// user card and menu, and its two sheets, the sign-in (whenever nobody is signed in) and the
// permission onboarding (at the first appearance, when it was never completed or a relaunch after
// the permissions asks for it). One sheet shows at a time, until it closes; when both are asked
// for, the sign-in goes first, so that the tutorial after the onboarding meets a signed-in user.
//
// Each appearance (the window became visible) checks the token and fetches the user's record,
// which UserManager caches while the login is the same. Only a refused login
// (isAuthenticationRefusal) signs out; any other failure is logged and keeps the login; a reply
// for a login that is gone changes nothing. The window follows the stored phone number at
// creation, when the sign-in sheet closes and on "LoginSuccessNotification" (a login that
// completed after its sheet closed). "LogoutNotification" signs out, "NetworkErrorNotification"
// is logged, "SwitchToSettingsTab" (observed from the first appearance) selects the settings page
// a turn later. The observers go with the model.
//
// Each selection makes a fresh page: pageSource names its QML file, makePageModel() its model.
// Main thread only; a reply that arrives after the model is gone only updates the cache.
class ContentViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(MenuItems::MenuItem selectedMenuItem READ selectedMenuItem NOTIFY selectedMenuItemChanged)
    // Whether the latest selection fades (the sidebar's 0.2 s) or is immediate.
    Q_PROPERTY(bool selectionAnimated READ selectionAnimated NOTIFY selectedMenuItemChanged)
    Q_PROPERTY(QString pageSource READ pageSource NOTIFY selectedMenuItemChanged)
    Q_PROPERTY(QVariantList sidebarItems READ sidebarItems CONSTANT)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY loginChanged)
    Q_PROPERTY(QString userPhone READ userPhone NOTIFY loginChanged)
    Q_PROPERTY(QString maskedUserPhone READ maskedUserPhone NOTIFY loginChanged)
    Q_PROPERTY(bool showUserMenu READ showUserMenu NOTIFY showUserMenuChanged)
    // Whether the latest opening or closing of the menu moves and fades (0.2 s) or is immediate.
    Q_PROPERTY(bool userMenuAnimated READ userMenuAnimated NOTIFY showUserMenuChanged)
    Q_PROPERTY(bool showLoginView READ showLoginView NOTIFY sheetsChanged)
    Q_PROPERTY(bool showPermissionOnboarding READ showPermissionOnboarding NOTIFY sheetsChanged)
    // The model of the sheet on screen, while it is, and the sheets' QML files.
    Q_PROPERTY(QObject* loginSheet READ loginSheet NOTIFY sheetsChanged)
    Q_PROPERTY(QObject* onboardingSheet READ onboardingSheet NOTIFY sheetsChanged)
    Q_PROPERTY(QString loginSheetSource READ loginSheetSource CONSTANT)
    Q_PROPERTY(QString onboardingSheetSource READ onboardingSheetSource CONSTANT)
    Q_PROPERTY(QString onboardingViewSource READ onboardingViewSource CONSTANT)

public:
    // A page of the detail column: its QML file in the UI module (or an absolute URL), and a
    // maker of its new view model, which the page then owns.
    struct Page {
        QString source;
        std::function<QObject*()> makeModel;
    };

    struct Dependencies {
        // The page of each MenuItem.
        std::function<Page(MenuItem)> page;
        // The sheets: popups that ask to close through dismissRequested().
        Page loginSheet;
        Page onboardingSheet;
        // The onboarding's QML file, for a page that presents it itself (as its onboardingSource).
        QString onboardingView;
        // Runs the block on a later turn of the main queue.
        std::function<void(std::function<void()>)> later;

        // The application's pages and sheets (ContentPages) and the main queue.
        static Dependencies standard();
    };

    explicit ContentViewModel(QObject* parent = nullptr);
    explicit ContentViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~ContentViewModel() override;

    MenuItem selectedMenuItem() const { return m_selectedMenuItem; }
    bool selectionAnimated() const { return m_selectionAnimated; }
    QString pageSource() const;
    // The sidebar's rows: {value, title, symbol} of each of MenuItems::allCases().
    QVariantList sidebarItems() const;
    bool isLoggedIn() const { return m_isLoggedIn; }
    QString userPhone() const { return m_userPhone; }
    QString maskedUserPhone() const;
    bool showUserMenu() const { return m_showUserMenu; }
    bool userMenuAnimated() const { return m_userMenuAnimated; }
    bool showLoginView() const { return m_showLoginView; }
    bool showPermissionOnboarding() const { return m_showPermissionOnboarding; }
    bool hasCheckedPermissions() const { return m_hasCheckedPermissions; }
    QObject* loginSheet() const { return m_loginSheet; }
    QObject* onboardingSheet() const { return m_onboardingSheet; }
    QString loginSheetSource() const { return m_dependencies.loginSheet.source; }
    QString onboardingSheetSource() const { return m_dependencies.onboardingSheet.source; }
    QString onboardingViewSource() const { return m_dependencies.onboardingView; }

    // The window became visible.
    Q_INVOKABLE void appear();
    // The sidebar's rows (animated) and code elsewhere.
    Q_INVOKABLE void select(MenuItems::MenuItem item, bool animated);
    // The new view model of the selected page (null for a page without one), until adoptPageModel() hands
    // it to its page; without a page it is deleted.
    Q_INVOKABLE QObject* makePageModel();
    Q_INVOKABLE void adoptPageModel(QObject* model, QObject* page);
    // The card (animated) and its chevron (not).
    Q_INVOKABLE void toggleUserMenu(bool animated);
    // A tap elsewhere in the window, animated.
    Q_INVOKABLE void closeUserMenu();
    // The user card's "登录".
    Q_INVOKABLE void requestLogin();
    // The user menu's sign-out: no sheet opens.
    Q_INVOKABLE void logout();
    // The sheet on screen asked to close, or closed.
    Q_INVOKABLE void dismissLoginSheet();
    Q_INVOKABLE void dismissOnboardingSheet();

    void checkPermissionsOnLaunch();
    void fetchUserInfo();

Q_SIGNALS:
    void selectedMenuItemChanged();
    void loginChanged();
    void showUserMenuChanged();
    void sheetsChanged();

private:
    void signOut();
    // A non-empty stored phone number signs the window in; otherwise nothing changes.
    void followStoredLogin();
    void setLogin(bool loggedIn, const QString& phone);
    void setShowLoginView(bool show);
    void setShowUserMenu(bool show, bool animated);
    // Drops the model of each sheet whose flag is off; it is deleted on the next turn of the event
    // loop, so the closing sheet can still read it. While no sheet has a model, makes the one of
    // the sheet asked for, the sign-in before the onboarding: a sheet on screen stays until it
    // closes, even when the other is asked for meanwhile.
    void updateSheets();

    const Dependencies m_dependencies;
    MenuItem m_selectedMenuItem = MenuItem::Dashboard;
    bool m_selectionAnimated = false;
    bool m_isLoggedIn = false;
    bool m_showLoginView = false;
    QString m_userPhone;
    bool m_showUserMenu = false;
    bool m_userMenuAnimated = false;
    bool m_showPermissionOnboarding = false;
    bool m_hasCheckedPermissions = false;
    bool m_hasAppeared = false;
    QPointer<QObject> m_loginSheet;
    QPointer<QObject> m_onboardingSheet;
};
