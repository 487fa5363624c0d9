#include "Libraries/KorvaneKit/KRKLocalizationRTFReader.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Graphics/RtfReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("KRKLocalizationRTFReader", text);
}

const char* kDomain = "KRKLocalizationRTFReaderErrorDomain";

QString percentDecoded(const QString& field) {
    return QUrl::fromPercentEncoding(field.toUtf8());
}

// A file URL comes back as the local path the project is known by; anything else stays as
// written (decoded), for the importer to refuse.
QString pathFromFileURL(const QString& field) {
    const QUrl url = QUrl::fromEncoded(field.toUtf8(), QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    return percentDecoded(field);
}

} // namespace

KRKLocalizationRTFReader::KRKLocalizationRTFReader(const QString& path) {
    const QFileInfo info(path);
    Platform::Error refused;
    const auto contents = Platform::FileSystem::readRegularFile(path, kMaximumFileSize, &refused);
    if (!contents) {
        Platform::fail(&m_error, kDomain, 1,
                       refused.code == EFBIG ? tr("The translation file is too large to import.")
                                             : tr("The translation file could not be read."));
        return;
    }
    m_data = parse(*contents, info.completeBaseName(), &m_error);
}

std::optional<KRKLocalizationData> KRKLocalizationRTFReader::parse(const QByteArray& rtf,
                                                                   const QString& projectName,
                                                                   Platform::Error* error) {
    Platform::Error rtfError;
    const auto paragraphs = Platform::RtfReader::paragraphs(rtf, &rtfError);
    if (!paragraphs) {
        Platform::fail(error, kDomain, 2, rtfError.message);
        return std::nullopt;
    }
    KRKLocalizationData data;
    data.setProjectName(projectName);
    const QString marker = QString::fromLatin1(kUnitMarker) + QLatin1Char(' ');
    std::optional<KRKLocalizationDataInfo> unit;
    QStringList lines; // the shown text of the unit, one entry per paragraph
    auto finish = [&] {
        if (!unit)
            return;
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        unit->destinationText = lines.join(QLatin1Char('\n'));
        data.addDataInfoWithNoValidation(*unit);
        unit.reset();
        lines.clear();
    };
    for (const auto& paragraph : *paragraphs) {
        QString shown;
        bool inUnit = unit.has_value();
        for (const auto& run : paragraph) {
            if (!run.hidden) {
                if (inUnit)
                    shown += run.text;
                continue;
            }
            const QString hidden = run.text.trimmed();
            if (!hidden.startsWith(marker))
                continue;
            const QStringList fields =
                hidden.mid(marker.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (unit) {
                lines.append(shown);
                shown.clear();
            }
            finish();
            if (fields.size() < 2)
                continue; // a damaged marker names no unit; its text is not read
            KRKLocalizationDataInfo info;
            info.guid = fields[0];
            info.fileURL = pathFromFileURL(fields[1]);
            info.sourceText = fields.size() > 2 ? percentDecoded(fields[2]) : QString();
            if (info.guid.isEmpty() || info.fileURL.isEmpty())
                continue;
            unit = info;
            inUnit = true;
        }
        if (unit)
            lines.append(shown);
    }
    finish();
    if (data.items().isEmpty()) {
        Platform::fail(error, kDomain, 3, tr("The translation file holds no texts to import."));
        return std::nullopt;
    }
    return data;
}
