/*
 * Writes a report when the program dies of a fatal signal, and at a later launch counts recent
 * reports to decide whether to start plainly. installHandler prepares fixed buffers in ordinary
 * code; onFatalSignal then builds the file name and text from them alone. The two halves meet in
 * the file name: its second "_" field is the UTC time that evaluate parses back, so the handler's
 * hand-made name must keep the form of fileName. The stored recovery date uses the same time text.
 */
#include "Common/VistrelCommon/Diagnostics/CrashReports.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace CrashReports {

namespace {
QString stateHome() {
    const QString value = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored, as if the variable were not set.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return Platform::Paths::home() + QStringLiteral("/.local/state");
}
} // namespace

QString folder() {
    return stateHome() + QStringLiteral("/korvane/DiagnosticReports");
}

QString timeText(const QDateTime& time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

QDateTime parseTime(const QString& text) {
    // "yyyy-MM-dd-HHmmss": 17 characters, digits but for the three hyphens.
    if (text.size() != 17)
        return {};
    // Checked character by character so that signs, spaces or other scripts' digits are refused
    // before the Qt parsers see the text.
    for (int i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 4 || i == 7 || i == 10;
        if (hyphen ? text.at(i) != QLatin1Char('-')
                   : (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')))
            return {};
    }
    // The character test lets "2024-02-30-120000" through; the date is found invalid here.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QString fileName(const QString& application, const QDateTime& time, const QString& host) {
    return application + QLatin1Char('_') + timeText(time) + QLatin1Char('_') + host +
           QStringLiteral(".crash");
}

namespace {

// What the signal handler needs, prepared beforehand: it may call only async-signal-safe
// functions, so no Qt, no allocation, no locale.
constexpr size_t kTextSize = 1024;
// Written by installHandler and read by the signal handler, which uses them only while g_ready is
// true.
char g_folder[kTextSize];
char g_application[256];
char g_host[256];
std::atomic<bool> g_ready{false};
char g_alternateStack[64 * 1024];

// Appends at `length` and keeps the buffer terminated. Text that does not fit is cut off silently
// at kTextSize - 1 characters, so each buffer passed in must hold kTextSize bytes.
void append(char* buffer, size_t& length, const char* text) {
    while (*text && length + 1 < kTextSize)
        buffer[length++] = *text++;
    buffer[length] = '\0';
}

// Digits come out lowest first, are padded with zeros and then reversed: 7 with two digits is
// collected as "70" and appended as "07". The do loop makes zero print as "0". The value must not
// be negative.
void appendNumber(char* buffer, size_t& length, long value, int digits) {
    char text[24];
    int n = 0;
    do {
        text[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 20);
    while (n < digits)
        text[n++] = '0';
    char reversed[24];
    for (int i = 0; i < n; ++i)
        reversed[i] = text[n - 1 - i];
    reversed[n] = '\0';
    append(buffer, length, reversed);
}

// UTC calendar fields of a POSIX time without gmtime (not async-signal-safe): days to civil
// date after Howard Hinnant's well-known algorithm.
void appendUtcTime(char* buffer, size_t& length, time_t now) {
    long days = static_cast<long>(now / 86400);
    long seconds = static_cast<long>(now % 86400);
    // Division truncates toward zero, so a time before 1970 needs a borrow: -1 gives day 0 and
    // second -1, corrected to day -1 and second 86399.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Counts days from 1 March of year 0 instead of 1 January 1970. With years starting in March,
    // the leap day falls at the very end of a year and needs no special case in the month
    // arithmetic.
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. For 1 January 1970, days is 719468, era 4, dayOfEra 135080,
    // yearOfEra 369 and dayOfYear 306; that gives mp 10, day 1 and month 1. January and February
    // belong to the next calendar year, hence 369 + 1600 + 1 = 1970.
    const long mp = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    appendNumber(buffer, length, year, 4);
    append(buffer, length, "-");
    appendNumber(buffer, length, month, 2);
    append(buffer, length, "-");
    appendNumber(buffer, length, day, 2);
    append(buffer, length, "-");
    appendNumber(buffer, length, seconds / 3600, 2);
    appendNumber(buffer, length, seconds / 60 % 60, 2);
    appendNumber(buffer, length, seconds % 60, 2);
}

// Continues after a partial write; the first failure ends it and leaves the text short, since a
// crashing process has no better way to react.
void writeText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void onFatalSignal(int signalNumber) {
    if (g_ready.load()) {
        char path[kTextSize];
        size_t length = 0;
        path[0] = '\0';
        append(path, length, g_folder);
        append(path, length, "/");
        append(path, length, g_application);
        append(path, length, "_");
        appendUtcTime(path, length, ::time(nullptr));
        append(path, length, "_");
        append(path, length, g_host);
        // Where the extension starts, so that the second attempt can cut it off and extend the
        // host field.
        const size_t stem = length;
        append(path, length, ".crash");
        // O_EXCL makes an existing report fail the open instead of being overwritten; only that
        // failure leads to a second name.
        int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            // A second crash within the same second: its report is kept beside the first,
            // the process id added to the host field, so both are counted.
            length = stem;
            path[length] = '\0';
            append(path, length, "-");
            appendNumber(path, length, static_cast<long>(::getpid()), 1);
            append(path, length, ".crash");
            fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        if (fd >= 0) {
            char line[kTextSize];
            size_t lineLength = 0;
            line[0] = '\0';
            append(line, lineLength, "Process: ");
            append(line, lineLength, g_application);
            append(line, lineLength, " [");
            appendNumber(line, lineLength, static_cast<long>(::getpid()), 1);
            append(line, lineLength, "]\nSignal: ");
            appendNumber(line, lineLength, signalNumber, 1);
            append(line, lineLength, "\n\nBacktrace:\n");
            writeText(fd, line);
            void* frames[64];
            // The symbols go straight to the descriptor; backtrace_symbols would allocate its
            // result, which must not happen here.
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
    }
    // The handler was installed to run once (SA_RESETHAND): the signal now ends the process.
    ::raise(signalNumber);
}

// Cuts the text to fit and always terminates it; `size` must be at least 1.
void copyText(char* target, size_t size, const QByteArray& text) {
    const size_t length = std::min(size - 1, static_cast<size_t>(text.size()));
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

} // namespace

bool installHandler(const QString& application, const QString& reportFolder) {
    const QString target = reportFolder.isEmpty() ? folder() : reportFolder;
    if (!Platform::Paths::ensureDirectory(target, nullptr, 0700))
        return false;
    QString host = QSysInfo::machineHostName();
    // The name's fields are separated by "_" and it is a file name: neither may be in a field.
    host.replace(QLatin1Char('_'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    QString name = application;
    name.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('/'), QLatin1Char(' '));
    // While the buffers are being rewritten a crash writes no report, rather than one under a
    // half-changed path.
    g_ready.store(false);
    copyText(g_folder, sizeof g_folder, QFile::encodeName(target));
    copyText(g_application, sizeof g_application, name.toUtf8());
    copyText(g_host, sizeof g_host, host.isEmpty() ? QByteArray("localhost") : host.toUtf8());
    // backtrace loads its unwinder on first use, which allocates: do it now, not in a crash.
    void* frames[2];
    ::backtrace(frames, 2);

    // The signal actions are set once per process. A later call only replaces the buffers, which
    // the installed handler reads at the time of a crash.
    static std::once_flag once;
    std::call_once(once, [] {
        stack_t stack{};
        stack.ss_sp = g_alternateStack;
        stack.ss_size = sizeof g_alternateStack;
        // A stack overflow leaves no room for the handler on the thread's own stack.
        ::sigaltstack(&stack, nullptr);
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK runs the handler on the alternate stack set above. SA_RESETHAND restores the
        // default action on entry, so raising the signal again ends the process instead of
        // re-entering the handler.
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        for (const int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
            ::sigaction(signalNumber, &action, nullptr);
    });
    // Set last, when all three buffers are complete.
    g_ready.store(true);
    return true;
}

void setupCrashReporting(const QString& application) {
    // Read once, at this call; when it is off no handler is installed.
    if (!VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
            QStringLiteral("sendCrashReports")))
        return;
    if (!installHandler(application))
        Platform::log("Crash reports cannot be written to %@", folder());
}

} // namespace CrashReports

namespace {

// Guards g_answer, which is empty until the first question of this run.
std::mutex g_answerMutex;
std::optional<bool> g_answer;

// A path whose percent escapes are broken counts as empty.
QString withoutEscapes(const QString& path) {
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) != QLatin1Char('%'))
            continue;
        // "%41" passes; "50%" or "%4g" makes the whole result empty.
        if (i + 2 >= path.size() || !isxdigit(path.at(i + 1).toLatin1()) ||
            !isxdigit(path.at(i + 2).toLatin1()))
            return {};
        i += 2;
    }
    return QUrl::fromPercentEncoding(path.toUtf8());
}

void showRecoveryAlert() {
    Platform::Alert alert;
    alert.messageText =
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("An unexpected error occurred"));
    alert.informativeText = Platform::tr(
        QStringLiteral("Localizable"),
        QStringLiteral("To continue editing a recent capture, please select it from the Recent "
                       "Captures tray."));
    alert.runModal();
}

} // namespace

bool CrashRecovery::evaluate(const QString& reportFolder, Platform::UserDefaults& preferences,
                             const QDateTime& now) {
    const QDir dir(reportFolder);
    if (reportFolder.isEmpty() || !dir.exists() || !dir.isReadable())
        return false;
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);

    // The cut-off is the later of a minute ago and the last recovery. At 12:00:30, reports of
    // 12:00:00 and 12:00:20 both count and recovery is stored as 12:00:30. If one more crash
    // follows at 12:00:35, a launch at 12:00:40 finds one report after the cut-off and starts
    // normally.
    QDateTime cutOff = now.addSecs(-kWindowSeconds);
    // Without a stored date, or with one that does not parse, the time is invalid and only the
    // window applies.
    const QDateTime lastRecovery =
        CrashReports::parseTime(preferences.stringForKey(QLatin1String(kLastRecoveryDateKey)));
    if (lastRecovery.isValid() && lastRecovery > cutOff)
        cutOff = lastRecovery;

    const QString bundleName = QLatin1String(Constants::VistrelBundleName);
    int count = 0;
    for (const QString& name : names) {
        if (!withoutEscapes(dir.filePath(name)).contains(bundleName))
            continue;
        const QStringList fields = name.split(QLatin1Char('_'));
        if (fields.size() < 2)
            continue;
        // The process id added for a second crash in one second sits in the host field, so the
        // time still parses.
        const QDateTime time = CrashReports::parseTime(fields.at(1));
        if (time.isValid() && time > cutOff)
            ++count;
    }
    if (count < 2)
        return false;
    // Stored only when recovery is due, so the same reports cannot cause it again at the next
    // launch.
    preferences.setObject(CrashReports::timeText(now), QLatin1String(kLastRecoveryDateKey));
    return true;
}

bool CrashRecovery::shouldPerformCrashRecovery() {
    // Held through the evaluation so that simultaneous first callers get one shared answer. A
    // second evaluation would find the date just stored and could answer false.
    std::lock_guard lock(g_answerMutex);
    if (g_answer)
        return *g_answer;
    // Looks only in folder(); reports sent elsewhere through installHandler do not count.
    g_answer = evaluate(CrashReports::folder(), Platform::UserDefaults::standardUserDefaults(),
                        QDateTime::currentDateTimeUtc());
    if (*g_answer) {
        Platform::log(QStringLiteral("Crash recovery: starting with a blank document"));
        // Queued so that the modal alert does not run inside this call, with the mutex held and
        // the caller waiting for its answer.
        Platform::DispatchQueue::main()->async([] { showRecoveryAlert(); });
    }
    return *g_answer;
}
