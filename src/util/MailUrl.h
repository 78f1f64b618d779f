#pragma once

#include <QString>
#include <QUrl>

// Addresses that ask the desktop's mail program for a new message.
namespace MailUrl {

// "mailto:?body=" and the text with CRLF line breaks, every byte outside the unreserved
// characters percent-encoded, so no character of the text can add a header.
QUrl withBody(const QString& text);

} // namespace MailUrl
