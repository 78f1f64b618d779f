#pragma once

// Stores a view model's property value and emits its change signal, only when the value changed;
// returns whether it did:
//     assignProperty(this, m_isRunning, running, &Model::isRunningChanged);
template <typename Object, typename T>
bool assignProperty(Object* object, T& member, const T& value, void (Object::*changed)())
{
    if (member == value)
        return false;
    member = value;
    Q_EMIT(object->*changed)();
    return true;
}
