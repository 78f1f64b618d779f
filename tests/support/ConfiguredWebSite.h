#pragma once

#include "util/AppConfig.h"

#include <QString>

// Sets the configured web-site address while it lives (the rest of the configuration stays);
// the configuration it found afterwards.
class ConfiguredWebSite {
public:
    explicit ConfiguredWebSite(const QString& address = QStringLiteral("https://vorlin.app/"));
    ~ConfiguredWebSite();
    ConfiguredWebSite(const ConfiguredWebSite&) = delete;
    ConfiguredWebSite& operator=(const ConfiguredWebSite&) = delete;

    void set(const QString& address);

private:
    const AppConfig m_previous;
};
