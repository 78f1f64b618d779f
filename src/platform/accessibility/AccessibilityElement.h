#pragma once

#include "platform/accessibility/AccessibleTextUnits.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

struct _AtspiAccessible;
struct AccessibilityLookup;

// One user-interface element of another application, read through the accessibility bus
// (AT-SPI2), named and queried with the attribute and action names of the platform we mirror.
// Values come back as QVariant: QString, bool, qint64, double, QRectF, QPointF, QSizeF, an
// AccessibilityElement, or a QVariantList of those.
//
// Attributes offered (where the element's interfaces allow): "AXRole" (the AT-SPI role name),
// "AXTitle", "AXDescription", "AXValue", "AXSelectedText", "AXNumberOfCharacters", "AXEnabled",
// "AXFocused", "AXParent", "AXChildren", "AXWindows", "AXFocusedUIElement" (focusedElement(),
// else a bounded walk), "AXFrame", "AXPosition", "AXSize". "AXSelectedText" is cut from the whole
// text in the units its element counts in (AccessibleText::selectedText()), and that of an
// editable text can be set. Actions are the element's own AT-SPI action names.
//
// Every call is a synchronous request to the other process, bounded by the element's messaging
// time-out (1.5 s unless set; elements reached from an element share its time-out). Use it on one
// thread (libatspi is not thread-safe), and never on an element of this process itself, which
// could only answer from the event loop the call is blocking.
class AccessibilityElement {
public:
    static constexpr const char* FullScreenAttribute = "AXFullScreen";
    static constexpr const char* EnhancedUserInterfaceAttribute = "AXEnhancedUserInterface";
    static constexpr const char* FrameAttribute = "AXFrame";
    static constexpr const char* ActivationPointAttribute = "AXActivationPoint";

    // Why a lookup found no element, numbered as the platform we mirror numbers its errors.
    static constexpr int ErrorInvalidElement = -25202; // the element or its application is gone
    static constexpr int ErrorCannotComplete = -25204; // no answer within the time-out
    static constexpr int ErrorNotImplemented = -25208; // the element lacks the interface

    AccessibilityElement() = default; // no element

    // The whole desktop: its children are the applications on the bus.
    static AccessibilityElement systemWide();
    // The application of that process, when it is on the bus.
    static std::optional<AccessibilityElement> application(qint64 processIdentifier);

    bool isValid() const { return bool(m_object) || m_systemWide; }

    // How long each call on this element (and on those reached from it) may wait for its answer.
    void setMessagingTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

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
    // Sets "AXSelectedText" (SelectedTextReplacement, in the units the element counts in);
    // false for any other attribute and when the field did not end up as asked.
    bool setValue(const QString& attribute, const QVariant& value) const;
    // The focused element in this one's subtree, in one call (the AT-SPI Collection interface,
    // which ATK's bridge and the browsers' offer and Qt's and GTK 4's do not:
    // ErrorNotImplemented); of several, the deepest editable one (deepestFocusedMatch).
    AccessibilityLookup focusedElement() const;
    // How many selections its text reports; nothing without a text that answers.
    std::optional<int> selectionCount() const;
    // Editable and not read-only (a combo box with an entry, a text that accepts typing).
    bool isEditable() const;
    // The toolkit behind the element's application ("Qt", "gtk", "Gecko", …).
    std::optional<QString> toolkitName() const;
    // The units of that toolkit's bridge, where the element's text does not tell its own.
    AccessibleTextUnits toolkitUnits() const;
    // Role and process, for log lines; never the element's text.
    QString debugDescription() const;
    // The element an attribute holds; nothing when it holds something else.
    std::optional<AccessibilityElement> element(const QString& attribute) const;
    // The deepest element at that screen position, searched below this one.
    std::optional<AccessibilityElement> elementAtPosition(float x, float y) const;
    // The elements of an array attribute; nothing when its values are not all elements.
    std::optional<QList<AccessibilityElement>> elements(const QString& attribute) const;

    bool operator==(const AccessibilityElement& other) const;

private:
    friend class AccessibilityFocusTracker;
    friend class AccessibilityTextWatch;
    static constexpr std::chrono::milliseconds DefaultTimeout{1500};

    explicit AccessibilityElement(_AtspiAccessible* object); // takes the reference
    // An element reached from this one, with its time-out; none for null.
    std::optional<AccessibilityElement> reached(_AtspiAccessible* object) const;
    // The object, with libatspi's time-out set to this element's for the calls that follow.
    _AtspiAccessible* object() const;

    std::shared_ptr<_AtspiAccessible> m_object;
    bool m_systemWide = false;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
};

// An element looked up, or why there is none.
struct AccessibilityLookup {
    std::optional<AccessibilityElement> element; // none with code 0: there is no such element
    int errorCode = 0;                           // AccessibilityElement::Error…
    QString errorDescription;                    // the bus's words, when it gave any
};

Q_DECLARE_METATYPE(AccessibilityElement)
