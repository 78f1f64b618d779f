#pragma once

#include <functional>

// The one registered provider of a shared object of type T, asked at each use, so the object may
// be created on first use. Start-up registers it; main thread only.
template <typename T>
class Provider {
public:
    static void set(std::function<T*()> provider) { slot() = std::move(provider); }
    // The provided object; null before registration.
    static T* get() { return slot() ? slot()() : nullptr; }

private:
    static std::function<T*()>& slot()
    {
        static std::function<T*()> registered;
        return registered;
    }
};
