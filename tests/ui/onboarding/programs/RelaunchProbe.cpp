// The program as far as its relaunch goes: it claims the single instance as the application
// does. A first copy relaunches through the onboarding's restart and then tears down slowly,
// holding everything until the new copy has claimed; the copy it starts stays until terminated.
// Each copy appends "<pid> first|another|unguarded" and "<pid> activated" to $VORLIN_PROBE_LOG.
#include "platform/system/SingleInstance.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "util/SettingsManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

namespace {

QString logPath()
{
    return qEnvironmentVariable("VORLIN_PROBE_LOG");
}

void log(const QString& what)
{
    QFile file(logPath());
    if (file.open(QIODevice::Append))
        file.write(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationPid()).arg(what).toUtf8());
}

// Whether another copy has written its claim.
bool anotherCopyClaimed()
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray own = QByteArray::number(QCoreApplication::applicationPid()) + ' ';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith(own))
            return true;
    }
    return false;
}

const char* name(SingleInstance::Claim claim)
{
    switch (claim) {
    case SingleInstance::Claim::First: return "first";
    case SingleInstance::Claim::Another: return "another";
    case SingleInstance::Claim::Unguarded: return "unguarded";
    }
    return "?";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QStringLiteral("vorlin"));
    const SingleInstance::Claim claim = instance.claim();
    log(QString::fromLatin1(name(claim)));
    if (claim == SingleInstance::Claim::Another)
        return 0;
    SingleInstance::setApplication(&instance);
    QObject::connect(&instance, &SingleInstance::activationRequested, [] { log(QStringLiteral("activated")); });

    SettingsStore& settings = SettingsManager::defaults();
    if (settings.boolean(PermissionOnboardingViewModel::NeedsRestartKey)) {
        settings.remove(PermissionOnboardingViewModel::NeedsRestartKey);
        return QCoreApplication::exec();
    }
    PermissionOnboardingViewModel::Dependencies dependencies = PermissionOnboardingViewModel::Dependencies::standard();
    dependencies.showTutorial = [](bool) {};
    PermissionOnboardingViewModel onboarding(QStringLiteral("welcome"), dependencies);
    QTimer::singleShot(0, &onboarding, [&onboarding] { onboarding.restartApp(); });
    const int status = QCoreApplication::exec();
    // The slow end of a teardown: the instance goes last, after the new copy has looked for it.
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!anotherCopyClaimed() && !deadline.hasExpired())
        QThread::msleep(20);
    return status;
}
