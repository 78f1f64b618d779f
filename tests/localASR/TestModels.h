#pragma once

#include <QString>

// Tiny ONNX models written at test time by tests/support/models/make_test_model.py (see its
// header for the kinds), once per kind and process; each call copies the model to `path`.
// Returns the model's path, or an empty text when the script failed.
QString makeTestModel(const QString& kind, const QString& path);
