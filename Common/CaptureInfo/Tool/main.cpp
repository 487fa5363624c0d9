// vistrel-archive-dump FILE: prints one of the project's keyed archives (presets, capture
// archives, projects, any property list) as JSON on standard output.
#include "Common/CaptureInfo/Tool/ArchiveDump.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

// Exit statuses tell callers what went wrong: 0 for a printed archive, 1 for a file that can't be
// opened or parsed, 2 for wrong usage.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Exactly one operand is accepted, and a leading dash counts as an unknown option, so a file
    // named "-x" has to be passed as "./-x".
    if (arguments.size() != 2 || arguments[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: vistrel-archive-dump FILE\n");
        return 2;
    }
    QFile file(arguments[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vistrel-archive-dump: %s: %s\n", qPrintable(arguments[1]),
                     qPrintable(file.errorString()));
        return 1;
    }
    Platform::Error error;
    const auto json = ArchiveDump::toJson(file.readAll(), &error);
    if (!json) {
        std::fprintf(stderr, "vistrel-archive-dump: %s is no property list: %s\n",
                     qPrintable(arguments[1]), qPrintable(error.message));
        return 1;
    }
    // A QJsonDocument can hold only an array or an object at its top, so a lone value is wrapped:
    // a property list that is just the string "a" prints as ["a"].
    const QJsonDocument document = json->isArray()    ? QJsonDocument(json->toArray())
                                   : json->isObject() ? QJsonDocument(json->toObject())
                                                      : QJsonDocument(QJsonArray{*json});
    const QByteArray text = document.toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
