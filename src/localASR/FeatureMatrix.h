#pragma once

#include "localASR/FeatureStorage.h"

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Grows a vector without writing the new elements: every stage writes each of its values, and
// zero-filling fresh storage first would touch (and, for fresh pages, fault in) all of it twice.
// Large blocks are FeatureStorage's huge-page mappings.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(FeatureStorage::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { FeatureStorage::release(block, count * sizeof(T)); }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using FeatureValues = std::vector<float, UninitialisedAllocator<float>>;

// The values as a plain list of floats would hold them.
inline bool operator==(const FeatureValues& values, const std::vector<float>& plain)
{
    return std::equal(values.begin(), values.end(), plain.begin(), plain.end());
}

// Rows of single-precision features, all of one width, stored row after row: the filter-bank
// rows (80 wide), the stacked rows (560 wide) and the model's input [1, rows, columns].
struct FeatureMatrix {
    qint64 rows = 0;
    int columns = 0; // 0 when there are no rows
    FeatureValues values; // rows × columns

    static FeatureMatrix zeros(qint64 rows, int columns)
    {
        FeatureMatrix matrix;
        matrix.reshape(rows, columns);
        std::fill(matrix.values.begin(), matrix.values.end(), 0.0f);
        return matrix;
    }

    // Takes the shape rows × columns over the storage it has, which grows only when too small
    // and is never filled: the caller writes every value.
    void reshape(qint64 newRows, int newColumns)
    {
        rows = std::max<qint64>(newRows, 0);
        columns = rows > 0 ? newColumns : 0;
        values.resize(size_t(rows * columns));
    }

    const float* row(qint64 index) const { return values.data() + index * columns; }
    float* row(qint64 index) { return values.data() + index * columns; }

    bool operator==(const FeatureMatrix&) const = default;
};
