#pragma once

#include "platform/Pasteboard.h"

// The pasteboard over QGuiApplication's clipboard.
class QClipboardPasteboard : public Pasteboard {
public:
    void setString(const QString& text) override;
};
