#pragma once

#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// This build tree installed into a temporary prefix whose path holds a space and a "%" (as a
// desktop entry must quote them), and the Debian package built from it; each is made once per
// test binary, on first use, and removed when the binary ends. Main thread.
class Installation {
public:
    static Installation& shared();

    // The prefix, or empty when cmake --install failed (the reason is in installLog()).
    QString prefix() const { return m_installed ? m_prefix : QString(); }
    QString installLog() const { return m_installLog; }
    // Every file below the prefix, relative to it.
    QStringList installedFiles() const;

    QString desktopEntryPath() const;
    QString metainfoPath() const;

    // The .deb that the package script wrote, or empty when it failed (see packageLog()).
    QString package();
    QString packageLog() const { return m_packageLog; }
    // The packages the .deb depends on, by name: every alternative of every dependency.
    QSet<QString> packageDependencies();

    // The Debian packages owning these files, as dpkg -S names them; a file no package owns
    // is named in `unowned`.
    static QSet<QString> owningPackages(const QStringList& files, QStringList* unowned);

    // The folders the installed program must not see: this source tree, this build tree and the
    // ONNX Runtime folder it was built with, each as its canonical path.
    static QStringList buildFolders();

private:
    Installation();

    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/vorlin-install-XXXXXX")};
    QString m_prefix;
    bool m_installed = false;
    QString m_installLog;
    bool m_packageTried = false;
    QString m_package;
    QString m_packageLog;
};
