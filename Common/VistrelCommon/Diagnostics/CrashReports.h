#pragma once

#include <QDateTime>
#include <QString>

namespace Platform {
class UserDefaults;
}

// Crash reports of the suite's programs: one file per crash in one folder of the user's state
// folder, named "<application>_<yyyy-MM-dd-HHmmss>_<host>.crash" with the time in UTC. They
// stay on this machine; nothing here sends them anywhere.
namespace CrashReports {

// $XDG_STATE_HOME/korvane/DiagnosticReports; not created here.
QString folder();

// The time of a report's name and of the last recovery: calendar year (never the week-based
// year, which is a different number around New Year), UTC, C locale digits.
QString timeText(const QDateTime& time);
// The time of such a text; invalid unless the whole text is one.
QDateTime parseTime(const QString& text);

// "<application>_<time>_<host>.crash".
QString fileName(const QString& application, const QDateTime& time, const QString& host);

// Installs handlers of the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) that
// write a report into `reportFolder` (folder() when empty; created now) and then end the
// process as the signal would have. False, with nothing installed, when the folder cannot be
// made. Later calls change the folder and name.
bool installHandler(const QString& application, const QString& reportFolder = {});

// A program's start of its crash reports: the handler under `application` in folder(), when
// the user allows crash reports (the shared "sendCrashReports"). Not undone in the same run
// when the setting changes.
void setupCrashReporting(const QString& application);

} // namespace CrashReports

// Whether this launch follows a crash closely enough that the editor should start plainly
// (a blank document, the Move tool) instead of going back to what was open.
class CrashRecovery {
public:
    static constexpr const char* kLastRecoveryDateKey = "crashRecovery.lastRecoveryDate";
    // Reports whose time lies within this many seconds before now count.
    static constexpr qint64 kWindowSeconds = 60;

    CrashRecovery() = delete;

    // Worked out by the first call of a launch (which then shows the recovery alert on the
    // main queue when the answer is YES) and kept for the later calls.
    static bool shouldPerformCrashRecovery();

    // The rule alone: at least two of the editor's reports in `reportFolder` are later than
    // both the stored recovery date and a minute before `now`; on YES `now` becomes the
    // stored date. Names with fewer than two "_" fields or a time that does not parse count
    // for nothing.
    static bool evaluate(const QString& reportFolder, Platform::UserDefaults& preferences,
                         const QDateTime& now);
};
