#pragma once

#include "Libraries/KorvaneKit/KRKLocalizationData.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

// One extract of texts for translation: what goes in, where it is written and what came of it.
struct ExtractParams {
    // The project files in selection order; after writing, only those that gave a text.
    QStringList srcURLArray;
    QString format;
    // The XLIFF file; given the extension "xliff" when it has none.
    QString destURL;
    KRKLocalizationData translationData;
    // The projects that could not be opened.
    QStringList errorArray;

    // The destination's name without its extension: the translator's project and the tag.
    QString projectName() const { return QFileInfo(destURL).completeBaseName(); }

    static ExtractParams extractParamsWithSourceURLs(const QStringList& sources,
                                                     const QString& format,
                                                     const QString& destination) {
        ExtractParams params;
        params.srcURLArray = sources;
        params.format = format;
        params.destURL = destination;
        return params;
    }
};
