/*
 * Saves a share by copying the captured file into the folder held in the profile's settings, and
 * builds the view where that folder is chosen. The plugin hands out a handler; the handler reads
 * the folder and the capture's title, looks for a free name, copies the file and reports to the
 * delegate. View and handler meet in the profile's settings under kFolderKey, so an edit in the
 * view is what the next share reads. A share ends with one report, either a failure or a success.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/FileSystem/FileSystemPlugin.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace {

// Looks the string up under the context "FileSystemPlugin"; when no translation is found, Qt gives
// the source text back.
QString text(const char* source) {
    return QCoreApplication::translate("FileSystemPlugin", source);
}

// "name.png", then "name (2).png", "name (3).png", … in `folder`.
QString candidate(const QString& folder, const QString& base, const QString& suffix, int n) {
    const QString name = n < 2 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
    // A file without a suffix gets no trailing dot: base "notes" stays "notes".
    return QDir(folder).filePath(suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix);
}

class FileSystemShareHandler : public KRVSharingShareHandler {
public:
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                      KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override {
        const QString folder =
            profile->settings.value(QString::fromLatin1(FileSystemPlugin::kFolderKey)).toString();
        const QFileInfo source(captureInfo->fileURL);
        // Only reports the failure; the caller has to return by itself afterwards, or a second
        // report would follow.
        auto fail = [&](const QString& reason) {
            delegate->shareFailed(
                profile, captureInfo,
                {text("The capture could not be saved"), reason, QString(), QString()});
        };
        // The pictures folder is made when missing, as the desktop's own tools do; a folder
        // the person chose that has gone is not made again.
        if (!folder.isEmpty() && !QFileInfo::exists(folder) &&
            QDir::cleanPath(folder) == Platform::Paths::pictures())
            Platform::Paths::ensureDirectory(folder);
        // isDir() also refuses a path that names a regular file.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            fail(text("The folder “%1” does not exist.").arg(folder));
            return;
        }
        if (!source.isFile()) {
            fail(text("There is no file to save."));
            return;
        }
        // The last suffix is split off here and put back by candidate(), so the number lands
        // before it: "a.tar.gz" gives "a.tar" and "gz", and the second copy is "a.tar (2).gz".
        const QString base =
            captureInfo->title.isEmpty() ? source.completeBaseName() : captureInfo->title;
        // A name's slash would reach another folder.
        QString safeBase = base;
        // QDir::filePath() returns an absolute name as it is, so a title such as "/tmp/x" would
        // otherwise ignore the folder altogether; here it becomes "-tmp-x".
        safeBase.replace(QLatin1Char('/'), QLatin1Char('-'));
        // An empty name becomes "Capture" and ".env" becomes "Capture.env", as a leading dot hides
        // a file on Unix.
        if (safeBase.isEmpty() || safeBase.startsWith(QLatin1Char('.')))
            safeBase.prepend(QStringLiteral("Capture"));
        delegate->shareUpdateProgress(0, profile, captureInfo, 0, source.size());
        for (int n = 1; n < 10000; ++n) {
            const QString target = candidate(folder, safeBase, source.suffix(), n);
            // exists() follows links and says false for one whose target is gone, so isSymLink()
            // is needed to count that name as taken too.
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                continue;
            Platform::Error error;
            if (Platform::FileSystem::copyFile(source.filePath(), target, &error)) {
                // Set before the success report, so the delegate finds the copy's address in the
                // capture when it is called.
                captureInfo->uploadURL = QUrl::fromLocalFile(target).toString();
                delegate->shareUpdateProgress(1, profile, captureInfo, source.size(),
                                              source.size());
                // Both values go in with one arg() call, so a "%2" inside the file name stays text
                // and is not replaced by the folder.
                delegate->shareCompletedSuccessfully(
                    profile, captureInfo,
                    text("“%1” was saved in %2.")
                        .arg(QFileInfo(target).fileName(), QDir::toNativeSeparators(folder)));
                return;
            }
            // Someone took the name meanwhile: the next one. Anything else ends the share.
            if (!QFileInfo::exists(target)) {
                fail(error.description());
                return;
            }
        }
        fail(text("Every name is taken in “%1”.").arg(folder));
    }
};

} // namespace

QString FileSystemPlugin::identifier() const {
    return QString::fromLatin1(kIdentifier);
}

QString FileSystemPlugin::pluginName() const {
    return text("File");
}

QString FileSystemPlugin::humanReadableDescription() const {
    return text("Saves a copy in a folder");
}

QStringList FileSystemPlugin::supportedUTITypes() const {
    return {QStringLiteral("public.data")};
}

QImage FileSystemPlugin::icon() const {
    // A folder: a tab and a body.
    QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(40, 90, 160));
    painter.setBrush(QColor(90, 150, 220));
    painter.drawRoundedRect(QRectF(2.5, 5.5, 9, 5), 1.5, 1.5);
    // Drawn after the tab, since it covers the tab's lower edge from 8.5 to 10.5.
    painter.drawRoundedRect(QRectF(2.5, 8.5, 21, 14), 2, 2);
    return image;
}

QVariantMap FileSystemPlugin::defaultSettings() const {
    // The same path that shareCapture() compares with, so an untouched profile gets its folder
    // made when it is missing.
    return {{QString::fromLatin1(kFolderKey), Platform::Paths::pictures()}};
}

std::shared_ptr<KRVSharingShareHandler> FileSystemPlugin::createShareHandler() {
    return std::make_shared<FileSystemShareHandler>();
}

QWidget* FileSystemPlugin::createSettingsView(const KRVSharingProfileRef& profile,
                                              QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text("Folder:"), view);
    auto* field =
        new QLineEdit(profile->settings.value(QString::fromLatin1(kFolderKey)).toString(), view);
    field->setObjectName(QStringLiteral("folder"));
    label->setBuddy(field);
    auto* choose = new QPushButton(text("Choose..."), view);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    layout->addWidget(choose);
    // Each change of the text goes straight into the profile, with no apply step; a half-typed
    // path is stored as well and is checked when a share runs.
    QObject::connect(field, &QLineEdit::textChanged, view, [profile](const QString& folder) {
        profile->settings.insert(QString::fromLatin1(kFolderKey), folder);
    });
    QObject::connect(choose, &QPushButton::clicked, view, [view, field] {
        const QString folder =
            QFileDialog::getExistingDirectory(view, text("Choose a Folder"), field->text());
        // A cancelled dialog gives an empty string and leaves the old folder. setText() fires
        // textChanged, which stores the choice.
        if (!folder.isEmpty())
            field->setText(folder);
    });
    return view;
}
