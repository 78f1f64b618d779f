import QtQuick

// The level waveform: five capsule bars, 3 points wide and 3 apart, centred, whose heights follow
// the model's samples (10 % of the 25-point height at level 0, 50 % at level 1) with a springy
// motion, and whose colour runs through the hue circle every five seconds while the model
// animates. Showing the view starts the model. `viewModel` is an AudioWaveformViewModel.
Item {
    id: waveform

    required property QtObject viewModel

    property real hue: 0

    function shown() {
        if (visible)
            viewModel.startAnimating()
    }

    onVisibleChanged: shown()
    Component.onCompleted: shown()

    NumberAnimation on hue {
        running: waveform.viewModel.isAnimating
        from: 0
        to: 1
        duration: 5000
        loops: Animation.Infinite
    }

    Connections {
        target: waveform.viewModel
        function onIsAnimatingChanged() {
            if (!waveform.viewModel.isAnimating)
                waveform.hue = waveform.viewModel.hue
        }
    }

    Item {
        id: reader
        x: 6
        width: waveform.width - 12
        height: 25
        anchors.verticalCenter: waveform.verticalCenter

        Row {
            anchors.centerIn: parent
            spacing: 3

            Repeater {
                model: 5 // the model always holds five samples

                Item {
                    required property int index
                    width: 3
                    height: reader.height

                    Rectangle {
                        objectName: "waveformBar"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 3
                        radius: 1.5
                        height: reader.height * 0.1 + reader.height * Math.abs(waveform.viewModel.samples[parent.index]) * 0.4
                        // Hues above 1 wrap around the circle.
                        gradient: Gradient {
                            GradientStop {
                                position: 0
                                color: Qt.hsva(waveform.hue % 1, 1, 1, 1)
                            }
                            GradientStop {
                                position: 1
                                color: Qt.hsva((waveform.hue + 0.1) % 1, 1, 1, 1)
                            }
                        }

                        Behavior on height {
                            Spring {
                                response: 0.4
                                dampingFraction: 0.3
                            }
                        }
                    }
                }
            }
        }
    }
}
