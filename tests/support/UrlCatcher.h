#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the addresses of one scheme that the program asks the desktop to open
// (QDesktopServices::openUrl), while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme);
    ~UrlCatcher() override;

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url);

private:
    QString m_scheme;
};
