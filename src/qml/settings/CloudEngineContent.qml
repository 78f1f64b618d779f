import QtQuick
import QtQuick.Layouts

// The cloud engine's content: its benefits, the engine model type, the output language, the
// "over over" switch and, while that is on, the key it presses. engine is the page's
// EngineSettingsViewModel.
ColumnLayout {
    id: content

    required property QtObject engine

    spacing: 16

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.12)
    }
    component RowText: Text {
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Qt.rgba(1, 1, 1, 0.9)
    }

    EngineBenefitBox {
        emoji: "✨"
        headline: "高级功能 · 更高准确度"
        FeatureRow { icon: "brain"; color: SystemSettingsPalette.darkHues.purple; title: "智能优化"; subtitle: "自动纠错、语气美化" }
        FeatureRow { icon: "globe"; color: SystemSettingsPalette.darkHues.blue; title: "多语言支持"; subtitle: "中文、英语、日语等" }
        FeatureRow { icon: "checkmark.seal.fill"; color: SystemSettingsPalette.darkHues.green; title: "高准确度"; subtitle: "云端处理，识别更精准" }
    }
    Divider {}
    RowLayout {
        Layout.fillWidth: true
        RowText { text: "识别语言" }
        Item { Layout.fillWidth: true }
        SettingsMenu {
            objectName: "recognitionLanguageMenu"
            Accessible.name: "识别语言"
            model: content.engine.recognitionLanguageOptions
            value: content.engine.recognitionLanguage
            onChosen: value => content.engine.chooseRecognitionLanguage(value)
        }
    }
    Divider {}
    RowLayout {
        Layout.fillWidth: true
        RowText { text: "输出语言" }
        Item { Layout.fillWidth: true }
        SettingsMenu {
            objectName: "outputLanguageMenu"
            Accessible.name: "输出语言"
            model: content.engine.outputLanguageOptions
            value: content.engine.outputLanguage
            onChosen: value => content.engine.chooseOutputLanguage(value)
        }
    }
    Divider {}
    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 2
            RowText { text: "Over Over 识别"; font.pixelSize: 14 }
            Text {
                text: "识别到以'over over'结束时自动按键"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
        Item { Layout.fillWidth: true }
        SettingsSwitch {
            objectName: "overOverSwitch"
            Accessible.name: "Over Over 识别"
            on: content.engine.enableOverOver
            onFlipped: on => content.engine.setOverOver(on)
        }
    }
    Divider { visible: content.engine.enableOverOver }
    RowLayout {
        objectName: "keyTypeRow"
        visible: content.engine.enableOverOver
        Layout.fillWidth: true
        RowText { text: "模拟按键类型"; font.pixelSize: 14 }
        Item { Layout.fillWidth: true }
        SettingsMenu {
            objectName: "keyTypeMenu"
            Accessible.name: "模拟按键类型"
            model: content.engine.overOverKeyTypeOptions
            value: content.engine.overOverKeyType
            onChosen: value => content.engine.chooseOverOverKeyType(value)
        }
    }
}
