#pragma once

#include <QtGlobal>

#include <vector>

// Rows of single-precision features, all of one width, stored row after row: the filter-bank
// rows (80 wide), the stacked rows (560 wide) and the model's input [1, rows, columns].
struct FeatureMatrix {
    qint64 rows = 0;
    int columns = 0; // 0 when there are no rows
    std::vector<float> values; // rows × columns

    static FeatureMatrix zeros(qint64 rows, int columns)
    {
        return {.rows = rows, .columns = rows > 0 ? columns : 0,
                .values = std::vector<float>(size_t(rows > 0 ? rows * columns : 0))};
    }

    const float* row(qint64 index) const { return values.data() + index * columns; }
    float* row(qint64 index) { return values.data() + index * columns; }

    bool operator==(const FeatureMatrix&) const = default;
};
