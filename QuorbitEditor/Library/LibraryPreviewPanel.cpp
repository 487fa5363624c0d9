/*
 * Shows one library file at a time in a small tool window, with its name and, for a movie, its
 * length. showFile is the way in: it stores the path, decodes the picture through pictureOf within
 * a fixed bound, and fills the two labels. The decode runs on the calling thread.
 */
#include "QuorbitEditor/Library/LibraryPreviewPanel.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "QuorbitEditor/Document/ProjectPreviewReader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
// The largest picture the panel shows; smaller ones keep their own size.
constexpr QSize kBound(720, 540);

bool isMovie(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("mp4") || suffix == QStringLiteral("mov");
}
} // namespace

LibraryPreviewPanel::LibraryPreviewPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("LibraryPreviewPanel"));
    setWindowTitle(tr("Preview"));
    m_picture = new QLabel;
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(240, 180);
    m_caption = new QLabel;
    m_caption->setObjectName(QStringLiteral("LibraryPreviewCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 1);
    layout->addWidget(m_caption);
}

// Returns a null image when nothing can be read, which showFile turns into the "No preview"
// caption. The kind is chosen by the file's suffix: stored project preview, movie frame, or
// picture read directly with a limit on the file's bytes.
QImage LibraryPreviewPanel::pictureOf(const QString& path, const QSize& bound) {
    QImage image;
    if (path.endsWith(QStringLiteral(".vistproj"), Qt::CaseInsensitive)) {
        image = QImage::fromData(
            ProjectPreviewReader::previewImageDataForFileAtURL(path).value_or(QByteArray()));
    } else if (isMovie(path)) {
        if (const auto frame = ImageAdditions::thumbnailForURL(path);
            frame && !frame->representations().isEmpty())
            image = frame->representations().first().image();
    } else if (QFile file; Platform::FileSystem::openRegularFile(
                   file, path, Platform::Limits::kMaxImageFileBytes)) {
        QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Scaling within the decoder avoids holding the full picture: 4000 by 3000 is decoded at
        // 720 by 540.
        if (full.isValid() && (full.width() > bound.width() || full.height() > bound.height()))
            reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio));
        image = reader.read();
    }
    // Still needed after the scaled decode, because the size was read before the picture's
    // rotation is applied. A 720 by 540 result turned upright is 540 by 720 and becomes 405 by 540
    // here. Previews and movie frames get their limit here too.
    if (!image.isNull() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void LibraryPreviewPanel::showFile(const QString& path) {
    m_path = path;
    if (path.isEmpty()) {
        m_picture->setPixmap(QPixmap());
        m_caption->setText(tr("No Selection"));
        return;
    }
    const QImage image = pictureOf(path, kBound);
    // A null image gives a null pixmap, which clears the picture of the file shown before.
    m_picture->setPixmap(QPixmap::fromImage(image));
    QString caption = QFileInfo(path).fileName();
    if (isMovie(path))
        caption += QStringLiteral(" \u2014 ") + VistrelHelpers::stringDurationForVideoURL(path);
    m_caption->setText(image.isNull() ? caption + QStringLiteral(" \u2014 ") + tr("No preview")
                                      : caption);
    adjustSize();
}

QString LibraryPreviewPanel::caption() const {
    return m_caption->text();
}

QSize LibraryPreviewPanel::pictureSize() const {
    return m_picture->pixmap().size();
}

void LibraryPreviewPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        hide();
        // Hiding alone need not give the keyboard back to the library's window, so it is activated
        // as well.
        if (parentWidget())
            parentWidget()->activateWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}
