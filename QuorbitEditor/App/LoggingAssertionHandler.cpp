/*
 * Keeps one handler pointer per thread and routes failed assertions to it. VISTREL_ASSERT ends in
 * functionAssertionFailed(), which logs through the handler and returns, or ends the program when
 * the thread has none.
 */
#include "QuorbitEditor/App/LoggingAssertionHandler.h"

#include "Platform/Core/Log.h"

#include <QtGlobal>

namespace {
// Each thread starts with null, so installing a handler on one thread leaves the others unchanged.
thread_local LoggingAssertionHandler* t_handler = nullptr;
}

LoggingAssertionHandler* LoggingAssertionHandler::currentHandler() {
    return t_handler;
}

void LoggingAssertionHandler::installOnCurrentThread(LoggingAssertionHandler* handler) {
    // Only the pointer is kept: the handler must outlive its installation, or be removed with null
    // first.
    t_handler = handler;
}

void LoggingAssertionHandler::handleFailureInMethod(const QString& method, const QString& object,
                                                    const QString& file, qint64 line,
                                                    const QString&) {
    Platform::log(QStringLiteral("NSAssert Failure: Method %@ for object %@ in %@#%li"), method,
                  object, file, line);
}

void LoggingAssertionHandler::handleFailureInFunction(const QString& function, const QString& file,
                                                      qint64 line, const QString&) {
    Platform::log(QStringLiteral("NSCAssert Failure: Function (%@) in %@#%li"), function, file,
                  line);
}

void LoggingAssertionHandler::functionAssertionFailed(const char* function, const char* file,
                                                      int line, const char* description) {
    // After the return the caller runs on with its condition false.
    if (LoggingAssertionHandler* handler = currentHandler()) {
        handler->handleFailureInFunction(QString::fromUtf8(function), QString::fromUtf8(file), line,
                                         QString::fromUtf8(description));
        return;
    }
    qFatal("Assertion failed in %s (%s:%d): %s", function, file, line, description);
}
