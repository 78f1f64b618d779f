import QtQuick
import QtQuick.Controls

// The main window's onboarding sheet: a modal popup around the onboarding that never closes
// itself; when the onboarding is done it asks its presenter through dismissRequested().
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

    onClosed: viewModel.sheetClosed()

    background: Rectangle {
        objectName: "sheetBackground"
        radius: 10
        color: Qt.rgba(0.12, 0.12, 0.13, 0.97)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        antialiasing: true
    }

    contentItem: PermissionOnboardingView {
        viewModel: sheet.viewModel
        onFinished: sheet.dismissRequested()
    }
}
