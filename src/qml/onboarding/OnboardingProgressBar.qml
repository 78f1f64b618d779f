import QtQuick
import Vorlin.Ui

// The onboarding's progress line: a faint track as wide as the bar and over it a fill for the
// share of the steps reached (one fifth per step), which springs to a new step's share.
Item {
    id: bar

    property int currentStep: OnboardingSteps.Welcome

    readonly property real fraction: {
        switch (currentStep) {
        case OnboardingSteps.Welcome: return 0.2
        case OnboardingSteps.Accessibility: return 0.4
        case OnboardingSteps.Microphone: return 0.6
        case OnboardingSteps.Restart: return 0.8
        default: return 1.0
        }
    }
    // Animated on its own, so a redraw with an unchanged share does not move the fill.
    property real shownFraction: fraction
    Behavior on shownFraction {
        Spring {
            response: 0.5
            dampingFraction: 0.8
        }
    }

    implicitHeight: 6

    Rectangle {
        objectName: "progressTrack"
        width: bar.width
        height: bar.height
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.1)
        antialiasing: true
    }
    Rectangle {
        objectName: "progressFill"
        width: Math.max(0, bar.width * Math.min(bar.shownFraction, 1))
        height: bar.height
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.8)
        antialiasing: true
    }
}
