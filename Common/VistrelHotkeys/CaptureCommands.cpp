/*
 * Translates between the capture kinds named on the command line and the capture modes behind the
 * global keys. One constant table feeds the lookups by name and by mode, and its order gives the
 * usage text. parseArguments() reads the form that commandLine() writes, so both build on kOption
 * and the same names. The result is handed back as a Request; acting on it is left to the caller.
 */
#include "Common/VistrelHotkeys/CaptureCommands.h"

#include <QRegularExpression>

namespace CaptureCommands {

namespace {

struct Row {
    const char* name;
    std::optional<CaptureModes::Mode> mode;
};

// The names do not follow the enum's: region stands for AllInOne, all-in-one for OneClickAllInOne.
const Row kRows[] = {
    {"region", CaptureModes::AllInOne},
    {"all-in-one", CaptureModes::OneClickAllInOne},
    {"image", CaptureModes::Image},
    {"window", CaptureModes::WindowPicker},
    {"fullscreen", std::nullopt},
    {"menu", CaptureModes::Menu},
    {"video", CaptureModes::Video},
    {"start-pause", CaptureModes::StartPauseRecording},
    {"repeat", CaptureModes::RepeatLastCapture},
};

Kind kindOf(const Row& row) {
    return Kind{QString::fromLatin1(row.name), row.mode};
}

// Single quotes keep a path with spaces or shell characters as one word; a quote inside
// is closed, escaped and opened again.
QString shellQuoted(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:=@%,-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // For example, it's becomes 'it'\''s', which a shell joins back into one word.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QStringList kindNames() {
    QStringList names;
    for (const Row& row : kRows)
        names << QString::fromLatin1(row.name);
    return names;
}

std::optional<Kind> kindNamed(const QString& name) {
    for (const Row& row : kRows)
        if (name == QLatin1String(row.name))
            return kindOf(row);
    return std::nullopt;
}

// Checks that the row has a mode before comparing, so mode 0 finds image and is not mixed up with
// fullscreen, which has none.
std::optional<Kind> kindForMode(quint32 mode) {
    for (const Row& row : kRows)
        if (row.mode && quint32(*row.mode) == mode)
            return kindOf(row);
    return std::nullopt;
}

// kindName is appended unquoted, so it has to be a name from the table: lowercase letters and
// hyphens.
QString commandLine(const QString& helperProgram, const QString& kindName) {
    return shellQuoted(helperProgram) + QLatin1Char(' ') + QLatin1String(kOption) +
           QLatin1Char(' ') + kindName;
}

Request parseArguments(const QStringList& arguments) {
    const QString option = QLatin1String(kOption);
    const QString usage =
        QStringLiteral("Usage: VistrelHelper2019 --capture <%1>").arg(kindNames().join(u'|'));
    Request request;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        QString name;
        if (argument == option) {
            if (i + 1 >= arguments.size()) {
                request.error = QStringLiteral("--capture needs a kind.\n") + usage;
                return request;
            }
            name = arguments.at(++i);
        } else if (argument.startsWith(option + QLatin1Char('='))) {
            // The option has 9 characters, so in --capture=menu the name starts at index 10.
            name = argument.mid(option.size() + 1);
        } else {
            // Qt's own options (-platform, -display…) and anything else pass to the program.
            continue;
        }
        if (request.kind) {
            // The kind read first stays set beside the error, so a caller must look at error
            // before kind.
            request.error = QStringLiteral("Only one capture may be asked at a time.\n") + usage;
            return request;
        }
        request.kind = kindNamed(name);
        if (!request.kind) {
            request.error =
                QStringLiteral("Unknown capture kind \u201c%1\u201d.\n").arg(name) + usage;
            return request;
        }
    }
    return request;
}

} // namespace CaptureCommands
