import QtQuick

// Shows one item at a time, made fresh from a component by show(): the new item fades in while
// the one before fades out over `fade` milliseconds and is then destroyed (at once for 0). Each
// item fills the host. The leaving item takes no input.
Item {
    id: host

    property Item currentItem: null
    property Item currentSlot: null

    component Slot: Item {
        id: slot
        property int fade: 0
        property bool leaving: false

        anchors.fill: parent
        opacity: 0
        enabled: !leaving
        visible: !leaving || opacity > 0

        Behavior on opacity {
            enabled: slot.fade > 0
            NumberAnimation {
                duration: slot.fade
                easing.type: Easing.InOutQuad
            }
        }
        onOpacityChanged: if (leaving && opacity === 0) destroy()
    }

    Component {
        id: slotComponent
        Slot {}
    }

    // The new item, or null (with a warning) when the component makes none.
    function show(component: Component, properties: var, fade: int): Item {
        const slot = slotComponent.createObject(host, {fade: fade})
        const item = component.createObject(slot, properties)
        if (!item) {
            console.warn("CrossFade: the component made no item: " + component.errorString())
            slot.destroy()
            return null
        }
        if (currentSlot) {
            currentSlot.fade = fade
            currentSlot.leaving = true
            currentSlot.opacity = 0
        }
        slot.opacity = 1
        currentSlot = slot
        currentItem = item
        return item
    }
}
