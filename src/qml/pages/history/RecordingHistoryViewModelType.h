#pragma once

#include "ui/pages/history/RecordingHistoryViewModel.h"

#include <QtQml/qqml.h>

// The history page's view model as a QML type, so the page can make its own when the main window
// creates it without one.
struct RecordingHistoryViewModelType {
    Q_GADGET
    QML_FOREIGN(RecordingHistoryViewModel)
    QML_NAMED_ELEMENT(RecordingHistoryViewModel)
};
