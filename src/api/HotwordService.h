#pragma once

#include "api/Hotword.h"
#include "base/Result.h"

#include <functional>

// The three hot-word calls of the server. Failures are the "HotwordService" error objects of
// ServiceErrors; a list whose data does not decode is APIResponseError::unknownError. Completions
// run on the network thread (synchronously when nothing could be sent). No state.
class HotwordService {
public:
    using Verdict = std::function<void(Result<bool>)>;

    // The server's verdict; a success without a Boolean payload counts as true.
    void addHotword(const QString& text, qint64 weight, Verdict completion) const;
    void deleteHotword(const QString& text, qint64 weight, Verdict completion) const;
    // The user's list in the server's order; a success without data is an empty list.
    void getHotwordList(std::function<void(Result<QList<Hotword>>)> completion) const;
};
