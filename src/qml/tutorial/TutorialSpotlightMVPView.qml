import QtQuick

// The tutorial's spotlight layer: the screen dimmed except a rounded hole around the overlay, the
// scanning circle on its way there, and once it has locked on a glowing ring around the overlay
// with three ripples spreading from it for a second. The tutorial's model owns every value that
// drives it (TutorialViewModel); only the glow and the ripples animate here. The glow pulses
// while the steps are shown and the layer can be seen; from the celebration on it rests, so the
// page draws nothing once the celebration has played.
Item {
    id: spotlight

    required property QtObject viewModel
    readonly property color systemBlue: SystemSettingsPalette.systemBlue
    readonly property bool revealed: viewModel.spotlightRevealed
    // The model's geometry, read again when the overlay's frame or the size changes.
    readonly property rect frame: viewModel.floatingWindowFrame
    readonly property point target: frame, viewModel.target(width, height)

    // Animated towards the model's values: the dimming over 0.5 s, the scan over 1.2 s.
    property real overlayOpacity: viewModel.overlayOpacity
    Behavior on overlayOpacity {
        NumberAnimation {
            duration: 500
            easing.type: Easing.InQuad
        }
    }
    property real scanningProgress: viewModel.scanningProgress
    Behavior on scanningProgress {
        NumberAnimation {
            duration: 1200
            easing.type: Easing.InOutQuad
        }
    }

    property real glowPhase: 0
    property real lockOnRipple: 0
    property bool showLockOnEffect: false
    readonly property bool glowing: revealed && visible && !viewModel.showCelebration

    onRevealedChanged: if (revealed) lockOn()

    function lockOn(): void {
        showLockOnEffect = true
        ripple.restart()
    }

    // From the start of its turn whenever it starts again.
    NumberAnimation {
        id: glow
        objectName: "glow"
        target: spotlight
        property: "glowPhase"
        from: 0
        to: 2 * Math.PI
        duration: 2000
        loops: Animation.Infinite
        running: spotlight.glowing
    }
    SequentialAnimation {
        id: ripple
        NumberAnimation {
            target: spotlight
            property: "lockOnRipple"
            from: 0
            to: 1
            duration: 1000
            easing.type: Easing.OutQuad
        }
        ScriptAction {
            script: {
                spotlight.showLockOnEffect = false
                spotlight.lockOnRipple = 0
            }
        }
    }

    SpotlightMaskShape {
        objectName: "dimming"
        anchors.fill: parent
        spotlightFrame: spotlight.viewModel.spotlightHole
        cornerRadius: 15
        fillColor: Qt.rgba(0, 0, 0, spotlight.overlayOpacity)
    }
    ScanningSpotlight {
        objectName: "scanningSpotlight"
        anchors.fill: parent
        visible: !spotlight.revealed && spotlight.scanningProgress > 0
        centre: spotlight.frame, spotlight.viewModel.scanningCentre(spotlight.scanningProgress, spotlight.width,
                                                                     spotlight.height)
    }
    Repeater {
        model: spotlight.showLockOnEffect ? 3 : 0
        delegate: Rectangle {
            required property int index
            objectName: "ripple" + index
            readonly property real diameter: 280 + (index + 1) * 80 * spotlight.lockOnRipple
            x: spotlight.target.x - diameter / 2
            y: spotlight.target.y - diameter / 2
            width: diameter
            height: diameter
            radius: diameter / 2
            color: "transparent"
            border.width: 2
            border.color: SystemSettingsPalette.faded(spotlight.systemBlue, 0.6 - 0.3 * spotlight.lockOnRipple)
            opacity: 1 - spotlight.lockOnRipple
            antialiasing: true
        }
    }
    Item {
        id: glowRing
        objectName: "glowRing"
        readonly property real margin: 16
        x: spotlight.target.x - width / 2
        y: spotlight.target.y - height / 2
        width: spotlight.viewModel.spotlightHole.width + 2 * margin
        height: spotlight.viewModel.spotlightHole.height + 2 * margin
        // Fades in with the lock-on, then pulses with the glow's phase.
        property real presence: spotlight.revealed ? 1 : 0
        Behavior on presence {
            NumberAnimation {
                duration: 300
            }
        }
        visible: presence > 0
        opacity: presence * (0.5 + 0.3 * Math.sin(spotlight.glowPhase))
        // Unblurred: the software renderer runs no shader effects.
        Rectangle {
            objectName: "glowRingOutline"
            anchors.fill: parent
            anchors.margins: glowRing.margin
            radius: 15
            color: "transparent"
            border.width: 3
            border.color: SystemSettingsPalette.faded(spotlight.systemBlue, 0.6)
            antialiasing: true
        }
    }
}
