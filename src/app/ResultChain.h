#pragma once

#include "api/RecognizeAudioFileResponse.h"
#include "app/AutomaticEnter.h"
#include "app/PostInputReporter.h"
#include "app/TextInsertion.h"
#include "app/TypingOrder.h"
#include "base/Dispatch.h"
#include "platform/x11/Workspace.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DictationGeneration;
class DictationOverlay;

// What follows a recognised text: an empty one collapses the overlay and says so; otherwise the
// text goes through correction ("/vorlin/text_correction/enabled") and translation (the output
// language), is typed, reported and followed by the automatic Enter. A failed stage passes its
// input on unchanged.
//
// Main thread: every operation and every service completion (each hops through the main queue
// first, so the chain never re-enters itself); the typing itself runs on the typing thread and
// its outcome (report, toast, automatic Enter) follows here. A chain overtaken by a newer dictation generation
// still types its text but does not collapse the newer one's overlay. Texts are typed in the
// order of their places in the typing order (TypingOrder), not as their chains end; a text's
// automatic Enter, pressed on the typing thread too, keeps its place until it is over; a text
// that did not reach the field gets none.
class ResultChain {
public:
    struct Dependencies {
        DictationGeneration* generation = nullptr;  // not owned; the coordinator's
        TypingOrder* order = nullptr;               // not owned; the coordinator's
        std::function<DictationOverlay*()> overlay; // asked at each use; none: nothing is shown
        std::function<void(const QString& message)> toast;
        std::function<QDateTime()> now;     // the times reported
        TextInsertion* textInput = nullptr; // not owned
        MainScheduler scheduleOnMain;       // the automatic Enter's delay
    };

    explicit ResultChain(Dependencies dependencies);

    // Where a result comes from: the dictation generation whose overlay it may collapse, and its
    // place in the typing order.
    struct Origin {
        quint64 generation = 0;
        TypingOrder::Ticket ticket = 0;
    };
    // origin none: the present generation, and a place after every one taken.
    void handleSuccessfulRecognition(const RecognizeAudioFileResponse& response,
                                     const std::optional<RunningApplication>& frontApp,
                                     std::optional<Origin> origin = std::nullopt);
    // Types the text on the typing thread; where it could only be left on the clipboard, a toast
    // says so, until a late read of the paste takes it back; a clipboard that another program took
    // is told too. `typed` follows on the main thread, unless the chain is gone by then.
    void typeText(const QString& text, std::function<void(const TextInsertion::Outcome& outcome)> typed);

private:
    void translationStage(Origin run, const QString& text, const RecognizeAudioFileResponse& response,
                          std::optional<QString> targetLanguage);
    void finishAndInsertText(Origin run, const QString& text, const RecognizeAudioFileResponse& response);
    void performTextInput(const QString& text, const RecognizeAudioFileResponse& response, std::function<void()> finished);
    DictationOverlay* overlay() const;
    void followPaste(ClipboardTool::FollowUp followUp);

    Dependencies m_dependencies;
    PostInputReporter m_reporter;
    AutomaticEnter m_automaticEnter;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // completions hold it weakly
};
