import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A scrolling settings-style page: large title, optional subtitle, toolbar at the top right, then
// the content. Children become the content, stacked with the header in one column that is the
// page's width minus the side paddings and never wider than maximumColumnWidth. The control that
// Tab reaches is scrolled into view.
//
//     SystemSettingsPage {
//         title: "标题"
//         subtitle: "说明"            // empty = none, and no gap for it
//         toolbar: SystemSettingsToolbarButton { systemName: "arrow.clockwise"; onClicked: ... }
//         SystemSettingsSection { ... }
//     }
Item {
    id: page

    property string title
    property string subtitle
    property alias toolbar: toolbarSlot.data
    default property alias content: column.data

    property real maximumColumnWidth: 960
    property real horizontalPadding: 28
    property real verticalPadding: 24
    property real columnSpacing: 20
    property real headerSpacing: 16
    property real titleSpacing: 6
    property real titlePixelSize: 28
    property real subtitlePixelSize: 13

    Rectangle {
        anchors.fill: parent
        color: SystemSettingsPalette.windowBackground
    }

    ScrollView {
        id: scroll
        objectName: "pageScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        // Its scroll bars take no focus: the bus need not list them (the focus scrolls the view).
        Component.onCompleted: [ScrollBar.vertical, ScrollBar.horizontal].forEach(bar => { if (bar) bar.Accessible.ignored = true })

        FocusScroller {
            flickable: scroll.contentItem
        }

        Item {
            width: scroll.availableWidth
            implicitHeight: column.implicitHeight + 2 * page.verticalPadding

            ColumnLayout {
                id: column
                objectName: "pageColumn"
                width: Math.max(0, Math.min(parent.width - 2 * page.horizontalPadding,
                                            page.maximumColumnWidth))
                x: Math.max(page.horizontalPadding, (parent.width - width) / 2)
                y: page.verticalPadding
                spacing: page.columnSpacing

                RowLayout {
                    objectName: "pageHeader"
                    Layout.fillWidth: true
                    spacing: page.headerSpacing

                    ColumnLayout {
                        objectName: "pageTitleBlock"
                        Layout.alignment: Qt.AlignTop
                        spacing: page.titleSpacing

                        Text {
                            objectName: "pageTitle"
                            Layout.fillWidth: true
                            text: page.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: page.titlePixelSize
                            font.weight: Font.DemiBold
                            color: SystemSettingsPalette.primaryText
                        }
                        Text {
                            objectName: "pageSubtitle"
                            Layout.fillWidth: true
                            visible: page.subtitle.length > 0
                            text: page.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: page.subtitlePixelSize
                            color: SystemSettingsPalette.secondaryText
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                    }
                    RowLayout {
                        id: toolbarSlot
                        objectName: "pageToolbar"
                        Layout.alignment: Qt.AlignTop
                        visible: children.length > 0
                    }
                }
            }
        }
    }
}
