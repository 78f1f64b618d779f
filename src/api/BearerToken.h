#pragma once

#include <QString>

#include <optional>

// The login token as it travels in the "Authorization" header field. Every request that carries
// it builds the field here.
namespace BearerToken {

// A token holds no control character: CR, LF, NUL and the like would end the header field and
// start another one.
bool isWellFormed(const QString& token);
// "Bearer " followed by the token; none for a token that is not well formed.
std::optional<QString> authorizationValue(const QString& token);

} // namespace BearerToken
