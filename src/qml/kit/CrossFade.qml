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
        property bool leaving: false

        anchors.fill: parent
        opacity: 0
        enabled: !leaving
        visible: !leaving || opacity > 0

        function fadeTo(value: real, ms: int): void {
            fader.stop()
            if (ms <= 0) {
                opacity = value
                settled()
                return
            }
            fader.to = value
            fader.duration = ms
            fader.start()
        }
        function settled(): void {
            if (leaving)
                destroy()
        }

        NumberAnimation {
            id: fader
            target: slot
            property: "opacity"
            easing.type: Easing.InOutQuad
            onFinished: slot.settled()
        }
    }

    Component {
        id: slotComponent
        Slot {}
    }

    // The new item, or null (with a warning) when the component makes none.
    function show(component: Component, properties: var, fade: int): Item {
        const slot = slotComponent.createObject(host)
        const item = component.createObject(slot, properties)
        if (!item) {
            console.warn("CrossFade: the component made no item: " + component.errorString())
            slot.destroy()
            return null
        }
        item.anchors.fill = slot
        if (currentSlot) {
            currentSlot.leaving = true
            currentSlot.fadeTo(0, fade)
        }
        slot.fadeTo(1, fade)
        currentSlot = slot
        currentItem = item
        return item
    }
}
