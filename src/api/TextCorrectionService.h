#pragma once

#include "api/TextCorrectionGroup.h"
#include "base/Result.h"

#include <functional>

// The server's store of text-correction groups. Errors arrive as they are: the client's own, and
// APIResponseError::serverError / unknownError from the envelope. A group id goes into the path
// as one percent-encoded segment; an empty, "." or ".." id is refused before sending
// (APIError::invalidURL). Completions run once, on the network thread or synchronously when
// nothing could be sent.
class TextCorrectionService {
public:
    using Verdict = std::function<void(Result<bool>)>;

    static TextCorrectionService& shared();

    // The groups of one operating-system type, in the server's order.
    void getGroups(const QString& osType, std::function<void(Result<QList<TextCorrectionGroup>>)> completion) const;
    // The server's verdict; a success without a Boolean payload counts as true.
    void createGroup(const QString& name, const QString& prompt, const QList<TextCorrectionGroupApp>& apps,
                     const QString& osType, Verdict completion) const;
    void updateGroup(const QString& groupId, const QString& name, const QString& prompt,
                     const QList<TextCorrectionGroupApp>& apps, Verdict completion) const;
    void deleteGroup(const QString& groupId, Verdict completion) const;

private:
    TextCorrectionService() = default;
};
