/*
 * Changes the address in a copy of the current configuration and installs that; the destructor
 * reinstalls the whole saved one.
 */
#include "ConfiguredWebSite.h"

ConfiguredWebSite::ConfiguredWebSite(const QString& address) : m_previous(AppConfig::current())
{
    set(address);
}

ConfiguredWebSite::~ConfiguredWebSite()
{
    AppConfig::setCurrentForTesting(m_previous);
}

void ConfiguredWebSite::set(const QString& address)
{
    AppConfig config = AppConfig::current();
    config.webSiteUrl = QUrl(address);
    AppConfig::setCurrentForTesting(config);
}
