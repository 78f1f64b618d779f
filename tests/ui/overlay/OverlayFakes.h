/*
 * Stands in for the windows, toasts and screens of the floating overlay, so a test can read what
 * was asked of them and drive what comes back. FakeWindows hands ownership of each panel or toast
 * to its caller and keeps its own way in: a raw pointer to the panel, a shared record for a toast.
 * Handlers and completions are stored for the test to fire, except that a panel move without
 * animation completes inside setFrame(). FakeScreens reports whatever list the test sets and calls
 * its observer when change() is used.
 */
#pragma once

#include "ui/overlay/FloatingWindowController.h"
#include "ui/overlay/OverlayPanel.h"
#include "ui/overlay/OverlayWindows.h"
#include "ui/overlay/ToastWindow.h"

#include <memory>
#include <vector>

// A panel that records what the controller asks of it. An animated move completes when the test
// says so (or when the next move replaces it); frame() is the last frame asked for.
class FakePanel : public OverlayPanel {
public:
    struct Move {
        QRectF frame;
        OverlayAnimation animation;
    };

    QRectF frame() const override { return currentFrame; }
    std::optional<OverlayScreen> screen() const override { return ownScreen; }
    void setFrame(const QRectF& frame, const OverlayAnimation& animation, std::function<void()> completion) override
    {
        // The replaced move ends before the new frame is stored, so its completion still reads the
        // old target from frame().
        completeMove();
        currentFrame = frame;
        moves.push_back({frame, animation});
        // Without animation the move is over when setFrame() returns; otherwise the completion
        // waits in pendingCompletion for completeMove().
        if (animation.isAnimated())
            pendingCompletion = std::move(completion);
        else if (completion)
            completion();
    }
    double alphaValue() const override { return alpha; }
    void setAlphaValue(double value, const OverlayAnimation& animation) override
    {
        // The final value is stored at once even for an animated fade; the animation itself is
        // only recorded.
        alpha = value;
        alphaAnimations.push_back(animation);
    }
    void raise() override
    {
        ++raises;
        visible = true;
    }
    void orderOut() override { visible = false; }
    void setCoveredHandler(std::function<void()> handler) override { covered = std::move(handler); }

    // Another window comes in front of the panel.
    void cover()
    {
        if (covered)
            covered();
    }

    // The running animated move ends.
    void completeMove()
    {
        // The slot is emptied before the call, so a completion that starts another animated move
        // can store its own, and no completion runs twice.
        if (std::function<void()> completion = std::exchange(pendingCompletion, nullptr))
            completion();
    }

    QRectF currentFrame;
    std::optional<OverlayScreen> ownScreen;
    std::vector<Move> moves;
    std::vector<OverlayAnimation> alphaAnimations;
    std::function<void()> pendingCompletion;
    std::function<void()> covered;
    double alpha = 1;
    int raises = 0;
    bool visible = false;
};

// What happened to one toast.
struct ToastRecord {
    QString message;
    std::optional<QPointF> origin; // shown there
    // Held until the test calls it, which is how the end of a fade is played.
    std::function<void()> hideCompletion;
    bool hidden = false;
    bool closed = false;
};

// Writes each call into a record it shares with FakeWindows, so a test can still read the record
// after the toast is destroyed.
class FakeToast : public ToastWindow {
public:
    FakeToast(std::shared_ptr<ToastRecord> record, QSizeF size)
        : m_record(std::move(record))
        , m_size(size)
    {
    }
    QSizeF size() const override { return m_size; }
    void show(const QPointF& origin) override { m_record->origin = origin; }
    void hide(std::function<void()> completion) override
    {
        m_record->hidden = true;
        m_record->hideCompletion = std::move(completion);
    }
    void close() override { m_record->closed = true; }

private:
    std::shared_ptr<ToastRecord> m_record;
    QSizeF m_size;
};

class FakeWindows : public OverlayWindows {
public:
    std::unique_ptr<OverlayPanel> makePanel(const QRectF& frame, FloatingWindowView& view) override
    {
        auto made = std::make_unique<FakePanel>();
        made->currentFrame = frame;
        // Valid only while the caller keeps the returned panel; a second makePanel() call points
        // it at the newer one.
        panel = made.get();
        shownView = &view;
        return made;
    }
    std::unique_ptr<ToastWindow> makeToast(const QString& message) override
    {
        // Once false it stays false, so one toast made off the main thread is not hidden by later
        // ones.
        toastsMadeOnMainThread = toastsMadeOnMainThread && Dispatch::isMainThread();
        toasts.push_back(std::make_shared<ToastRecord>(ToastRecord{.message = message}));
        return std::make_unique<FakeToast>(toasts.back(), toastSize);
    }

    FakePanel* panel = nullptr;
    FloatingWindowView* shownView = nullptr;
    std::vector<std::shared_ptr<ToastRecord>> toasts;
    bool toastsMadeOnMainThread = true;
    QSizeF toastSize{150, 32};
};

class FakeScreens : public OverlayScreens {
public:
    QList<OverlayScreen> screens() const override { return all; }
    std::optional<OverlayScreen> mainScreen() const override
    {
        return all.isEmpty() ? std::nullopt : std::optional(all.first());
    }
    std::optional<OverlayScreen> screenUnderMouse() const override { return mouse; }
    // Only the latest handler is kept. The member is mutable because the interface declares this
    // method const.
    void observeChanges(QObject*, std::function<void()> changed) const override { m_changed = std::move(changed); }

    // The screens take new frames: the observer hears of it.
    void change(QList<OverlayScreen> screens)
    {
        // The list and the mouse's screen are both replaced before the handler runs, so an
        // observer that queries them at once gets the new values.
        all = std::move(screens);
        mouse = all.value(0);
        if (m_changed)
            m_changed();
    }

    QList<OverlayScreen> all;
    std::optional<OverlayScreen> mouse;

private:
    mutable std::function<void()> m_changed;
};
