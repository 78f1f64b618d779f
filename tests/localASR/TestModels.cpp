#include "TestModels.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

QString makeTestModel(const QString& kind, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString output;
    const int status = TestEnvironment::run(
        QStringLiteral("/usr/bin/python3"),
        {TestEnvironment::sourceDir() + QStringLiteral("/tests/support/models/make_test_model.py"), kind, path}, &output);
    if (status != 0) {
        qWarning("make_test_model.py %s failed: %s", qPrintable(kind), qPrintable(output));
        return {};
    }
    return path;
}
