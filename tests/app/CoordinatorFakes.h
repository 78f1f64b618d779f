#pragma once

#include "app/DictationOverlay.h"
#include "app/OverlayPosition.h"
#include "app/TextInsertion.h"
#include "base/Dispatch.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/x11/Workspace.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

// An overlay that notes every call in order ("startLiveRecording", "updateLiveText 你好",
// "toast 你还没登录，先登录再试试", "setPosition bottom_center", …).
class RecordingOverlay : public DictationOverlay {
public:
    void startLiveRecording() override { note(QStringLiteral("startLiveRecording")); }
    void startRecording() override { note(QStringLiteral("startRecording")); }
    void startRecognizing() override { note(QStringLiteral("startRecognizing")); }
    void finishRecognizing() override { note(QStringLiteral("finishRecognizing")); }
    void resetToInitialState() override { note(QStringLiteral("resetToInitialState")); }
    void updateLiveText(const QString& text) override { note(QStringLiteral("updateLiveText ") + text); }
    void showWaitingForResult() override { note(QStringLiteral("showWaitingForResult")); }
    void showToast(const QString& message, double durationSeconds) override
    {
        note(QStringLiteral("toast ") + message);
        toastSeconds = durationSeconds;
    }
    void dismissToast(const QString& message) override { note(QStringLiteral("dismissToast ") + message); }
    QString currentSizeDescription() const override { return QStringLiteral("small"); }
    bool isRecording() const override { return false; }
    bool isRecognizing() const override { return false; }
    bool hasWindow() const override { return true; }
    void showWindow() override { note(QStringLiteral("showWindow")); }
    // As the overlay does: the anchor's name is stored.
    void setPosition(AnchorPoint anchor) override
    {
        note(QStringLiteral("setPosition ") + rawValue(anchor));
        OverlayPosition::store(anchor);
    }

    // The calls that start with the prefix.
    QStringList calls(const QString& prefix) const { return log.filter(QRegularExpression(QLatin1Char('^') + prefix)); }
    QStringList toasts() const { return calls(QStringLiteral("toast ")).replaceInStrings(QStringLiteral("toast "), QString()); }
    QStringList take() { return std::exchange(log, {}); }

    QStringList log;
    double toastSeconds = 0;

private:
    void note(const QString& call) { log.append(call); }
};

// Typing that notes each text and answers with a set method; the selection reads are set too.
// Each answer comes from the main queue, as the real one's from the typing thread.
class RecordingTextInsertion : public TextInsertion {
public:
    void inputTextToFocusedField(const QString& text, Typed done) override
    {
        typed.append(text);
        if (onType)
            onType(text);
        Dispatch::mainAsync([done, outcome = Outcome{.appInfo = appInfo, .method = method, .leftOnClipboard = leftOnClipboard,
                                                     .passwordRefused = passwordRefused}] { done(outcome); });
    }
    void setPasteFollowUpHandler(ClipboardTool::FollowUpHandler handler) override { followUp = std::move(handler); }
    void getSelectedTextWithoutKeys(Selection done) override
    {
        Dispatch::mainAsync([done, selected = selectionWithoutKeys(selection, [this] { return primarySelection; })] { done(selected); });
    }
    void getSelectedTextBySimulatingCopy(Selection done) override
    {
        ++copies;
        Dispatch::mainAsync([done, selected = copiedSelection] { done(selected); });
    }
    std::optional<RunningApplication> getFrontmostApp() override { return frontmost; }
    // The job runs from the main queue with the keys as they are now.
    void withTypingKeys(std::function<void(const EnterKeyPress::Keys&)> job) override
    {
        Dispatch::mainAsync([job = std::move(job), keys = keys] { job(keys); });
    }

    QStringList typed;
    std::function<void(const QString&)> onType;
    QMap<QString, QString> appInfo{{QStringLiteral("appName"), QStringLiteral("记事本")},
                                   {QStringLiteral("bundleId"), QStringLiteral("org.example.notes")},
                                   {QStringLiteral("processId"), QStringLiteral("4242")}};
    QString method = QStringLiteral("accessibility");
    bool leftOnClipboard = false;
    bool passwordRefused = false;
    std::optional<QString> selection;        // what the bus answers
    std::optional<QString> primarySelection; // what PRIMARY holds
    std::optional<QString> copiedSelection;
    int copies = 0; // copy chords asked for
    ClipboardTool::FollowUpHandler followUp; // the coordinator's, once it has set one
    std::optional<RunningApplication> frontmost;
    EnterKeyPress::Keys keys; // what an automatic Enter is pressed with
};

// A recording file that gets its content when it is closed.
class ContentFileWriter final : public AudioFileWriter {
public:
    ContentFileWriter(QString path, std::function<QByteArray()> content) : m_path(std::move(path)), m_content(std::move(content))
    {
        QFile(m_path).open(QIODevice::WriteOnly);
    }
    std::optional<Error> write(const AudioBuffer&) override { return std::nullopt; }
    std::optional<Error> close() override
    {
        QFile file(m_path);
        file.open(QIODevice::WriteOnly);
        file.write(m_content());
        return std::nullopt;
    }
    QString fileFormatDescription() const override { return QStringLiteral("content"); }

private:
    QString m_path;
    std::function<QByteArray()> m_content;
};
