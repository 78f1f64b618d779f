#include "WebEngineShareContext.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Qt's own setter of the context that QOpenGLContext::globalShareContext() returns: exported by
// Qt GUI for its modules (the web engine's initialisation calls it), with no public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace WebEngineShareContext {

void ensure()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace WebEngineShareContext
