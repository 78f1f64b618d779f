import QtQuick

// The overlay panel's look: the style's rounded background at the content's opacity, with the
// content view that the model (a FloatingWindowView) holds. Style changes run over the model's
// styleAnimationMs, corner radius changes as the model asks.
//
// Without a compositor (compositing false) nothing blends: the window behind this item is a
// neutral grey, so the same colours come out opaque over it, and the window is shaped to the
// rounded outline that shapeRadius describes.
//
// At rest (no content) the faint pill wears a two-tone edge, a dark line outside a light one, so
// it can be found on a light desktop and on a dark one alike.
Item {
    id: root

    required property QtObject view
    property bool compositing: true
    // The corner radius as drawn at this moment.
    property real shapeRadius

    Item {
        id: face
        objectName: "overlayFace"
        anchors.fill: parent

        Rectangle {
            objectName: "overlayBackground"
            anchors.fill: parent
            radius: Math.min(root.shapeRadius, width / 2, height / 2)
            color: root.view.backgroundColor
            antialiasing: root.compositing
        }

        Loader {
            id: content
            objectName: "overlayContent"
            anchors.fill: parent
        }
    }

    Rectangle {
        objectName: "restingEdge"
        anchors.fill: parent
        radius: Math.min(root.shapeRadius, width / 2, height / 2)
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.6)
        antialiasing: root.compositing
        opacity: root.view.contentKind === "" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 150 }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: Math.max(0, parent.radius - 1)
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.75)
            antialiasing: root.compositing
        }
    }

    RequestedAnimation {
        id: radiusAnimation
        target: root
        property: "shapeRadius"
    }

    RequestedAnimation {
        id: opacityAnimation
        target: face
        property: "opacity"
        easing.bezierCurve: Curves.easeInEaseOut
    }

    function showContent() {
        const files = {
            "flip": "CustomContentView.qml",
            "liveRecording": "LiveRecordingView.qml",
            "longRecording": "LongRecordingView.qml"
        }
        content.source = ""
        const file = files[root.view.contentKind]
        if (file)
            content.setSource(file, {"content": root.view.content})
    }

    Connections {
        target: root.view

        function onStyleChanged() {
            opacityAnimation.run(face.opacity, root.view.alphaValue, root.view.styleAnimationMs, 2)
        }
        function onCornerRadiusChanged() {
            radiusAnimation.run(root.view.cornerRadiusFrom, root.view.cornerRadius, root.view.cornerRadiusAnimationMs,
                                root.view.cornerRadiusCurve)
        }
        function onContentChanged() {
            root.showContent()
        }
    }

    // The values start unbound: the animations below take them from there.
    Component.onCompleted: {
        shapeRadius = view.cornerRadius
        face.opacity = view.alphaValue
        showContent()
    }
}
