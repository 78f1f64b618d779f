#pragma once

#include <QString>

// Words of a typed text as the server's statistics count them: after trimming white space at both
// ends, every scalar of the CJK ideograph, CJK punctuation and full-width blocks is one word, every
// maximal run of other letters or digits is one word, and everything else only separates runs.
// Pure; safe on any thread.
int countWords(const QString& text);
