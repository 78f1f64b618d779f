import QtQuick

// The sheet that creates a text-correction group.
GroupSheet {
    title: "新建分组"
    kitStyle: true
}
