#pragma once

#include "platform/Workspace.h"

// Workspace on X11 through its own xcb connection per question (errors are replies, so a
// vanished window is simply no answer).
class X11Workspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override;
};
