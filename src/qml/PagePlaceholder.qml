import QtQuick

// Stands in for a page of the main window that the program does not have yet: the detail
// column's background alone.
Item {
    objectName: "pagePlaceholder"
}
