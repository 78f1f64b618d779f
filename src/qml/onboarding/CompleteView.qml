import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The onboarding's last page: the set-up is done, the dictation hot key and the overlay position
// configured now, the three gestures of a dictation, and the button that ends the onboarding.
// The flow reads the two labels when it makes the page, and says under the heading whether every
// permission is there; the page writes nothing.
ColumnLayout {
    id: page

    property string hotkeyLabel
    property string positionLabel
    property string subtitle: "所有权限已正确设置"
    signal finishRequested()

    // The page's title and text, for the sheet's name and description on the accessibility bus.
    readonly property string sheetHeading: completeTitle.text
    readonly property string sheetSummary: [completeSubtitle.text, "当前热键: " + hotkeyLabel,
                                            "悬浮窗位置: " + positionLabel].join("\n")

    spacing: 15

    ColumnLayout {
        objectName: "heading"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 20
        spacing: 8

        ReadableText {
            id: completeTitle
            objectName: "completeTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "🎉 设置完成！"
            textFormat: Text.PlainText
            font.pixelSize: 28
            font.weight: Font.Bold
            color: "white"
        }
        ReadableText {
            id: completeSubtitle
            objectName: "completeSubtitle"
            Layout.alignment: Qt.AlignHCenter
            text: page.subtitle
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }

    Item {
        objectName: "summaryCard"
        Layout.fillWidth: true
        Layout.leftMargin: 40
        Layout.rightMargin: 40
        implicitHeight: summary.implicitHeight + 30

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
            antialiasing: true
        }
        ColumnLayout {
            id: summary
            x: 0
            y: 15
            width: parent.width
            spacing: 0

            Item {
                objectName: "settingsStrip"
                Layout.fillWidth: true
                implicitHeight: strip.implicitHeight + 24
                implicitWidth: strip.implicitWidth + 50

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Qt.rgba(1, 1, 1, 0.08)
                    antialiasing: true
                }
                RowLayout {
                    id: strip
                    anchors.centerIn: parent
                    spacing: 30

                    RowLayout {
                        spacing: 8
                        Symbol {
                            name: "keyboard"
                            pixelSize: 14
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                        ReadableText {
                            text: "当前热键:"
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                        Rectangle {
                            objectName: "hotkeyBadge"
                            implicitWidth: badgeText.implicitWidth + 20
                            implicitHeight: badgeText.implicitHeight + 8
                            radius: height / 2
                            color: Qt.rgba(1, 1, 1, 0.15)
                            antialiasing: true

                            ReadableText {
                                id: badgeText
                                objectName: "hotkeyBadgeText"
                                anchors.centerIn: parent
                                text: page.hotkeyLabel
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Symbol {
                            name: "macwindow"
                            pixelSize: 14
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                        ReadableText {
                            text: "悬浮窗位置:"
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                        ReadableText {
                            objectName: "positionText"
                            text: page.positionLabel
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.9)
                        }
                    }
                }
            }
            Rectangle {
                objectName: "summaryDivider"
                Layout.fillWidth: true
                Layout.topMargin: 15
                Layout.bottomMargin: 15
                implicitHeight: 1
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            ColumnLayout {
                objectName: "usageSteps"
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 25
                Layout.rightMargin: 25
                spacing: 8

                ReadableText {
                    Layout.bottomMargin: 5
                    text: "使用方法"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                Repeater {
                    model: [
                        "点击任意输入框",
                        "按住 " + page.hotkeyLabel + " 开始说话",
                        "松开按键完成识别"
                    ]
                    delegate: RowLayout {
                        required property string modelData
                        required property int index
                        spacing: 10

                        Rectangle {
                            implicitWidth: 18
                            implicitHeight: 18
                            radius: 9
                            color: Qt.rgba(1, 1, 1, 0.15)
                            antialiasing: true

                            Text {
                                anchors.centerIn: parent
                                text: String(index + 1)
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                font.weight: Font.Bold
                                color: Qt.rgba(1, 1, 1, 0.8)
                            }
                        }
                        ReadableText {
                            objectName: "usageStep" + (index + 1)
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Qt.rgba(1, 1, 1, 0.85)
                        }
                    }
                }
            }
            ReadableText {
                objectName: "tip"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                Layout.bottomMargin: 15
                text: "💡 热键可在设置中随时修改"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.5)
            }
        }
    }

    Item {
        Layout.fillHeight: true
    }

    AbstractButton {
        id: finish
        objectName: "finishButton"
        Accessible.name: "开始体验"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 30
        implicitWidth: 180
        implicitHeight: 44
        padding: 0
        opacity: down ? 0.75 : 1
        onClicked: page.finishRequested()

        contentItem: Item {
            RowLayout {
                anchors.centerIn: parent
                spacing: 6
                Text {
                    text: "开始体验"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: "black"
                }
                Symbol {
                    name: "arrow.right.circle.fill"
                    pixelSize: 16
                    color: "black"
                }
            }
        }
        background: Rectangle {
            radius: 22
            color: SystemSettingsPalette.systemGreen
            antialiasing: true
        }
    }
}
