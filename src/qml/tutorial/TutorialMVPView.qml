import QtQuick

// The first-run tutorial's page over the whole main screen: the spotlight around the overlay,
// the step card centred 100 points above the bottom edge, and at the end the celebration. Takes
// the keys (Escape skips, Space and Return go on) from the moment it is shown. All logic is in the
// view model (TutorialViewModel); the page starts it when made.
//
// Without `compositing` the page is only the card (or the celebration's card) in a window of its
// own: its implicit size is that card's, and nothing else is drawn; the card's first step then
// says in words where the overlay is, since nothing on screen points at it.
Item {
    id: view

    required property QtObject viewModel
    property bool compositing: true

    focus: true
    Keys.onPressed: event => event.accepted = view.viewModel.handleKey(event.key)
    Component.onCompleted: {
        // Before the model starts, so that the spotlight animates from its first values.
        if (compositing)
            spotlight.setSource("TutorialSpotlightMVPView.qml", {viewModel: viewModel})
        viewModel.start()
    }

    implicitWidth: compositing ? 0 : (viewModel.showCelebration ? celebration.cardWidth : card.width)
    implicitHeight: compositing ? 0 : (viewModel.showCelebration ? celebration.cardHeight : card.height)

    // Made only where it can show: by its file's name, so that the card alone loads none of its
    // shapes (their module stays in the process once loaded).
    Loader {
        id: spotlight
        objectName: "spotlight"
        anchors.fill: parent
        visible: view.compositing && view.viewModel.showSpotlight && view.viewModel.hasSpotlightFrame
    }

    CelebrationView {
        id: celebration
        objectName: "celebration"
        anchors.fill: parent
        visible: opacity > 0
        opacity: view.viewModel.showCelebration ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 500
                easing.type: Easing.InQuad
            }
        }
        particles: view.viewModel.particles
        showParticles: view.compositing
        showButton: view.viewModel.celebrationButtonShown
        onComplete: view.viewModel.completeCelebration()
    }

    TutorialStepCard {
        id: card
        objectName: "stepCard"
        x: view.compositing ? (view.width - width) / 2 : 0
        y: view.compositing ? view.height - 100 - height : 0
        height: implicitHeight
        step: view.viewModel.currentStep
        stepCount: view.viewModel.stepCount
        title: view.viewModel.stepTitle
        description: view.viewModel.stepDescription
        nextButtonTitle: view.viewModel.nextButtonTitle
        hotkeyLabel: view.viewModel.hotkeyLabel
        showNeverAgainButton: view.viewModel.showNeverAgainButton
        locationHint: !view.compositing && view.viewModel.currentStep === 0
                      ? "它在屏幕的" + view.viewModel.overlayPositionLabel + "，平时是一条细小的横条" : ""
        onNext: view.viewModel.handleNext()
        onSkip: view.viewModel.handleSkip()
        onNeverShowAgain: view.viewModel.handleNeverShowAgain()

        // In and out with a scale about its centre and a fade.
        readonly property bool shown: view.viewModel.showCard
        visible: opacity > 0.001
        scale: shown ? 1 : 0.00001
        opacity: shown ? 1 : 0
        Behavior on scale {
            Spring {
                response: view.viewModel.showCard ? 0.5 : 0.6
                dampingFraction: 0.7
            }
        }
        Behavior on opacity {
            Spring {
                response: view.viewModel.showCard ? 0.5 : 0.6
                dampingFraction: 0.7
            }
        }
    }
}
