pragma Singleton
import QtQuick

// How many sheets are open. While one is, what the main window shows behind it is covered
// (SheetBackdrop); only the main window opens sheets, so one count serves.
QtObject {
    property int count: 0
}
