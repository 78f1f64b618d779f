#pragma once

#include "ui/overlay/AudioWaveformViewModel.h"
#include "ui/overlay/OverlayIcon.h"
#include "ui/overlay/ViewState.h"

#include <QObject>
#include <QPixmap>
#include <QString>

// The large box's content: a front side with the level waveform and a back side with the ripple,
// each beside the focused application's icon. Its look is CustomContentView.qml, which pushes
// the new side in from the bottom (0.3 s) whenever showingFront changes. Each side's label keeps
// its text but is not shown. Main thread only.
class CustomContentView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showingFront READ showingFront NOTIFY showingFrontChanged)
    Q_PROPERTY(AudioWaveformViewModel* waveformViewModel READ waveformViewModel CONSTANT)
    Q_PROPERTY(OverlayIcon* appIcon READ appIcon CONSTANT)
    Q_PROPERTY(QString frontLabelText READ frontLabelText CONSTANT)
    Q_PROPERTY(QString backLabelText READ backLabelText NOTIFY backLabelTextChanged)

public:
    static constexpr double FlipAnimationDuration = 0.3;

    explicit CustomContentView(AudioWaveformViewModel::Dependencies waveform, QObject* parent = nullptr);
    // The front side stops its waveform as it goes.
    ~CustomContentView() override;

    bool showingFront() const { return m_showingFront; }
    ViewState currentState() const { return m_currentState; }
    AudioWaveformViewModel* waveformViewModel() const { return m_waveformViewModel; }
    OverlayIcon* appIcon() const { return m_appIcon; }
    QString frontLabelText() const { return QStringLiteral("1"); }
    QString backLabelText() const { return m_backLabelText; }

    // The front side for Recording, the back side otherwise; turns (and animates) only when the
    // side changes.
    void setState(ViewState state);
    // Both sides show the icon from the next turn of the main queue on.
    void setAppIcon(const QPixmap& icon);
    void setBackLabelText(const QString& text);

Q_SIGNALS:
    void showingFrontChanged();
    void backLabelTextChanged();

private:
    AudioWaveformViewModel* m_waveformViewModel; // child
    bool m_showingFront = true;
    ViewState m_currentState = ViewState::Recording;
    OverlayIcon* m_appIcon = new OverlayIcon(this);
    QString m_backLabelText = QStringLiteral("识别中...");
};
