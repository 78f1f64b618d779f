import QtQuick

// Shows the popup sheet of the file `sheetSource` for as long as `model` is set: each new model
// gets a fresh sheet, opened at once with the model as its viewModel (a value, not a binding, so
// the sheet never sees the model turn null). `sheetClosed` says the sheet closed, however it did.
Loader {
    id: loader

    property QtObject model
    property url sheetSource
    signal sheetClosed()

    onModelChanged: {
        if (model)
            setSource(sheetSource, {viewModel: model})
        else
            source = ""
    }
    onLoaded: item.open()

    Connections {
        target: loader.item
        function onClosed() {
            loader.sheetClosed()
        }
    }
}
