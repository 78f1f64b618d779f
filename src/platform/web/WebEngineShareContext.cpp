#include "WebEngineShareContext.h"

#include <QCoreApplication>
#include <QOpenGLContext>
// Qt's own setter of the context that QOpenGLContext::globalShareContext() returns, which the web
// engine's initialisation would call before the application object.
#include <private/qopenglcontext_p.h>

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
