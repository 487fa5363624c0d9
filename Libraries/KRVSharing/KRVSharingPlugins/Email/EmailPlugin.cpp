/*
 * Mails a capture by copying it into a cache folder and starting xdg-email with that copy as the
 * attachment. The share handler does the work on the calling thread and ends in either a failure
 * or a success report to the delegate; the copy is removed when xdg-email fails and kept when it
 * succeeds. The settings form stores an optional recipient in the profile, which the handler reads
 * at the next share.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/Email/EmailPlugin.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("EmailPlugin", source);
}

class EmailShareHandler : public KRVSharingShareHandler {
public:
    // Blocks until xdg-email has ended or a wait has run out: up to 10 seconds for its start and
    // 60 for its end.
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                      KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override {
        const auto fail = [&](const QString& reason) {
            delegate->shareFailed(profile, captureInfo,
                                  {text("The capture could not be mailed"), reason, {}, {}});
        };
        const QFileInfo source(captureInfo->fileURL);
        const QString folder = EmailPlugin::outgoingFolder();
        if (!source.isFile() || !QDir().mkpath(folder)) {
            fail(text("There is no file to attach."));
            return;
        }
        // Only the owner may list or enter the folder, since the captures stay in it after the
        // share.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        // The title names both the attachment and the message's subject. Without one, the file
        // name up to its last dot is used: "a.tar.gz" gives "a.tar", and the suffix "gz" is added
        // again below.
        QString base =
            captureInfo->title.isEmpty() ? source.completeBaseName() : captureInfo->title;
        // A slash would make the name a path into another folder.
        base.replace(QLatin1Char('/'), QLatin1Char('-'));
        // Keeps the copy from being nameless or hidden: the title ".notes" becomes
        // "Capture.notes".
        if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
            base.prepend(QStringLiteral("Capture"));
        QString copy;
        // Looks for a name not yet in the folder, as copies of earlier shares may still be there:
        // "Shot.png", then "Shot (2).png", up to number 9999. A copy that fails also moves on to
        // the next number, and `copy` stays empty when none worked.
        for (int n = 1; n < 10000 && copy.isEmpty(); ++n) {
            const QString name =
                (n < 2 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n)) +
                (source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix());
            const QString candidate = QDir(folder).filePath(name);
            if (!QFileInfo::exists(candidate) &&
                Platform::FileSystem::copyFile(source.filePath(), candidate))
                copy = candidate;
        }
        if (copy.isEmpty()) {
            fail(text("The attachment could not be prepared."));
            return;
        }
        // The copy counts as half of the work; no bytes are reported as sent yet.
        delegate->shareUpdateProgress(0.5f, profile, captureInfo, 0, source.size());
        // Arguments, never a command line: names and addresses reach xdg-email as they are.
        QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), base,
                              QStringLiteral("--attach"), copy};
        const QString recipient =
            profile->settings.value(QString::fromLatin1(EmailPlugin::kRecipientKey))
                .toString()
                .trimmed();
        // An address with a leading dash would be read by xdg-email as an option, so it is left
        // out and the message opens without a recipient.
        if (!recipient.isEmpty() && !recipient.startsWith(QLatin1Char('-')))
            arguments << recipient;
        QProcess mail;
        mail.start(QStringLiteral("xdg-email"), arguments);
        if (!mail.waitForStarted(10000)) {
            // No message refers to the copy when the program did not start, so it would only be
            // left behind.
            QFile::remove(copy);
            fail(text("xdg-email could not be started; it comes with the xdg-utils package."));
            return;
        }
        mail.waitForFinished(60000);
        if (mail.exitStatus() != QProcess::NormalExit || mail.exitCode() != 0) {
            QFile::remove(copy);
            // A crashed program has no meaningful exit code; -1 stands for it and falls to the
            // general text in exitMeaning().
            fail(EmailPlugin::exitMeaning(
                mail.exitStatus() == QProcess::NormalExit ? mail.exitCode() : -1));
            return;
        }
        // Nothing was uploaded, so an address left from another share of this capture must not
        // pass for the result.
        captureInfo->uploadURL.clear();
        delegate->shareUpdateProgress(1, profile, captureInfo, source.size(), source.size());
        delegate->shareCompletedSuccessfully(
            profile, captureInfo,
            text("“%1” is attached to a new message.").arg(QFileInfo(copy).fileName()));
    }
};

} // namespace

QString EmailPlugin::identifier() const {
    return QString::fromLatin1(kIdentifier);
}

QString EmailPlugin::pluginName() const {
    return text("Email");
}

QString EmailPlugin::humanReadableDescription() const {
    return text("Attaches the capture to a new message");
}

// The general type for file data, so the output is not limited to images.
QStringList EmailPlugin::supportedUTITypes() const {
    return {QStringLiteral("public.data")};
}

QImage EmailPlugin::icon() const {
    // An envelope.
    QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 80), 1.2));
    painter.setBrush(QColor(245, 245, 240));
    painter.drawRect(QRectF(3.5, 6.5, 19, 13));
    painter.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(13, 14), QPointF(22.5, 6.5)}));
    return image;
}

std::shared_ptr<KRVSharingShareHandler> EmailPlugin::createShareHandler() {
    return std::make_shared<EmailShareHandler>();
}

QWidget* EmailPlugin::createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* form = new QFormLayout(view);
    form->setContentsMargins(0, 0, 0, 0);
    auto* recipient =
        new QLineEdit(profile->settings.value(QString::fromLatin1(kRecipientKey)).toString(), view);
    recipient->setObjectName(QStringLiteral("recipient"));
    recipient->setPlaceholderText(text("Chosen in the message"));
    form->addRow(text("To:"), recipient);
    // Each edit goes straight into the profile; there is no apply step. The view is the
    // connection's context, so the connection ends with it.
    QObject::connect(recipient, &QLineEdit::textChanged, view, [profile](const QString& value) {
        profile->settings.insert(QString::fromLatin1(kRecipientKey), value);
    });
    return view;
}

// The generic cache folder is shared by the user's programs, so the bundle's identifier, or a
// fixed one when it has none, keeps this folder apart.
QString EmailPlugin::outgoingFolder() {
    const QString id = Platform::Bundle::main().identifier().isEmpty()
                           ? QStringLiteral("com.Korvane.Vistrel2019")
                           : Platform::Bundle::main().identifier();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(id + QStringLiteral("/Outgoing"));
}

// Expects a failed status: 0 is not treated apart and would get the general text, as does the -1
// of a crash.
QString EmailPlugin::exitMeaning(int status) {
    switch (status) {
    case 1:
        return text("The mail program was asked in a way it does not understand.");
    case 2:
        return text("The attachment is missing.");
    case 3:
        return text("No mail program is set up on this computer.");
    case 4:
        return text("The mail program could not open a new message.");
    case 5:
        return text("The mail program may not read the attachment.");
    default:
        return text("The mail program ended unexpectedly.");
    }
}
