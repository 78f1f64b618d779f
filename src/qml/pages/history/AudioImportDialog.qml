import QtQuick
import QtQuick.Dialogs

// The history page's import dialog, made when first asked for (see RecordingHistoryView).
FileDialog {
    required property QtObject viewModel

    title: "导入音频"
    fileMode: FileDialog.OpenFile
    nameFilters: ["音频文件 (*.mp3 *.m4a *.wav *.aif *.aiff *.aac *.flac *.ogg *.opus)"]
    onAccepted: viewModel.importFiles([selectedFile])
}
