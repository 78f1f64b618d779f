/*
 * Keeps the five bar levels, fed either by a timer with random values or by a producer through
 * update. m_useExternalSamples decides between them: update sets it, stopAnimating clears it, and
 * the timer's ticks do nothing while it is set. Both sources end in setSamples, which replaces the
 * whole list and signals.
 */
#include "AudioWaveformViewModel.h"

#include "ui/kit/RepeatingTimer.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

AudioWaveformViewModel::Dependencies AudioWaveformViewModel::Dependencies::standard()
{
    return {
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .random = [] {
            // Dividing by the largest quint32 rather than by the count of values lets the result
            // reach 1.0 itself.
            return double(QRandomGenerator::global()->generate()) / double(std::numeric_limits<quint32>::max());
        },
    };
}

AudioWaveformViewModel::AudioWaveformViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
}

AudioWaveformViewModel::~AudioWaveformViewModel() = default;

void AudioWaveformViewModel::startAnimating()
{
    if (m_isAnimating)
        return;
    m_isAnimating = true;
    Q_EMIT isAnimatingChanged();
    setHue(1.0);
    m_timer = std::make_unique<RepeatingTimer>(m_dependencies.scheduleOnMain, TickPeriod,
                                               [model = QPointer<AudioWaveformViewModel>(this)] {
                                                   if (model)
                                                       model->updateRandomSamples();
                                               });
}

void AudioWaveformViewModel::stopAnimating()
{
    if (!m_isAnimating)
        return;
    m_isAnimating = false;
    m_timer.reset();
    Q_EMIT isAnimatingChanged();
    setHue(0);
    setSamples(QList<double>(BarCount, 0.0));
    // Lets the next startAnimating begin with random levels again.
    m_useExternalSamples = false;
}

void AudioWaveformViewModel::updateRandomSamples()
{
    if (m_useExternalSamples)
        return;
    QList<double> samples;
    for (int i = 0; i < BarCount; ++i)
        samples.append(std::clamp(m_dependencies.random(), 0.0, 1.0));
    setSamples(samples);
}

void AudioWaveformViewModel::update(const QList<double>& levels)
{
    QList<double> clamped;
    // std::clamp would let not-a-number through, since comparisons with it are false, so it is
    // replaced first.
    for (double level : levels)
        clamped.append(std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0));

    const qsizetype count = clamped.size();
    QList<double> samples;
    if (count <= BarCount) {
        samples = clamped;
        // The levels 0.2 and 0.7 become 0.2, 0.7, 0.7, 0.7, 0.7; an empty list becomes five zeros.
        const double last = clamped.isEmpty() ? 0.0 : clamped.last();
        while (samples.size() < BarCount)
            samples.append(last);
    } else {
        // Whole-number division: 12 levels give step 2 and the indexes 0, 2, 4, 6, 8, while 6 to 9
        // levels give step 1 and so the first five.
        const qsizetype step = count / BarCount;
        for (qsizetype k = 0; k < BarCount; ++k)
            samples.append(clamped[std::min(k * step, count - 1)]);
    }
    setSamples(samples);
    m_useExternalSamples = true;
}

void AudioWaveformViewModel::setSamples(const QList<double>& samples)
{
    m_samples = samples;
    Q_EMIT samplesChanged();
}

void AudioWaveformViewModel::setHue(double hue)
{
    m_hue = hue;
    Q_EMIT hueChanged();
}
