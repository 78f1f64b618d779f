import QtQuick
import QtQuick.Controls

// The main window's onboarding sheet: a modal sheet around the onboarding that neither Escape nor
// anything else closes; when the onboarding is done it asks its presenter through
// dismissRequested(). Named on the accessibility bus after the page it shows.
Sheet {
    id: sheet

    required property QtObject viewModel
    signal dismissRequested()

    heading: onboarding.heading
    summary: onboarding.summary
    preferredWidth: 700
    preferredHeight: 550
    padding: 0
    escapeCloses: false

    onClosed: viewModel.sheetClosed()

    background: Rectangle {
        objectName: "sheetBackground"
        radius: 10
        color: "#1f1f21"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        antialiasing: true
    }

    contentItem: PermissionOnboardingView {
        id: onboarding
        viewModel: sheet.viewModel
        onFinished: sheet.dismissRequested()
    }
}
