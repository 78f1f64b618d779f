import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The permission onboarding sheet: the progress bar above the page of the current step, in the
// dark scheme. A modal popup that never closes itself: when the onboarding is done it asks the
// presenter through dismissRequested(). The launch sheet cannot be closed otherwise; a presenter
// may add a close policy. All logic is in the view model (PermissionOnboardingViewModel).
Popup {
    id: sheet

    required property QtObject viewModel
    signal dismissRequested()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 700
    height: 550
    padding: 0
    modal: true
    closePolicy: Popup.NoAutoClose

    onOpened: {
        viewModel.appear()
        contentShown = true
    }
    onClosed: viewModel.sheetClosed()

    // The page grows in and fades in once, when the sheet is shown.
    property bool contentShown: false

    Connections {
        target: sheet.viewModel
        function onDismissRequested() {
            sheet.dismissRequested()
        }
        function onCurrentStepChanged() {
            sheet.showStep(sheet.viewModel.stepChangeAnimated ? 300 : 0)
        }
    }

    function showStep(fade: int): void {
        const steps = [welcomePage, accessibilityPage, microphonePage, restartPage, completePage]
        pages.show(steps[viewModel.currentStep], {}, fade)
    }
    Component.onCompleted: showStep(0)

    background: Rectangle {
        objectName: "sheetBackground"
        radius: 10
        color: Qt.rgba(0.12, 0.12, 0.13, 0.97)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        antialiasing: true
    }

    contentItem: ColumnLayout {
        spacing: 0

        OnboardingProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.topMargin: 30
            Layout.bottomMargin: 20
            currentStep: sheet.viewModel.currentStep
        }
        CrossFade {
            id: pages
            objectName: "pageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            scale: sheet.contentShown ? 1 : 0.95
            opacity: sheet.contentShown ? 1 : 0
            Behavior on scale {
                NumberAnimation {
                    duration: 500
                    easing.type: Easing.OutQuad
                }
            }
            Behavior on opacity {
                NumberAnimation {
                    duration: 500
                    easing.type: Easing.OutQuad
                }
            }
        }
    }

    // A step's page, in the middle of the page area; a page that fills the height takes it all.
    component CenteredPage: ColumnLayout {
        default property alias page: slot.data
        property bool fillsHeight: false

        spacing: 0

        Item {
            Layout.fillHeight: true
            visible: !parent.fillsHeight
        }
        Item {
            id: slot
            Layout.fillWidth: true
            Layout.fillHeight: parent.fillsHeight
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        }
        Item {
            Layout.fillHeight: true
            visible: !parent.fillsHeight
        }
    }

    Component {
        id: welcomePage
        CenteredPage {
            WelcomeView {
                width: parent.width
                onContinueRequested: sheet.viewModel.continueFromWelcome()
            }
        }
    }
    Component {
        id: accessibilityPage
        CenteredPage {
            AccessibilityPermissionView {
                width: parent.width
                hasPermission: sheet.viewModel.hasAccessibilityPermission
                onContinueRequested: sheet.viewModel.continueFromAccessibility()
                onOpenSettingsRequested: sheet.viewModel.openAccessibilitySettings()
            }
        }
    }
    Component {
        id: microphonePage
        CenteredPage {
            MicrophonePermissionView {
                width: parent.width
                hasPermission: sheet.viewModel.hasMicrophonePermission
                onContinueRequested: sheet.viewModel.continueFromMicrophone()
                onRequestPermissionRequested: sheet.viewModel.requestMicrophonePermission()
            }
        }
    }
    Component {
        id: restartPage
        CenteredPage {
            RestartView {
                width: parent.width
                onRestartRequested: sheet.viewModel.restartApp()
            }
        }
    }
    Component {
        id: completePage
        CenteredPage {
            fillsHeight: true
            CompleteView {
                width: parent.width
                height: parent.height
                hotkeyLabel: sheet.viewModel.hotkeyLabel()
                positionLabel: sheet.viewModel.floatingWindowPositionText()
                onFinishRequested: sheet.viewModel.completeOnboarding()
            }
        }
    }
}
