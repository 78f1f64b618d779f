/*
 * Holds either a T or an E in one variant. Test ok() first: value() and error() throw
 * std::bad_variant_access when the other one is held.
 */
#pragma once

#include "base/Error.h"

#include <utility>
#include <variant>

// A value or the reason there is none.
template <typename T, typename E = Error>
class Result {
public:
    // Not explicit, so a function can return a plain value or error directly.
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const E& error() const { return std::get<1>(m_state); }

    const T* operator->() const { return &value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> m_state;
};
