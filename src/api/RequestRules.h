#pragma once

#include <QNetworkRequest>
#include <QUrl>

// What every request to the maker's API keeps to, whichever client builds it.
namespace RequestRules {

// An absolute http(s) address whose path has no empty, "." or ".." segment after the first "/".
bool isSendable(const QUrl& url);

// The login token travels only where nobody else can read it: https, or the loopback interface.
bool mayCarryToken(const QUrl& url);

// A request to the address that follows redirects only within the same origin, so headers such as
// the bearer token never reach another server.
QNetworkRequest networkRequest(const QUrl& url);

} // namespace RequestRules
