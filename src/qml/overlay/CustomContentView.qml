import QtQuick
import Vorlin.Ui

// The large box's two sides, each beside the focused application's icon: the level waveform in
// front (recording) and the ripple behind (recognising). A change of side pushes the new one in
// from the bottom edge while the old one leaves at the top, 0.3 s ease-in-ease-out; the same side
// again does nothing. `content` is a CustomContentView.
Item {
    id: flip

    required property QtObject content
    readonly property bool showingFront: content.showingFront

    clip: true

    // One side: its animation in a 25-point host from 3 points in to 4 points before the 16 x 16
    // icon, which stands 8 points in from the right.
    component Side: Item {
        id: side

        default property alias animation: host.data

        width: flip.width
        height: flip.height

        Item {
            id: host
            x: 3
            y: (side.height - height) / 2
            width: icon.x - 4 - x
            height: 25
        }
        AppIconItem {
            id: icon
            objectName: "flipIcon"
            x: side.width - 8 - width
            y: (side.height - height) / 2
            width: 16
            height: 16
            cornerRadius: 3
            opacity: 0.6
            image: flip.content.appIcon.image
        }
    }

    Side {
        id: front
        objectName: "frontSide"

        AudioWaveformView {
            anchors.fill: parent
            viewModel: flip.content.waveformViewModel
        }
    }

    Side {
        id: back
        objectName: "backSide"

        RippleLoadingView {
            anchors.fill: parent
        }
    }

    // The sides start as the model stands once it is set; only later changes push.
    property bool ready: false
    Component.onCompleted: {
        front.visible = showingFront
        back.visible = !showingFront
        ready = true
    }

    onShowingFrontChanged: {
        if (!ready)
            return
        push.complete()
        const incoming = showingFront ? front : back
        const outgoing = showingFront ? back : front
        incoming.visible = true
        outgoing.visible = true
        entering.target = incoming
        leaving.target = outgoing
        push.start()
    }

    ParallelAnimation {
        id: push
        objectName: "flipPush"

        NumberAnimation {
            id: entering
            property: "y"
            from: flip.height
            to: 0
            duration: 300
            easing.type: Easing.Bezier
            easing.bezierCurve: Curves.easeInEaseOut
        }
        NumberAnimation {
            id: leaving
            property: "y"
            from: 0
            to: -flip.height
            duration: 300
            easing.type: Easing.Bezier
            easing.bezierCurve: Curves.easeInEaseOut
        }

        onRunningChanged: {
            if (running)
                return
            entering.target.y = 0
            leaving.target.visible = false
            leaving.target.y = 0
        }
    }
}
