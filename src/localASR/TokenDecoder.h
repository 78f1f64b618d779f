#pragma once

#include "base/Error.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Token ids to text with the vocabulary of "tokens.json", in one of three forms: an array of
// strings (the id is the position), {"vocab": {text: id, …}}, or {text: id, …}.
// Special tokens in angle brackets are dropped, except "<space>" (one space); a token starting
// with the word mark U+2581 starts a new word, separated by a space.
//
// Loaded once on the loading thread; afterwards only read, so decode() may run on several
// threads at once. A decoder that is never loaded knows no token.
class TokenDecoder {
public:
    explicit TokenDecoder(QString tokensPath);

    // Errors are TokenDecoderError values; a failed load leaves the vocabulary empty.
    std::optional<Error> loadTokens();
    QString decode(const std::vector<qint64>& tokenIds) const;

    const QString& tokensPath() const { return m_tokensPath; }
    qsizetype vocabularySize() const { return m_tokenToText.size(); }

private:
    std::optional<Error> parse(const QByteArray& json);

    QHash<qint64, QString> m_tokenToText;
    QString m_tokensPath;
};
