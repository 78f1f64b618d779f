/*
 * Answers questions named by "AX…" attributes about elements of other applications' interfaces,
 * through AT-SPI. Calls on an element start from object(), which makes sure of the connection,
 * sets libatspi's timeout to this element's and lends out the pointer. value() does the main
 * reading, and element(), elements(), values() and valueCount() are built on it. The focused
 * element is asked for in one query by focusedElement(), with a bounded tree walk as a fallback in
 * value(). Text goes through BusText in the units of the element's toolkit, and references
 * received from libatspi pass to owned() or to an element that releases them.
 */
#include "AccessibilityElement.h"

#include "platform/accessibility/AtspiConnection.h"
#include "platform/accessibility/AtspiResults.h"
#include "platform/accessibility/BusText.h"
#include "platform/accessibility/FocusedMatch.h"
#include "platform/accessibility/SelectedTextReplacement.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <atspi/atspi.h>

#include <functional>

namespace {

using AtspiResults::failed;
using AtspiResults::takeText;

// A few: the focused element and the containers that some applications call focused with it.
constexpr int kFocusedMatches = 8;

// Takes over a reference that the caller holds and drops it at the end of the scope. Null is
// allowed: unique_ptr does not call its deleter for it, so the result can simply be tested. A
// borrowed pointer must be given a reference of its own first, as toolkitName() does.
template <typename T>
std::unique_ptr<T, decltype(&g_object_unref)> owned(T* object)
{
    return {object, &g_object_unref};
}

bool hasState(AtspiAccessible* object, AtspiStateType state)
{
    auto states = owned(atspi_accessible_get_state_set(object));
    // A state set that cannot be had counts as the state being off, so callers cannot tell the two
    // apart.
    return states && atspi_state_set_contains(states.get(), state);
}

std::optional<QRectF> extents(AtspiAccessible* object)
{
    auto component = owned(atspi_accessible_get_component_iface(object));
    if (!component)
        return std::nullopt;
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
    if (failed(error) || !rect) {
        // The call may fail with or without a rectangle; g_free() accepts null, so one path serves
        // both.
        g_free(rect);
        return std::nullopt;
    }
    const QRectF result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

// Depth-first, bounded, for the focused descendant.
AtspiAccessible* findFocused(AtspiAccessible* object, int& budget)
{
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(object, &error);
    if (failed(error))
        return nullptr;
    // The budget is passed by reference through the recursion, so it limits the walk as a whole
    // and not each level. Children that fail to answer use it up too, because continue still runs
    // the loop's decrement.
    for (int i = 0; i < count && budget > 0; ++i, --budget) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &error);
        if (failed(error) || !child)
            continue;
        // The reference to the found child goes to the caller, who must release it. On the way
        // back up only the ancestors' references are dropped, which leaves the found object alive.
        if (hasState(child, ATSPI_STATE_FOCUSED))
            return child;
        if (AtspiAccessible* found = findFocused(child, budget)) {
            g_object_unref(child);
            return found;
        }
        g_object_unref(child);
    }
    return nullptr;
}

} // namespace

// Adopts the reference it is given: the caller hands over its own and must not release it
// afterwards.
AccessibilityElement::AccessibilityElement(_AtspiAccessible* object)
    : m_object(object, [](_AtspiAccessible* o) { g_object_unref(o); })
{
}

AccessibilityElement AccessibilityElement::systemWide()
{
    // Holds no object; m_systemWide alone makes object() answer with the desktop, so creating this
    // element needs no connection.
    AccessibilityElement desktop;
    desktop.m_systemWide = true;
    return desktop;
}

std::optional<AccessibilityElement> AccessibilityElement::application(qint64 processIdentifier)
{
    if (!AtspiConnection::ensure())
        return std::nullopt;
    // There is no element here whose timeout could apply, so the default is set; otherwise the
    // value left by the last object() call would remain in force.
    atspi_set_timeout(int(DefaultTimeout.count()), int(DefaultTimeout.count()));
    auto desktop = owned(atspi_get_desktop(0));
    GError* error = nullptr;
    const int count = desktop ? atspi_accessible_get_child_count(desktop.get(), &error) : 0;
    if (failed(error))
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(desktop.get(), i, &error);
        // An application that does not answer is passed over, so one that hangs costs time but
        // does not hide those after it.
        if (failed(error) || !child)
            continue;
        const guint pid = atspi_accessible_get_process_id(child, &error);
        // On a match the child's reference moves into the returned element; the other children are
        // released below.
        if (!failed(error) && qint64(pid) == processIdentifier)
            return AccessibilityElement(child);
        g_object_unref(child);
    }
    return std::nullopt;
}

std::optional<AccessibilityElement> AccessibilityElement::reached(_AtspiAccessible* object) const
{
    if (!object)
        return std::nullopt;
    AccessibilityElement element(object);
    // Elements reached from this one inherit its timeout, so a limit set on an application also
    // holds for the children, parents and focused elements found through it. The reference passed
    // in now belongs to the new element.
    element.m_timeout = m_timeout;
    return element;
}

_AtspiAccessible* AccessibilityElement::object() const
{
    // The pointer returned further down is borrowed: the element, or the process-wide desktop,
    // keeps the reference, so callers must not release it. Null means no connection or an element
    // that stands for nothing, and callers test for it before using libatspi.
    if (!AtspiConnection::ensure())
        return nullptr;
    atspi_set_timeout(int(m_timeout.count()), int(m_timeout.count())); // one thread: ours until the next call
    if (m_object)
        return m_object.get();
    if (m_systemWide) {
        static AtspiAccessible* desktop = atspi_get_desktop(0); // kept for the process
        return desktop;
    }
    return nullptr;
}

bool AccessibilityElement::operator==(const AccessibilityElement& other) const
{
    // Compares the libatspi objects by address, not by role or name. Two elements that lead to no
    // object are equal, and so are two system-wide ones, as they share the one desktop pointer.
    return object() == other.object();
}

std::optional<QVariant> AccessibilityElement::value(const QString& attribute) const
{
    AtspiAccessible* self = object();
    if (!self)
        return std::nullopt;
    GError* error = nullptr;
    // error is captured by reference because the libatspi call in the argument fills it in before
    // this body runs. A failed call thus becomes nothing, while an empty string stays a valid
    // answer.
    const auto text = [&](gchar* raw) -> std::optional<QVariant> {
        const auto result = takeText(raw, error);
        return result ? std::optional<QVariant>(*result) : std::nullopt;
    };
    const auto elementOf = [this](AtspiAccessible* found) -> std::optional<QVariant> {
        const std::optional<AccessibilityElement> element = reached(found);
        return element ? std::optional<QVariant>(QVariant::fromValue(*element)) : std::nullopt;
    };

    if (attribute == QLatin1String("AXRole"))
        return text(atspi_accessible_get_role_name(self, &error));
    if (attribute == QLatin1String("AXTitle"))
        return text(atspi_accessible_get_name(self, &error));
    if (attribute == QLatin1String("AXDescription"))
        return text(atspi_accessible_get_description(self, &error));
    // These two give false, not nothing, when the states cannot be read, because hasState()
    // reports no failure.
    if (attribute == QLatin1String("AXEnabled"))
        return hasState(self, ATSPI_STATE_ENABLED);
    if (attribute == QLatin1String("AXFocused"))
        return hasState(self, ATSPI_STATE_FOCUSED);
    if (attribute == QLatin1String("AXParent")) {
        AtspiAccessible* parent = atspi_accessible_get_parent(self, &error);
        if (failed(error)) {
            if (parent)
                g_object_unref(parent);
            return std::nullopt;
        }
        return elementOf(parent);
    }
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        const AccessibilityLookup focused = focusedElement();
        if (focused.element)
            return QVariant::fromValue(*focused.element);
        // Only a missing Collection interface leads to the walk. After a timeout, another failure
        // or a query without a match the answer is nothing, which spares a walk that can visit
        // thousands of objects with several calls for each.
        if (focused.errorCode != ErrorNotImplemented)
            return std::nullopt;
        int budget = 5000; // a bridge without the one call: the walk
        return elementOf(findFocused(self, budget));
    }
    if (attribute == QLatin1String("AXChildren") || attribute == QLatin1String("AXWindows")) {
        const int count = atspi_accessible_get_child_count(self, &error);
        if (failed(error))
            return std::nullopt;
        QVariantList children;
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(self, i, &error);
            // One child that cannot be read makes the whole list fail, so a returned list has no
            // gaps and its indexes match the application's own. Children already collected are
            // released with the list.
            if (failed(error) || !child)
                return std::nullopt;
            children.append(QVariant::fromValue(*reached(child)));
        }
        return children;
    }
    if (attribute == QLatin1String(FrameAttribute) || attribute == QLatin1String("AXPosition")
        || attribute == QLatin1String("AXSize")) {
        // All three attributes come from one rectangle in screen coordinates: a frame at (10, 20)
        // of 300×40 gives the position (10, 20) and the size 300×40.
        const std::optional<QRectF> frame = extents(self);
        if (!frame)
            return std::nullopt;
        if (attribute == QLatin1String("AXPosition"))
            return QVariant(frame->topLeft());
        if (attribute == QLatin1String("AXSize"))
            return QVariant(frame->size());
        return QVariant(*frame);
    }
    if (attribute == QLatin1String("AXValue")) {
        // Text is tried before the numeric value, so an object with both interfaces answers with
        // its text. If BusText cannot give the contents, the raw text is read from 0 to -1, which
        // stands for the end.
        if (auto textInterface = owned(atspi_accessible_get_text_iface(self))) {
            BusText field(textInterface.get(), toolkitUnits());
            // As the user sees it, without a bridge's padding, where its count tells.
            if (const std::optional<AccessibleText::Contents> contents = field.contents())
                return contents->text;
            return text(atspi_text_get_text(textInterface.get(), 0, -1, &error));
        }
        if (auto valueInterface = owned(atspi_accessible_get_value_iface(self))) {
            const double current = atspi_value_get_current_value(valueInterface.get(), &error);
            return failed(error) ? std::nullopt : std::optional<QVariant>(current);
        }
        return std::nullopt;
    }
    if (attribute == QLatin1String("AXNumberOfCharacters") || attribute == QLatin1String("AXSelectedText")) {
        auto textInterface = owned(atspi_accessible_get_text_iface(self));
        if (!textInterface)
            return std::nullopt;
        if (attribute == QLatin1String("AXNumberOfCharacters")) {
            // The application's own count, passed on as it is, so it need not equal the length of
            // the string that AXValue returns.
            const int count = atspi_text_get_character_count(textInterface.get(), &error);
            return failed(error) ? std::nullopt : std::optional<QVariant>(qint64(count));
        }
        const std::optional<QString> selected = BusText(textInterface.get(), toolkitUnits()).selectedText();
        return selected ? std::optional<QVariant>(*selected) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QVariantList> AccessibilityElement::values(const QString& attribute, int index, int maxCount) const
{
    const std::optional<QVariant> all = value(attribute);
    if (!all || all->typeId() != QMetaType::QVariantList || index < 0 || maxCount < 0)
        return std::nullopt;
    // The whole list is read and then cut, so asking for a part saves no calls. mid() stops at the
    // end: from 5 entries, index 3 with maxCount 10 gives 2, and an index past the end gives an
    // empty list. Negative arguments are refused above because mid() would take a count of -1 as
    // "the rest".
    return all->toList().mid(index, maxCount);
}

int AccessibilityElement::valueCount(const QString& attribute) const
{
    const std::optional<QVariant> all = value(attribute);
    // 0 stands for an empty list as well as for a failed read or an attribute that is not a list;
    // values() tells these apart.
    return all && all->typeId() == QMetaType::QVariantList ? int(all->toList().size()) : 0;
}

std::optional<QStringList> AccessibilityElement::attributeNames() const
{
    AtspiAccessible* self = object();
    if (!self)
        return std::nullopt;
    QStringList names = {QStringLiteral("AXRole"),    QStringLiteral("AXTitle"),   QStringLiteral("AXDescription"),
                         QStringLiteral("AXEnabled"), QStringLiteral("AXFocused"), QStringLiteral("AXParent"),
                         QStringLiteral("AXChildren"), QStringLiteral("AXFocusedUIElement")};
    // From here on a name is listed only if the object has the interface that value() needs to
    // answer it.
    if (auto component = owned(atspi_accessible_get_component_iface(self)))
        names << QLatin1String(FrameAttribute) << QStringLiteral("AXPosition") << QStringLiteral("AXSize");
    const bool hasText = bool(owned(atspi_accessible_get_text_iface(self)));
    if (hasText)
        names << QStringLiteral("AXNumberOfCharacters") << QStringLiteral("AXSelectedText");
    if (hasText || owned(atspi_accessible_get_value_iface(self)))
        names << QStringLiteral("AXValue");
    return names;
}

namespace {

// Calls found(action, index) for the action of that name; false when there is none.
bool withAction(AtspiAccessible* self, const QString& name, const std::function<void(AtspiAction*, int)>& found)
{
    // A null self is accepted, so callers can pass object() unchecked and get false.
    auto action = self ? owned(atspi_accessible_get_action_iface(self)) : owned<AtspiAction>(nullptr);
    if (!action)
        return false;
    GError* error = nullptr;
    const int count = atspi_action_get_n_actions(action.get(), &error);
    if (failed(error))
        return false;
    for (int i = 0; i < count; ++i) {
        // A name that cannot be read compares unequal and the search goes on. The first match
        // wins, and the action pointer handed to found() is valid only during that call, since it
        // is released on return.
        if (takeText(atspi_action_get_action_name(action.get(), i, &error), error) == name) {
            found(action.get(), i);
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QStringList> AccessibilityElement::actionNames() const
{
    AtspiAccessible* self = object();
    if (!self)
        return std::nullopt;
    auto action = owned(atspi_accessible_get_action_iface(self));
    // No Action interface means that there are no actions, which is an answer; nothing is returned
    // only when the element or its bus calls fail.
    if (!action)
        return QStringList();
    GError* error = nullptr;
    const int count = atspi_action_get_n_actions(action.get(), &error);
    if (failed(error))
        return std::nullopt;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const std::optional<QString> name = takeText(atspi_action_get_action_name(action.get(), i, &error), error);
        if (!name)
            return std::nullopt;
        names.append(*name);
    }
    return names;
}

std::optional<QString> AccessibilityElement::actionDescription(const QString& action) const
{
    // Stays empty both when there is no such action and when its description cannot be read.
    std::optional<QString> description;
    withAction(object(), action, [&description](AtspiAction* actions, int index) {
        GError* error = nullptr;
        description = takeText(atspi_action_get_action_description(actions, index, &error), error);
    });
    return description;
}

bool AccessibilityElement::performAction(const QString& action) const
{
    bool done = false;
    withAction(object(), action, [&done](AtspiAction* actions, int index) {
        GError* error = nullptr;
        done = atspi_action_do_action(actions, index, &error) && !failed(error);
    });
    return done;
}

bool AccessibilityElement::isAttributeSettable(const QString& attribute) const
{
    AtspiAccessible* self = object();
    if (!self)
        return false;
    // The interface alone is not enough: isEditable() also requires the editable state and turns
    // down fields marked read-only.
    if (attribute == QLatin1String("AXValue") || attribute == QLatin1String("AXSelectedText"))
        return owned(atspi_accessible_get_editable_text_iface(self)) && isEditable();
    if (attribute == QLatin1String("AXFocused"))
        return owned(atspi_accessible_get_component_iface(self)) && hasState(self, ATSPI_STATE_FOCUSABLE);
    return false;
}

std::optional<AccessibilityElement> AccessibilityElement::element(const QString& attribute) const
{
    const std::optional<QVariant> held = value(attribute);
    // value() returns strings, numbers and lists too, so the type is checked; converting another
    // type would give a default element that stands for nothing.
    if (!held || held->metaType() != QMetaType::fromType<AccessibilityElement>())
        return std::nullopt;
    return held->value<AccessibilityElement>();
}

std::optional<AccessibilityElement> AccessibilityElement::elementAtPosition(float x, float y) const
{
    // The desktop searches its applications one by one; any other element searches only itself.
    const std::optional<QList<AccessibilityElement>> roots = m_systemWide ? elements(QStringLiteral("AXChildren"))
                                                                          : std::optional(QList{*this});
    if (!roots)
        return std::nullopt;
    for (const AccessibilityElement& root : *roots) {
        // An application's component is its windows; others answer for themselves.
        const QList<AccessibilityElement> starts = root.value(QLatin1String(FrameAttribute))
            ? QList{root} : root.elements(QStringLiteral("AXWindows")).value_or(QList<AccessibilityElement>());
        for (AccessibilityElement current : starts) {
            const std::optional<QRectF> frame = extents(current.object());
            if (!frame || !frame->contains(QPointF(x, y)))
                continue;
            // The limit ends the descent even if a bridge keeps naming new elements, for instance
            // two that point at each other.
            for (int depth = 0; depth < 64; ++depth) { // descend to the deepest
                auto component = owned(atspi_accessible_get_component_iface(current.object()));
                if (!component)
                    break;
                GError* error = nullptr;
                AtspiAccessible* inner = atspi_component_get_accessible_at_point(component.get(), gint(x), gint(y),
                                                                                 ATSPI_COORD_TYPE_SCREEN, &error);
                // An element that names itself is the deepest one. That answer carries a reference
                // as well, so it is released here; an answer that leads further down gives its
                // reference to reached().
                if (failed(error) || !inner || inner == current.object()) {
                    if (inner)
                        g_object_unref(inner);
                    break;
                }
                current = *current.reached(inner);
            }
            return current;
        }
    }
    return std::nullopt;
}

std::optional<QList<AccessibilityElement>> AccessibilityElement::elements(const QString& attribute) const
{
    // The attribute is read twice, once for the count and once for the entries, so a list that
    // grew in between is cut to the first count. One entry that is not an element makes the whole
    // result fail.
    const int count = valueCount(attribute);
    const std::optional<QVariantList> held = values(attribute, 0, count);
    if (!held)
        return std::nullopt;
    QList<AccessibilityElement> result;
    for (const QVariant& entry : *held) {
        if (entry.metaType() != QMetaType::fromType<AccessibilityElement>())
            return std::nullopt;
        result.append(entry.value<AccessibilityElement>());
    }
    return result;
}

bool AccessibilityElement::setValue(const QString& attribute, const QVariant& value) const
{
    if (attribute != QLatin1String("AXSelectedText") || value.typeId() != QMetaType::QString
        || !isAttributeSettable(attribute))
        return false;
    AtspiAccessible* self = object();
    auto text = owned(atspi_accessible_get_text_iface(self));
    auto editable = owned(atspi_accessible_get_editable_text_iface(self));
    if (!text || !editable)
        return false;
    // The field works on borrowed pointers, so text and editable must outlive it. toolkitUnits()
    // matters because the selection's offsets are counted in the toolkit's units.
    BusEditableText field(text.get(), editable.get(), toolkitUnits());
    return SelectedTextReplacement::replace(field, value.toString());
}

AccessibilityLookup AccessibilityElement::focusedElement() const
{
    AtspiAccessible* self = object();
    if (!self)
        return {.errorCode = ErrorInvalidElement};
    auto collection = owned(atspi_accessible_get_collection_iface(self));
    if (!collection)
        return {.errorCode = ErrorNotImplemented, .errorDescription = QStringLiteral("no Collection interface")};
    auto states = owned(atspi_state_set_new(nullptr));
    atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
    // Matches objects that have the focused state; attributes, roles and interfaces are left open.
    auto rule = owned(atspi_match_rule_new(states.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                           ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE,
                                           nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
    QElapsedTimer elapsed;
    elapsed.start();
    GError* error = nullptr;
    GArray* matches = atspi_collection_get_matches(collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                   kFocusedMatches, TRUE, &error);
    if (error || !matches) {
        // The kind of failure is judged by the time it took: with a timeout of 500 ms, an error
        // after 500 ms is ErrorCannotComplete and one after 20 ms is ErrorInvalidElement. The
        // message has to be copied before g_clear_error() frees it.
        AccessibilityLookup failure{.errorCode = std::chrono::milliseconds(elapsed.elapsed()) >= m_timeout ? ErrorCannotComplete
                                                                                                : ErrorInvalidElement};
        if (error)
            failure.errorDescription = QString::fromUtf8(error->message);
        g_clear_error(&error);
        if (matches)
            g_array_free(matches, TRUE);
        return failure;
    }
    QList<AccessibilityElement> focused;
    // Each element takes over the reference held in the array, so afterwards only the array itself
    // is freed.
    for (guint i = 0; i < matches->len; ++i)
        focused.append(*reached(g_array_index(matches, AtspiAccessible*, i)));
    g_array_free(matches, TRUE);
    // Several matches can be containers of the focused element, so the choice among them is left
    // to deepestFocusedMatch(), which is told which ones can be edited.
    return {.element = deepestFocusedMatch(focused, [](const AccessibilityElement& match) { return match.isEditable(); })};
}

bool AccessibilityElement::isEditable() const
{
    AtspiAccessible* self = object();
    // Qt's bridge calls a read-only line edit editable and read-only at once.
    return self && hasState(self, ATSPI_STATE_EDITABLE) && !hasState(self, ATSPI_STATE_READ_ONLY);
}

AccessibleTextUnits AccessibilityElement::toolkitUnits() const
{
    // A toolkit that cannot be named is passed as an empty string, so reading text goes on without
    // it.
    return AccessibleTextUnits::forToolkit(toolkitName().value_or(QString()));
}

std::optional<int> AccessibilityElement::selectionCount() const
{
    AtspiAccessible* self = object();
    auto textInterface = self ? owned(atspi_accessible_get_text_iface(self)) : owned<AtspiText>(nullptr);
    return textInterface ? BusText(textInterface.get(), toolkitUnits()).selectionCount() : std::nullopt;
}

std::optional<QString> AccessibilityElement::toolkitName() const
{
    AtspiAccessible* self = object();
    if (!self)
        return std::nullopt;
    GError* error = nullptr;
    // Bridges answer for the application's root only (Qt's gives nothing for its widgets). The
    // root that libatspi knows saves the walk up to it, two calls a level, at every text read.
    const AtspiApplication* known = ATSPI_OBJECT(self)->app;
    // The known root is borrowed from libatspi, while atspi_accessible_get_application() returns a
    // reference of our own. The extra g_object_ref() makes both cases alike, so that owned()
    // releases exactly what was taken.
    auto application = owned(known && known->root ? ATSPI_ACCESSIBLE(g_object_ref(known->root))
                                                  : atspi_accessible_get_application(self, &error));
    if (failed(error) || !application)
        return std::nullopt;
    return takeText(atspi_accessible_get_toolkit_name(application.get(), &error), error);
}

QString AccessibilityElement::debugDescription() const
{
    // Tested before object(), so describing the system-wide element makes no connection and leaves
    // the timeout as it is. For other elements a role or process id that cannot be read shows as
    // "?".
    if (m_systemWide)
        return QStringLiteral("AccessibilityElement(system-wide)");
    AtspiAccessible* self = object();
    if (!self)
        return QStringLiteral("nil");
    GError* error = nullptr;
    const QString role = takeText(atspi_accessible_get_role_name(self, &error), error).value_or(QStringLiteral("?"));
    const guint process = atspi_accessible_get_process_id(self, &error);
    return QStringLiteral("AccessibilityElement(role: %1, pid: %2)").arg(role, failed(error) ? QStringLiteral("?") : QString::number(process));
}
