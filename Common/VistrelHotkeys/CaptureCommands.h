#pragma once

#include "Common/VistrelHotkeys/HotkeyManager.h"

#include <QString>
#include <QStringList>

#include <optional>

// The capture helper's command line, `VistrelHelper2019 --capture <kind>`: what a desktop
// shortcut runs where the desktop lets no program hold a global key (Wayland without the
// global-shortcuts portal). Each kind does what one global key does; the full-screen kind has
// no key of its own and takes the first screen, as a full-screen preset does.
namespace CaptureCommands {

inline constexpr const char* kOption = "--capture";

struct Kind {
    QString name;
    // The global key whose press the kind stands for; none for the full-screen capture.
    std::optional<CaptureModes::Mode> mode;
    friend bool operator==(const Kind&, const Kind&) = default;
};

// Every kind, in the order the help text lists them.
QStringList kindNames();
std::optional<Kind> kindNamed(const QString& name);
// The kind that stands for a key's mode; none for a mode without one (web-page paste, the
// webcam switch).
std::optional<Kind> kindForMode(quint32 mode);

// What a desktop runs for the kind: the helper's program (quoted for a shell when it must be)
// and its arguments.
QString commandLine(const QString& helperProgram, const QString& kindName);

// The command line's arguments read: no capture asked (run as the helper), a kind, or an
// error to print, in which case the program ends with kUsageExitCode.
struct Request {
    std::optional<Kind> kind;
    QString error;
};
Request parseArguments(const QStringList& arguments);
inline constexpr int kUsageExitCode = 2;

} // namespace CaptureCommands
