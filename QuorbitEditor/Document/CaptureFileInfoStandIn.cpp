#include "QuorbitEditor/Document/CaptureFileInfoStandIn.h"

#include "Platform/Core/ExtendedAttributes.h"

QStringList CaptureFileInfoStandIn::tags(const QString& path) {
    const auto text =
        Platform::ExtendedAttributes::string(path, QString::fromLatin1(kTagsAttribute));
    if (!text)
        return {};
    QStringList result;
    for (const QString& tag : text->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!result.contains(tag.trimmed()) && !tag.trimmed().isEmpty())
            result.append(tag.trimmed());
    return result;
}

void CaptureFileInfoStandIn::addTags(const QString& path, const QStringList& tags) {
    if (tags.isEmpty() || path.isEmpty())
        return;
    QStringList all = CaptureFileInfoStandIn::tags(path);
    for (const QString& tag : tags) {
        // A comma would split the tag when it is read back.
        const QString clean = QString(tag).replace(QLatin1Char(','), QLatin1Char(' ')).trimmed();
        if (!clean.isEmpty() && !all.contains(clean))
            all.append(clean);
    }
    Platform::ExtendedAttributes::setString(path, QString::fromLatin1(kTagsAttribute),
                                            all.join(QLatin1Char(',')));
}
