#pragma once

#include <QString>

// Failed assertions of the editor's own code go through the handler of the thread they fail
// on. The editor installs a logging one on its main thread at start-up: a failed assertion
// there is logged and the code goes on. A thread without one stops the program, as a failed
// assertion does anywhere else.
class LoggingAssertionHandler {
public:
    // The handler of the calling thread; none until one is installed there.
    static LoggingAssertionHandler* currentHandler();
    // Installs (or, with none, removes) `handler` for the calling thread only.
    static void installOnCurrentThread(LoggingAssertionHandler* handler);

    // Log the failure's place; the description is not logged.
    void handleFailureInMethod(const QString& method, const QString& object, const QString& file,
                               qint64 line, const QString& description);
    void handleFailureInFunction(const QString& function, const QString& file, qint64 line,
                                 const QString& description);

    // What VISTREL_ASSERT calls: the thread's handler, or a stop of the program without one.
    static void functionAssertionFailed(const char* function, const char* file, int line,
                                        const char* description);
};

#define VISTREL_ASSERT(condition, description)                                                     \
    do {                                                                                           \
        if (!(condition))                                                                          \
            LoggingAssertionHandler::functionAssertionFailed(Q_FUNC_INFO, __FILE__, __LINE__,      \
                                                             description);                         \
    } while (false)
