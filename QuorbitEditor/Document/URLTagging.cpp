#include "QuorbitEditor/Document/URLTagging.h"

#include "Platform/Core/ExtendedAttributes.h"

QStringList URLTagging::cleanTags(const QStringList& tags) {
    QStringList result;
    for (const QString& tag : tags)
        for (const QString& part : tag.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = part.trimmed();
            if (!name.isEmpty() && !result.contains(name))
                result.append(name);
        }
    return result;
}

QStringList URLTagging::tags(const QString& path) {
    const auto text =
        Platform::ExtendedAttributes::string(path, QString::fromLatin1(kTagsAttribute));
    if (!text)
        return {};
    return cleanTags({*text});
}

bool URLTagging::setTags(const QString& path, const QStringList& tags) {
    const QStringList clean = cleanTags(tags);
    const QString name = QString::fromLatin1(kTagsAttribute);
    if (clean.isEmpty())
        return Platform::ExtendedAttributes::removeValue(path, name) ||
               !Platform::ExtendedAttributes::value(path, name);
    return Platform::ExtendedAttributes::setString(path, name, clean.join(QLatin1Char(',')))
        .has_value();
}

bool URLTagging::addTags(const QString& path, const QStringList& tags) {
    QStringList all = URLTagging::tags(path);
    all.append(tags);
    return setTags(path, all);
}

bool URLTagging::removeTags(const QString& path, const QStringList& tags) {
    QStringList all = URLTagging::tags(path);
    for (const QString& tag : cleanTags(tags))
        all.removeAll(tag);
    return setTags(path, all);
}
