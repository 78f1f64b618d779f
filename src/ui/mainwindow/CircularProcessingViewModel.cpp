/*
 * Stores a flag and signals only when its value changes.
 */
#include "CircularProcessingViewModel.h"

void CircularProcessingViewModel::setAnimating(bool animating)
{
    if (m_isAnimating == animating)
        return;
    m_isAnimating = animating;
    Q_EMIT isAnimatingChanged();
}
