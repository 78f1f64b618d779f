#pragma once

#include <cstdlib>
#include <memory>

// A reply or event that xcb allocated, given back with free() when it goes.
template <typename T>
using XcbOwned = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbOwned<T> xcbOwned(T* allocated)
{
    return XcbOwned<T>(allocated, &std::free);
}
