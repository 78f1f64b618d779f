#pragma once

#include <QString>

// The desktop's clipboard. GUI thread.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Replaces the clipboard's content with a plain text.
    virtual void setString(const QString& text) = 0;

    // The clipboard of this session (QClipboard's).
    static Pasteboard& general();
};
