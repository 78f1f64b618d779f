import QtQuick
import QtQuick.Layouts

// The local engine's content: its benefits, then one ModelDownloadCard per catalogue entry.
// models is the page's ModelSettingsViewModel.
ColumnLayout {
    id: content

    required property QtObject models
    readonly property QtObject downloadState: models.downloadState

    spacing: 16

    EngineBenefitBox {
        emoji: "🎁"
        headline: "免费 · 隐私 · 离线"
        FeatureRow { icon: "lock.shield.fill"; color: SystemSettingsPalette.darkHues.blue; title: "数据隐私"; subtitle: "本地处理，不上传云端" }
        FeatureRow { icon: "bolt.fill"; color: SystemSettingsPalette.darkHues.orange; title: "离线可用"; subtitle: "无需网络，响应更快" }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.12)
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12
        Text {
            text: "模型管理"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.8)
        }
        Repeater {
            model: content.models.models
            delegate: ModelDownloadCard {
                required property int index
                required property string name
                required property string modelDescription
                required property string language
                required property var sizeMb
                required property string accuracy
                required property bool isDownloaded
                required property bool isCurrentModel
                required property string modelPath

                Layout.fillWidth: true
                modelName: name
                descriptionText: modelDescription
                languageText: language
                sizeText: sizeMb + " MB"
                accuracyText: accuracy
                downloaded: isDownloaded
                currentModel: isCurrentModel
                path: modelPath
                isDownloading: content.downloadState.isDownloading
                downloadProgress: content.downloadState.downloadProgress
                downloadPercent: content.downloadState.downloadPercent
                onDownload: content.models.download(index)
                onOpenFolder: content.models.openFolder(index)
                onCopyPath: content.models.copyPath(index)
            }
        }
    }
}
