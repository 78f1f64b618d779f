pragma Singleton
import QtQuick

// The platform's named text styles, as the point sizes its pages use them; the headline is bold.
QtObject {
    readonly property int title: 22
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int headline: 13
    readonly property int headlineWeight: Font.Bold
    readonly property int subheadline: 11
    readonly property int body: 13
    readonly property int caption: 10
}
