#pragma once

#include <QString>

#include <functional>
#include <optional>

// The native panels the history bridge opens for the page: the history page implements them in
// QML, tests fake them. Main thread only; each call returns at once and shows its panel later.
class HistoryPanels {
public:
    enum class AlertStyle { Informational = 1, Warning };
    // What the share menu's user chose.
    enum class ShareChoice { Copy = 1, SaveAsText, Mail };

    virtual ~HistoryPanels() = default;

    // A modal alert with one button "确定"; alerts wait for the one before them to close.
    virtual void showAlert(const QString& title, const QString& message, AlertStyle style) = 0;
    // Replaces the clipboard's content with the text, as plain text only.
    virtual void copyToClipboard(const QString& text) = 0;
    // A modal save dialog for a plain-text file proposing the name; the chosen path, or none when
    // the user cancels.
    virtual void chooseTextFile(const QString& proposedName, std::function<void(std::optional<QString> path)> chosen) = 0;
    // The share menu at the web view's bottom edge: "复制", "存储为文本文件…", "邮件"; nothing is
    // called back when the menu closes without a choice.
    virtual void showShareMenu(std::function<void(ShareChoice)> chosen) = 0;
};
