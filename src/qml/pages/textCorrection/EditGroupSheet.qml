import QtQuick

// The sheet that changes one text-correction group's name, prompt and applications.
GroupSheet {
    title: "编辑分组"
    kitStyle: false
}
