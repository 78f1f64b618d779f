#pragma once

#include <QString>

#include <optional>

// The login a request starts under, known by its token. Its reply belongs to that login only:
// once the user has signed out, or in as someone else, the stored token is another and the reply
// is to be dropped. The one rule by which the user record, the hot words, the pages' lists and
// the history's server records keep a gone login's data out of the present one.
//
// Any thread: current() and isCurrent() read the settings store.
class LoginScope {
public:
    // The login stored now (nobody's when no token is stored).
    static LoginScope current();

    // The stored login is still this one.
    bool isCurrent() const;

private:
    explicit LoginScope(std::optional<QString> token) : m_token(std::move(token)) {}

    std::optional<QString> m_token;
};
