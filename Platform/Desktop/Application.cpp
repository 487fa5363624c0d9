#include "Platform/Desktop/Application.h"

#include "Platform/Core/EventHooks.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/PropertyList.h"

#include <QImageReader>
#include <QOpenGLContext>

// Qt's own setter of the context every other one shares with, which the engine sets when it is
// linked; exported by Qt GUI, declared in no public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace Platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    prepareProcess();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    EventHooks& hooks = EventHooks::instance();
    const bool began = hooks.beginEvent(*event);
    const bool handled = QApplication::notify(receiver, event);
    hooks.endEvent(*event, began);
    return handled;
}

void Application::prepareProcess() {
    registerObjectMetaType();
    qRegisterMetaType<PropertyListUid>("Platform::PropertyListUid");
    // Four bytes a pixel at the largest image the readers accept.
    constexpr qint64 megabytes = Limits::kMaxImagePixels * 4 / (1024 * 1024) + 1;
    QImageReader::setAllocationLimit(static_cast<int>(megabytes));
}

void Application::ensureSharedGraphicsContext() {
    if (QOpenGLContext::globalShareContext())
        return;
    auto* shared = new QOpenGLContext(qApp);
    if (!shared->create()) {
        delete shared;
        return;
    }
    qt_gl_set_global_share_context(shared);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace Platform
