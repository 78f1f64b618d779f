import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The main window's content, always in the dark scheme: the sidebar beside the selected page,
// each selection a fresh page that fades in within the sidebar's 0.2 s (at once when code selects
// it), and the sheets over it, one at a time. All state is in the view model (ContentViewModel);
// the view tells it when the window comes on screen. While a sheet is open the content behind it
// steps back (SheetBackdrop); the sheets keep to the page's column when they fit there.
Item {
    id: root

    required property QtObject viewModel
    readonly property bool inWindow: Window.window !== null
    readonly property bool onScreen: inWindow && Window.window.visible

    onOnScreenChanged: if (onScreen) viewModel.appear()
    Component.onCompleted: {
        SystemSettingsPalette.forceDark = true
        showPage(0)
        if (onScreen)
            viewModel.appear()
    }

    Binding {
        when: root.Window.window !== null
        target: root.Window.window
        property: "palette"
        value: SystemSettingsPalette.controls
    }

    Connections {
        target: root.viewModel
        function onSelectedMenuItemChanged() {
            root.showPage(root.viewModel.selectionAnimated ? 200 : 0)
        }
    }

    // The selected page, with a new model that the page then owns.
    function showPage(fade: int): void {
        const component = Qt.createComponent(Qt.resolvedUrl(viewModel.pageSource))
        const model = viewModel.makePageModel()
        const page = pages.show(component, model ? {viewModel: model} : {}, fade)
        viewModel.adoptPageModel(model, page)
        if (!page)
            return
        if (page.hasOwnProperty("selectedMenuItem"))
            page.selectedMenuItem = Qt.binding(() => root.viewModel.selectedMenuItem)
        // A page that presents the onboarding itself (the settings page).
        if (page.hasOwnProperty("onboardingSource"))
            page.onboardingSource = Qt.resolvedUrl(viewModel.onboardingViewSource)
    }

    SheetBackdrop {
        objectName: "backdrop"
        anchors.fill: parent

        SplitView {
            anchors.fill: parent
            orientation: Qt.Horizontal

            handle: Rectangle {
                implicitWidth: 1
                color: SystemSettingsPalette.separator
            }

            Sidebar {
                id: sidebar
                objectName: "sidebar"
                SplitView.minimumWidth: 250
                SplitView.preferredWidth: 250
                viewModel: root.viewModel
            }
            Rectangle {
                objectName: "detail"
                SplitView.fillWidth: true
                color: SystemSettingsPalette.windowBackground

                CrossFade {
                    id: pages
                    objectName: "pages"
                    anchors.fill: parent
                }
            }
        }

        // While the user menu is open, a press anywhere but on the user card closes it and goes on to
        // whatever is under it.
        MouseArea {
            objectName: "menuDismissArea"
            anchors.fill: parent
            visible: root.viewModel.showUserMenu
            onPressed: mouse => {
                const card = sidebar.userArea
                const inside = card.contains(mapToItem(card, mouse.x, mouse.y))
                if (!inside)
                    root.viewModel.closeUserMenu()
                mouse.accepted = false
            }
        }
    }

    ModelSheetLoader {
        id: loginSheet
        objectName: "loginSheetLoader"
        // A popup opens in a window: the sheets wait until the view is in one.
        model: root.inWindow ? root.viewModel.loginSheet : null
        sheetSource: Qt.resolvedUrl(root.viewModel.loginSheetSource)
        onSheetClosed: root.viewModel.dismissLoginSheet()
    }
    Connections {
        target: loginSheet.item
        function onDismissRequested() {
            root.viewModel.dismissLoginSheet()
        }
    }
    ModelSheetLoader {
        id: onboardingSheet
        objectName: "onboardingSheetLoader"
        model: root.inWindow ? root.viewModel.onboardingSheet : null
        sheetSource: Qt.resolvedUrl(root.viewModel.onboardingSheetSource)
        onSheetClosed: root.viewModel.dismissOnboardingSheet()
    }
    Connections {
        target: onboardingSheet.item
        function onDismissRequested() {
            root.viewModel.dismissOnboardingSheet()
        }
    }
    // Both sheets keep to the page's column, clear of the sidebar, while they fit there (a sheet
    // that takes no area is left where it is).
    Binding {
        when: onboardingSheet.item !== null && onboardingSheet.item.area !== undefined
        target: onboardingSheet.item
        property: "area"
        value: root.detailArea
    }
    Binding {
        when: loginSheet.item !== null && loginSheet.item.area !== undefined
        target: loginSheet.item
        property: "area"
        value: root.detailArea
    }
    readonly property rect detailArea: Qt.rect(sidebar.width, 0, root.width - sidebar.width, root.height)
}
