#include "Platform/Desktop/Application.h"

#include "Platform/Core/EventHooks.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/PropertyList.h"

#include <QImageReader>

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

} // namespace Platform
