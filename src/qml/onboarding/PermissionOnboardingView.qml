import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlin.Ui

// The permission onboarding: the progress bar above the page of the current step, in the dark
// scheme, 700 × 550 (scrolling when it is given less). All logic is in the view model
// (PermissionOnboardingViewModel); when the onboarding is done the view emits finished() and its
// presenter closes it. heading and summary are the shown page's title and text, for the sheet's
// name and description on the accessibility bus.
//
// A presenter either gives its own model (the main window's sheet) or sets initialStep right
// after loading the view (the settings page); the view then makes a model that opens at that
// step. It starts on the turn after it is made, once the presenter has set it up.
Item {
    id: root

    property QtObject viewModel: null
    property string initialStep: "welcome"
    signal finished()

    implicitWidth: 700
    implicitHeight: 550

    // The page grows in and fades in once, when the onboarding starts.
    property bool contentShown: false

    readonly property Item shownPage: pages.currentItem ? pages.currentItem.pageItem : null
    readonly property string heading: shownPage ? shownPage.sheetHeading : ""
    readonly property string summary: shownPage ? shownPage.sheetSummary : ""

    Component.onCompleted: Qt.callLater(root.start)
    Component.onDestruction: if (viewModel) viewModel.sheetClosed()

    function start(): void {
        if (!viewModel)
            viewModel = PermissionOnboardingModels.make(initialStep, root)
        showStep(0)
        viewModel.appear()
        contentShown = true
    }

    Connections {
        target: root.viewModel
        function onDismissRequested() {
            root.finished()
        }
        function onCurrentStepChanged() {
            root.showStep(root.viewModel.stepChangeAnimated ? 300 : 0)
        }
    }

    function showStep(fade: int): void {
        const steps = [welcomePage, accessibilityPage, microphonePage, restartPage, completePage]
        pages.show(steps[viewModel.currentStep], {}, fade)
    }

    ScrollView {
        id: scroll
        objectName: "onboardingScroll"
        anchors.fill: parent
        contentWidth: Math.max(availableWidth, root.implicitWidth)
        contentHeight: Math.max(availableHeight, root.implicitHeight)
        // Its scroll bars take no focus: the bus need not list them (the focus scrolls the view).
        Component.onCompleted: [ScrollBar.vertical, ScrollBar.horizontal].forEach(bar => { if (bar) bar.Accessible.ignored = true })

        ColumnLayout {
            width: scroll.contentWidth
            height: scroll.contentHeight
            spacing: 0
            visible: root.viewModel !== null

            OnboardingProgressBar {
                objectName: "progressBar"
                Layout.fillWidth: true
                Layout.leftMargin: 40
                Layout.rightMargin: 40
                Layout.topMargin: 30
                Layout.bottomMargin: 20
                currentStep: root.viewModel ? root.viewModel.currentStep : 0
            }
            CrossFade {
                id: pages
                objectName: "pageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                scale: root.contentShown ? 1 : 0.95
                opacity: root.contentShown ? 1 : 0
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
    }

    FocusScroller {
        flickable: scroll.contentItem
    }

    // A step's page, in the middle of the page area; a page that fills the height takes it all.
    component CenteredPage: ColumnLayout {
        default property alias page: slot.data
        property bool fillsHeight: false
        readonly property Item pageItem: slot.children.length > 0 ? slot.children[0] : null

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
                onContinueRequested: root.viewModel.continueFromWelcome()
            }
        }
    }
    Component {
        id: accessibilityPage
        CenteredPage {
            AccessibilityPermissionView {
                width: parent.width
                hasPermission: root.viewModel.hasAccessibilityPermission
                problem: root.viewModel.accessibilityProblem
                enabling: root.viewModel.isEnablingAccessibility
                onContinueRequested: root.viewModel.continueFromAccessibility()
                onOpenSettingsRequested: root.viewModel.openAccessibilitySettings()
                onSkipRequested: root.viewModel.continueFromAccessibility()
            }
        }
    }
    Component {
        id: microphonePage
        CenteredPage {
            MicrophonePermissionView {
                width: parent.width
                hasPermission: root.viewModel.hasMicrophonePermission
                problem: root.viewModel.microphoneProblem
                checking: root.viewModel.isCheckingMicrophone
                onContinueRequested: root.viewModel.continueFromMicrophone()
                onRequestPermissionRequested: root.viewModel.requestMicrophonePermission()
                onSkipRequested: root.viewModel.continueFromMicrophone()
            }
        }
    }
    Component {
        id: restartPage
        CenteredPage {
            RestartView {
                width: parent.width
                onRestartRequested: root.viewModel.restartApp()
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
                hotkeyLabel: root.viewModel.hotkeyLabel()
                positionLabel: root.viewModel.floatingWindowPositionText()
                subtitle: root.viewModel.completionSubtitle
                onFinishRequested: root.viewModel.completeOnboarding()
            }
        }
    }
}
