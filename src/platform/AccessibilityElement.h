#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

struct _AtspiAccessible;

// One user-interface element of another application, read through the accessibility bus
// (AT-SPI2), named and queried with the attribute and action names of the platform we mirror.
// Values come back as QVariant: QString, bool, qint64, double, QRectF, QPointF, QSizeF, an
// AccessibilityElement, or a QVariantList of those.
//
// Attributes offered (where the element's interfaces allow): "AXRole", "AXTitle",
// "AXDescription", "AXValue", "AXSelectedText", "AXNumberOfCharacters", "AXEnabled",
// "AXFocused", "AXParent", "AXChildren", "AXWindows", "AXFocusedUIElement", "AXFrame",
// "AXPosition", "AXSize". Actions are the element's own AT-SPI action names.
//
// Every call is a synchronous request to the other process, bounded by the bus time-out. Use it
// on one thread (libatspi is not thread-safe), and never on an element of this process itself,
// which could only answer from the event loop the call is blocking.
class AccessibilityElement {
public:
    static constexpr const char* FullScreenAttribute = "AXFullScreen";
    static constexpr const char* EnhancedUserInterfaceAttribute = "AXEnhancedUserInterface";
    static constexpr const char* FrameAttribute = "AXFrame";
    static constexpr const char* ActivationPointAttribute = "AXActivationPoint";

    AccessibilityElement() = default; // no element

    // The whole desktop: its children are the applications on the bus.
    static AccessibilityElement systemWide();
    // The application of that process, when it is on the bus.
    static std::optional<AccessibilityElement> application(qint64 processIdentifier);

    bool isValid() const { return bool(m_object) || m_systemWide; }

    std::optional<QVariant> value(const QString& attribute) const;
    // Up to maxCount values of an array attribute from index on; nothing when it is no array.
    std::optional<QVariantList> values(const QString& attribute, int index, int maxCount) const;
    // The number of values of an array attribute; 0 when it cannot be read or is no array.
    int valueCount(const QString& attribute) const;
    std::optional<QStringList> attributeNames() const;
    std::optional<QStringList> actionNames() const;
    std::optional<QString> actionDescription(const QString& action) const;
    bool performAction(const QString& action) const;
    bool isAttributeSettable(const QString& attribute) const;
    // The element an attribute holds; nothing when it holds something else.
    std::optional<AccessibilityElement> element(const QString& attribute) const;
    // The deepest element at that screen position, searched below this one.
    std::optional<AccessibilityElement> elementAtPosition(float x, float y) const;
    // The elements of an array attribute; nothing when its values are not all elements.
    std::optional<QList<AccessibilityElement>> elements(const QString& attribute) const;

    bool operator==(const AccessibilityElement& other) const;

private:
    explicit AccessibilityElement(_AtspiAccessible* object); // takes the reference
    _AtspiAccessible* object() const;

    std::shared_ptr<_AtspiAccessible> m_object;
    bool m_systemWide = false;
};

Q_DECLARE_METATYPE(AccessibilityElement)
