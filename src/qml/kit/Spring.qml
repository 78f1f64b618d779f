import QtQuick

// A spring given as its response (seconds) and damping fraction. SpringAnimation steps its
// velocity every 16 ms by spring × distance − damping × velocity, so its constants are ω² and
// 2ζω times that step, with ω = 2π / response and ζ the damping fraction.
SpringAnimation {
    property real response: 0.5
    property real dampingFraction: 0.8

    readonly property real omega: 2 * Math.PI / response
    readonly property real step: 0.016

    spring: omega * omega * step
    damping: 2 * dampingFraction * omega * step
}
