#pragma once

#include "base/Dispatch.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class RepeatingTimer;

// The model of the level waveform's five bars. Without outside levels it shows random ones that
// change every half second while it animates; once a producer hands it levels (update(levels:)),
// it shows those until stopAnimating(). `hue` is the end of the bars' colour cycle: 1 while
// animating (the view runs its hue from 0 to 1 every five seconds), 0 otherwise.
//
// Main thread only. samples always holds exactly five levels from 0 to 1.
class AudioWaveformViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<double> samples READ samples NOTIFY samplesChanged)
    Q_PROPERTY(double hue READ hue NOTIFY hueChanged)
    Q_PROPERTY(bool isAnimating READ isAnimating NOTIFY isAnimatingChanged)

public:
    struct Dependencies {
        MainScheduler scheduleOnMain;
        std::function<double()> random; // uniform from 0 to 1 inclusive
        static Dependencies standard();
    };

    static constexpr int BarCount = 5;
    static constexpr std::chrono::milliseconds TickPeriod{500};

    explicit AudioWaveformViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~AudioWaveformViewModel() override;

    QList<double> samples() const { return m_samples; }
    double hue() const { return m_hue; }
    bool isAnimating() const { return m_isAnimating; }
    bool useExternalSamples() const { return m_useExternalSamples; }

    // Starts the hue cycle and the sample timer; nothing when already animating.
    Q_INVOKABLE void startAnimating();
    // Stops and resets to five zeros and random levels; nothing when not animating.
    Q_INVOKABLE void stopAnimating();
    // One timer tick: five new random levels, unless outside levels are shown.
    void updateRandomSamples();
    // Shows outside levels: clamped to 0…1 (not-a-number is 0), then padded with the last level or
    // sampled at even steps to five.
    void update(const QList<double>& levels);

Q_SIGNALS:
    void samplesChanged();
    void hueChanged();
    void isAnimatingChanged();

private:
    void setSamples(const QList<double>& samples);
    void setHue(double hue);

    Dependencies m_dependencies;
    QList<double> m_samples = QList<double>(BarCount, 0.0);
    double m_hue = 0;
    std::unique_ptr<RepeatingTimer> m_timer;
    bool m_isAnimating = false;
    bool m_useExternalSamples = false;
};
