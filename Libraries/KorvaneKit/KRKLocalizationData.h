#pragma once

#include "Libraries/KorvaneKit/KRKLocalizationDataInfo.h"
#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QList>

#include <optional>

// A set of texts sent out for translation and read back under one project name (the name the
// translator sees): the items in the order they were added, written as an XML property list (an
// array of dictionaries with the keys "fileURL", "guid", "sourceText" and, when present,
// "destinationText", "sourceLanguage" and "targetLanguage").
class KRKLocalizationData {
public:
    // The validating add: refuses an entry without a file, without an identifier, without
    // text, or one that names a file and identifier already in the set.
    bool addDataWithFileURL(const QString& fileURL, const QString& guid, const QString& sourceText,
                            const std::optional<QString>& sourceLanguage);
    void addDataInfoWithNoValidation(const KRKLocalizationDataInfo& info);

    const QList<KRKLocalizationDataInfo>& items() const { return m_entries; }
    QList<KRKLocalizationDataInfo>& items() { return m_entries; }

    const QString& projectName() const { return m_projectName; }
    void setProjectName(const QString& name) { m_projectName = name; }

    QByteArray serialized(Platform::Error* error = nullptr) const;
    // A damaged or foreign file is an error; entries without identifier or file are skipped.
    static std::optional<KRKLocalizationData> fromSerialized(const QByteArray& data,
                                                             Platform::Error* error = nullptr);

private:
    QString m_projectName;
    QList<KRKLocalizationDataInfo> m_entries;
};
