#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads only the preview image a project file keeps, for the library's item previews,
// without building the document. Objects of kinds this build lacks read as inert
// placeholders, so a project from a newer version still shows its preview.
class ProjectPreviewReader {
public:
    // The PNG data of the project's "previewImageData"; none for a missing or damaged file,
    // data that is not a project, or a project without a preview.
    static std::optional<QByteArray> previewImageDataForFileAtURL(const QString& path);
};
