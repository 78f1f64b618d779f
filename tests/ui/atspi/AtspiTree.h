#pragma once

// The other program's accessible tree as the AT-SPI tests read it: an element with the few
// reads they need, the controls that want a name, and the control that has the focus. Every
// read is a call over the bus, answered by the other program's main thread.
#include <QList>
#include <QString>
#include <QStringList>

#include <atspi/atspi.h>

#include <memory>
#include <optional>

// One element of the other program, with the few reads this test needs. A read fails (none)
// once the element is gone, as those of a page that is being replaced do.
class Element {
public:
    explicit Element(AtspiAccessible* object) : m_object(object, &g_object_unref) {}

    std::optional<QString> role() const { return read(atspi_accessible_get_role_name); }
    std::optional<QString> name() const { return read(atspi_accessible_get_name); }
    bool has(AtspiStateType state) const
    {
        AtspiStateSet* states = atspi_accessible_get_state_set(get());
        const bool found = states && atspi_state_set_contains(states, state);
        if (states)
            g_object_unref(states);
        return found;
    }
    QList<Element> children() const
    {
        QList<Element> found;
        const int count = atspi_accessible_get_child_count(get(), nullptr);
        for (int i = 0; i < count; ++i) {
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(get(), i, nullptr))
                found.append(Element(child));
        }
        return found;
    }
    QStringList actions() const
    {
        QStringList names;
        if (AtspiAction* actions = atspi_accessible_get_action_iface(get())) {
            const int count = atspi_action_get_n_actions(actions, nullptr);
            for (int i = 0; i < count; ++i)
                names.append(take(atspi_action_get_action_name(actions, i, nullptr)));
            g_object_unref(actions);
        }
        return names;
    }
    // Runs the action of that name; false when the element has none.
    bool perform(const QString& action) const
    {
        AtspiAction* actions = atspi_accessible_get_action_iface(get());
        if (!actions)
            return false;
        bool done = false;
        const int count = atspi_action_get_n_actions(actions, nullptr);
        for (int i = 0; i < count && !done; ++i) {
            if (take(atspi_action_get_action_name(actions, i, nullptr)) == action)
                done = atspi_action_do_action(actions, i, nullptr);
        }
        g_object_unref(actions);
        return done;
    }
    AtspiAccessible* get() const { return m_object.get(); }

private:
    static QString take(gchar* text)
    {
        const QString value = QString::fromUtf8(text);
        g_free(text);
        return value;
    }
    std::optional<QString> read(gchar* (*reader)(AtspiAccessible*, GError**)) const
    {
        GError* error = nullptr;
        gchar* text = reader(get(), &error);
        if (error) {
            g_error_free(error);
            g_free(text);
            return std::nullopt;
        }
        return take(text);
    }

    std::shared_ptr<AtspiAccessible> m_object;
};

// What a user can act on: these roles want a name (a text field only where it takes typing), and
// so does whatever can take the focus.
bool isControl(const Element& element, const QString& role);

struct Control {
    QString role;
    QString name;
    QString path; // the named elements above it, for the failure message
    bool shown;   // on screen: neither hidden nor scrolled away
    Element element;
};

// The controls of the application, depth first: those on screen and those hidden or scrolled
// away for now, which show in another state. What a combo box holds (its text) is read with it,
// so it counts as a control too; web content is the page's, not ours.
void collect(const Element& element, const QString& path, QList<Control>& found, int depth = 0);

// The control that has the keyboard focus below `element` (the active window and a sheet's frame
// say they are focused too), with the child-index path to it, which tells two of one name apart.
struct Focus {
    QString role;
    QString name;
    QString path;
    bool shown = false;
    std::optional<Element> element;
};

void findFocus(const Element& element, const QString& path, Focus& found, int depth = 0);
