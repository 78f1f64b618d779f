#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Addresses that ask the desktop's mail program for a new message.
namespace MailUrl {

// "mailto:?body=" and the text with CRLF line breaks, every byte outside the unreserved
// characters percent-encoded, so no character of the text can add a header.
QUrl withBody(const QString& text);

// A new mail with the text through `openUrl` (false when nothing took the address: no mail
// program, or an address too long to hand over, past about 128 KiB); where none opens, the text
// goes to `copy` and the answer is false, for the caller to say so.
bool openOrCopy(const QString& text, const std::function<bool(const QUrl&)>& openUrl,
                const std::function<void(const QString&)>& copy);

} // namespace MailUrl
