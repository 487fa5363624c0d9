#pragma once

#include <QFunctionPointer>
#include <QString>

namespace Platform::PlugIns {

// A function a plug-in of the main bundle's plug-ins folder exports, the plug-in loaded at
// the first call for it and kept for the process's life. Code that maps large libraries
// (a browser engine, the movie codecs) lives in such a plug-in, so that a program that never
// needs it never maps them. Null, with the reason logged, when the file is missing, does not
// load or lacks the function.
QFunctionPointer resolve(const QString& fileName, const char* symbol);

// The same function as the pointer-to-function type its caller declares for it.
template <typename Function> Function resolveAs(const QString& fileName, const char* symbol) {
    return reinterpret_cast<Function>(resolve(fileName, symbol));
}

} // namespace Platform::PlugIns
