#include "TestModels.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <chrono>

namespace {

// Python with numpy and onnx starts slowly on a loaded machine: a minute was seen to run out.
constexpr std::chrono::minutes ScriptTimeout{4};

// Runs the script once for the kind; the model stays in a folder of the test's home.
QString generated(const QString& kind)
{
    static QHash<QString, QString> made; // kind → path; the tests run on one thread
    if (const auto found = made.constFind(kind); found != made.constEnd() && QFile::exists(*found))
        return *found;
    const QString path = TestEnvironment::home() + QStringLiteral("/generated-models/") + kind + QStringLiteral(".onnx");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString output;
    const int status = TestEnvironment::run(
        QStringLiteral("/usr/bin/python3"),
        {TestEnvironment::sourceDir() + QStringLiteral("/tests/support/models/make_test_model.py"), kind, path}, &output,
        ScriptTimeout);
    if (status == -1) {
        qWarning("make_test_model.py %s did not start, or did not end within %lld minutes", qPrintable(kind),
                 static_cast<long long>(ScriptTimeout.count()));
        return {};
    }
    if (status != 0) {
        qWarning("make_test_model.py %s failed: %s", qPrintable(kind), qPrintable(output));
        return {};
    }
    made.insert(kind, path);
    return path;
}

} // namespace

QString makeTestModel(const QString& kind, const QString& path)
{
    const QString model = generated(kind);
    if (model.isEmpty())
        return {};
    // Each caller gets a copy of its own, which it may change or delete.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFile::copy(model, path)) {
        qWarning("cannot copy the %s model to %s", qPrintable(kind), qPrintable(path));
        return {};
    }
    return path;
}
