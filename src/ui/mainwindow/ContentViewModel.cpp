/*
 * Drives the main window's page selection, login state, user menu and sheets. The setters store a
 * value and signal only a real change, while updateSheets() turns the two sheet flags into at most
 * one live sheet model. A login enters through the stored phone number and ends through signOut(),
 * which also asks for the sign-in sheet, or logout(), which does not. appear() may run repeatedly:
 * its observer and permission check are set up once, while the login is checked each time.
 */
#include "ContentViewModel.h"

#include "api/AuthenticationRefusal.h"
#include "api/UserDescription.h"
#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "services/UserManager.h"
#include "ui/mainwindow/ContentPages.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"
#include "util/PhoneMask.h"
#include "util/SettingsManager.h"

ContentViewModel::Dependencies ContentViewModel::Dependencies::standard()
{
    // The sheets' entries are fetched once here, whereas page is kept as a function and asked anew
    // for the selected item.
    return {
        .page = &ContentPages::page,
        .loginSheet = ContentPages::loginSheet(),
        .onboardingSheet = ContentPages::onboardingSheet(),
        .onboardingView = ContentPages::onboardingView(),
        .later = [](std::function<void()> block) { Dispatch::mainAsync(std::move(block)); },
    };
}

ContentViewModel::ContentViewModel(QObject* parent) : ContentViewModel(Dependencies::standard(), parent) {}

ContentViewModel::ContentViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    followStoredLogin();
    // Written directly instead of through setShowLoginView(), so no sheet is made before
    // updateSheets() below.
    m_showLoginView = !m_isLoggedIn;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.observe(NotificationNames::Logout, this, [this](const QVariantMap&) { signOut(); });
    // A login may complete after its sheet closed.
    center.observe(NotificationNames::LoginSuccess, this, [this](const QVariantMap&) { followStoredLogin(); });
    center.observe(NotificationNames::NetworkError, this, [](const QVariantMap&) {
        VLOG_INFO(QStringLiteral("收到网络错误通知"));
    });
    updateSheets();
}

ContentViewModel::~ContentViewModel() = default;

QString ContentViewModel::pageSource() const
{
    return m_dependencies.page(m_selectedMenuItem).source;
}

QVariantList ContentViewModel::sidebarItems() const
{
    QVariantList items;
    for (const MenuItem item : MenuItems::allCases()) {
        items.append(QVariantMap{
            {QStringLiteral("value"), QVariant::fromValue(item)},
            {QStringLiteral("title"), MenuItems::rawValue(item)},
            {QStringLiteral("symbol"), MenuItems::symbol(item)},
        });
    }
    return items;
}

QString ContentViewModel::maskedUserPhone() const
{
    return maskedPhoneNumber(m_userPhone);
}

void ContentViewModel::appear()
{
    // Later appearances must not register again, or one notification could be handled twice.
    if (!m_hasAppeared) {
        m_hasAppeared = true;
        NotificationCenter::defaultCenter().observe(NotificationNames::SwitchToSettingsTab, this, [this](const QVariantMap&) {
            VLOG_INFO(QStringLiteral("收到切换到设置Tab的通知"));
            // The model may be gone by the time the block runs, hence the guarded pointer.
            m_dependencies.later([self = QPointer(this)] {
                if (self)
                    self->select(MenuItem::Settings, false);
            });
        });
    }
    checkPermissionsOnLaunch();
    if (m_isLoggedIn) {
        // A stored phone number alone counts as signed in, so the token is checked separately.
        // Without one the sheet opens, but the login state stays as it is.
        const std::optional<QString> token = UserManager::shared().token();
        if (!token || token->isEmpty())
            setShowLoginView(true);
    } else {
        setShowLoginView(true);
    }
    if (m_isLoggedIn)
        fetchUserInfo();
}

void ContentViewModel::checkPermissionsOnLaunch()
{
    if (m_hasCheckedPermissions)
        return;
    m_hasCheckedPermissions = true;
    SettingsStore& settings = SettingsManager::defaults();
    const bool completed = settings.boolean(PermissionOnboardingViewModel::OnboardingCompletedKey);
    // This key reopens the onboarding even when it was completed. It is removed as soon as it is
    // read, so it works for one launch only.
    if (settings.boolean(PermissionOnboardingViewModel::NeedsRestartKey)) {
        settings.remove(PermissionOnboardingViewModel::NeedsRestartKey);
        m_showPermissionOnboarding = true;
    } else if (!completed) {
        m_showPermissionOnboarding = true;
    }
    updateSheets();
}

void ContentViewModel::fetchUserInfo()
{
    UserManager::shared().fetchUserInfo([self = QPointer(this)](const std::optional<Result<User>>& outcome) {
        if (!outcome)
            return;
        if (outcome->ok()) {
            VLOG_INFO(QStringLiteral("获取用户信息成功: ") + describeUser(outcome->value()));
            return;
        }
        VLOG_INFO(QStringLiteral("获取用户信息失败: ") + outcome->error().localizedDescription());
        // Logging needs no model, but signing out does, so self is tested only here. Other errors,
        // such as a lost connection, leave the login alone.
        if (self && isAuthenticationRefusal(outcome->error()))
            self->signOut();
    }, UserManager::Reuse::JoinInFlight);
}

void ContentViewModel::select(MenuItems::MenuItem item, bool animated)
{
    // Choosing the current item again keeps its page and emits nothing.
    if (item == m_selectedMenuItem)
        return;
    m_selectedMenuItem = item;
    // Set before the signal, because selectionAnimated is announced by the same signal as the
    // item.
    m_selectionAnimated = animated;
    Q_EMIT selectedMenuItemChanged();
}

QObject* ContentViewModel::makePageModel()
{
    const Page entry = m_dependencies.page(m_selectedMenuItem);
    if (!entry.makeModel)
        return nullptr;
    QObject* model = entry.makeModel();
    // The parent owns the model until a page adopts it. It also keeps the QML engine from taking
    // ownership of an object returned by an invokable and collecting it.
    model->setParent(this);
    return model;
}

void ContentViewModel::adoptPageModel(QObject* model, QObject* page)
{
    // A model already handed to a page no longer has this parent, so a second call for it does
    // nothing and cannot delete it.
    if (!model || model->parent() != this)
        return;
    if (page)
        model->setParent(page);
    else
        delete model;
}

void ContentViewModel::toggleUserMenu(bool animated)
{
    setShowUserMenu(!m_showUserMenu, animated);
}

void ContentViewModel::closeUserMenu()
{
    setShowUserMenu(false, true);
}

void ContentViewModel::requestLogin()
{
    setShowLoginView(true);
}

void ContentViewModel::logout()
{
    // Unlike signOut(), this does not itself raise the sign-in flag, and it closes the menu
    // without animation.
    UserManager::shared().logout();
    setLogin(false, QString());
    setShowUserMenu(false, false);
}

void ContentViewModel::dismissLoginSheet()
{
    // A sheet may report both its request to close and its closing; the second report stops here.
    if (!m_showLoginView)
        return;
    // The login is read before the flag drops, so it is up to date when sheetsChanged is emitted.
    followStoredLogin();
    setShowLoginView(false);
}

void ContentViewModel::dismissOnboardingSheet()
{
    if (!m_showPermissionOnboarding)
        return;
    m_showPermissionOnboarding = false;
    // A sign-in asked for while the onboarding was up gets its sheet here.
    updateSheets();
}

void ContentViewModel::signOut()
{
    // Reached from the logout notification and from a refused login. Repeating it is harmless to
    // listeners, since setLogin() ignores an unchanged state.
    setLogin(false, QString());
    UserManager::shared().logout();
    setShowLoginView(true);
}

void ContentViewModel::followStoredLogin()
{
    const QString phone = SettingsManager::defaults().string(UserManager::PhoneKey).value_or(QString());
    // A missing or empty number changes nothing, so this can sign the window in but never out.
    if (!phone.isEmpty())
        setLogin(true, phone);
}

void ContentViewModel::setLogin(bool loggedIn, const QString& phone)
{
    // Both values are compared, so switching from one number to another while signed in still
    // signals.
    if (m_isLoggedIn == loggedIn && m_userPhone == phone)
        return;
    m_isLoggedIn = loggedIn;
    m_userPhone = phone;
    Q_EMIT loginChanged();
}

void ContentViewModel::setShowLoginView(bool show)
{
    if (m_showLoginView == show)
        return;
    m_showLoginView = show;
    updateSheets();
}

void ContentViewModel::setShowUserMenu(bool show, bool animated)
{
    if (m_showUserMenu == show)
        return;
    m_showUserMenu = show;
    // Changes only along with the visibility, so closing a closed menu leaves the last animation
    // choice untouched.
    m_userMenuAnimated = animated;
    Q_EMIT showUserMenuChanged();
}

void ContentViewModel::updateSheets()
{
    // A sheet on its way out keeps its model until the next turn of the event loop.
    if (m_loginSheet && !m_showLoginView) {
        m_loginSheet->deleteLater();
        // Cleared at once, though deletion waits, so the block below can make the next sheet in
        // the same call. With both flags set, dismissing the sign-in brings up the onboarding this
        // way.
        m_loginSheet = nullptr;
    }
    if (m_onboardingSheet && !m_showPermissionOnboarding) {
        m_onboardingSheet->deleteLater();
        m_onboardingSheet = nullptr;
    }
    // The sheet on screen stays until it closes; the sign-in goes before the onboarding.
    if (!m_loginSheet && !m_onboardingSheet) {
        if (m_showLoginView) {
            m_loginSheet = m_dependencies.loginSheet.makeModel();
            m_loginSheet->setParent(this);
        } else if (m_showPermissionOnboarding) {
            m_onboardingSheet = m_dependencies.onboardingSheet.makeModel();
            m_onboardingSheet->setParent(this);
        }
    }
    // Emitted even when no model changed, because the two flags are announced by this signal as
    // well.
    Q_EMIT sheetsChanged();
}
