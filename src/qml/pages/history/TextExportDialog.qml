import QtQuick
import QtQuick.Dialogs

// The history page's dialog for a transcript's text file, made when first asked for (see
// RecordingHistoryView).
FileDialog {
    required property QtObject viewModel

    title: "导出文本"
    fileMode: FileDialog.SaveFile
    nameFilters: ["文本文件 (*.txt)"]
    onAccepted: viewModel.textFileChosen(selectedFile)
    onRejected: viewModel.textFileChosen("")
}
