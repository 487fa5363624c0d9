/*
 * Offers FTP, FTP over TLS and SFTP as a share output and builds its settings form. The share
 * handler turns the capture's title into a remote name, runs FTPUpload::upload() on the calling
 * thread and passes its outcome to the delegate. The form writes edits straight into the profile's
 * settings and secrets. Both halves meet in those settings: an upload refused for an unknown SFTP
 * host key leaves the offered fingerprint there, the form shows it for acceptance, and the next
 * upload compares against the accepted one.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/FTP/FTPPlugin.h"

#include "Libraries/KRVSharing/KRVSharingPlugins/FTP/FTPUpload.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <curl/curl.h>

#include <atomic>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("FTPPlugin", source);
}

// The settings maps are keyed by QString while the key names are plain C strings. The form's
// widgets use the same names as object names, which is how showProtocol finds them.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Serves one share: m_cancelled is set but never cleared, so a cancelled handler would also stop
// the next upload it ran. createShareHandler() makes a new one at each call.
class FTPShareHandler : public KRVSharingShareHandler {
public:
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                      KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override {
        // Kept so that cancelShare() can tell whether a request is meant for this share.
        m_guid = captureInfo->guid;
        QString base = captureInfo->title.isEmpty()
                           ? QFileInfo(captureInfo->fileURL).completeBaseName()
                           : captureInfo->title;
        // Names stay one segment of the remote path, and plain for the server's commands.
        for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('"'),
                              QLatin1Char('\r'), QLatin1Char('\n')})
            base.replace(c, QLatin1Char('-'));
        // Also turns a title of "." or ".." into an ordinary name, which upload() would refuse:
        // ".." becomes "Capture..".
        if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
            base.prepend(QStringLiteral("Capture"));
        const qint64 size = QFileInfo(captureInfo->fileURL).size();
        delegate->shareUpdateProgress(0, profile, captureInfo, 0, size);
        // Returns only when the transfer has ended. The settings are passed to be changed:
        // upload() stores the host key an unknown SFTP server offered there, for the settings view
        // to show.
        const FTPUpload::Result result = FTPUpload::upload(
            captureInfo->fileURL, base, profile->settings, profile->secrets, m_cancelled,
            [&](float progress, qint64 sent, qint64 total) {
                // The delegate's answer goes back to the transfer: false stops it, and the outcome
                // is then Cancelled, as with cancelShare().
                return delegate->shareUpdateProgress(progress, profile, captureInfo, sent, total);
            });
        switch (result.outcome) {
        case FTPUpload::Result::Outcome::Done:
            // Empty unless the output has a usable web address, since an FTP path alone gives no
            // page to open.
            captureInfo->uploadURL = result.uploadURL;
            delegate->shareCompletedSuccessfully(
                profile, captureInfo,
                text("“%1” was uploaded to %2.")
                    .arg(result.remoteName,
                         profile->settings.value(key(FTPUpload::kHostKey)).toString()));
            break;
        case FTPUpload::Result::Outcome::Cancelled:
            delegate->shareCancelled(profile, captureInfo);
            break;
        case FTPUpload::Result::Outcome::Failed:
            delegate->shareFailed(profile, captureInfo, result.error);
            break;
        }
    }
    bool canCancelShare() const override { return true; }
    // Only raises the flag and returns at once; libcurl's progress callback sees it and stops the
    // transfer. An empty guid means whichever share is running.
    void cancelShare(const QString& captureGuid) override {
        if (captureGuid.isEmpty() || captureGuid == m_guid)
            m_cancelled = true;
    }

private:
    QString m_guid;
    // Atomic because the upload reads it on its own thread while a cancel may set it from another.
    std::atomic_bool m_cancelled{false};
};

} // namespace

// libcurl's global setup has to come before its other calls. Done here, it is not left to the
// first curl_easy_init(), which would otherwise do it in the middle of a share.
FTPPlugin::FTPPlugin() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

QString FTPPlugin::identifier() const {
    return key(kIdentifier);
}

QString FTPPlugin::pluginName() const {
    return text("FTP");
}

QString FTPPlugin::humanReadableDescription() const {
    return text("Uploads to an FTP or SFTP server");
}

QStringList FTPPlugin::supportedUTITypes() const {
    return {QStringLiteral("public.data")};
}

QImage FTPPlugin::icon() const {
    // A server with an arrow going up.
    QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(60, 70, 80));
    painter.setBrush(QColor(180, 190, 200));
    painter.drawRoundedRect(QRectF(3.5, 13.5, 19, 9), 1.5, 1.5);
    painter.setBrush(QColor(60, 150, 90));
    painter.drawPolygon(
        QPolygonF({QPointF(13, 2), QPointF(19, 9), QPointF(15.5, 9), QPointF(15.5, 12),
                   QPointF(10.5, 12), QPointF(10.5, 9), QPointF(7, 9)}));
    return image;
}

// Port 0 means the protocol's standard one: FTPUpload::serverName() reads it as 22 for SFTP and 21
// otherwise, and upload() then leaves the port out of the address.
QVariantMap FTPPlugin::defaultSettings() const {
    return {{key(FTPUpload::kProtocolKey), QStringLiteral("ftp")}, {key(FTPUpload::kPortKey), 0}};
}

// Names the setting that lives in the profile's secrets rather than in its plain settings.
QStringList FTPPlugin::secretSettingKeys() const {
    return {key(FTPUpload::kPasswordKey)};
}

std::shared_ptr<KRVSharingShareHandler> FTPPlugin::createShareHandler() {
    return std::make_shared<FTPShareHandler>();
}

// Builds the form row by row, then lets showProtocol hide the rows that the chosen protocol has no
// use for. The widgets belong to `view`, which belongs to `parent`; the lambdas hold their own
// copies of the profile reference.
QWidget* FTPPlugin::createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* form = new QFormLayout(view);
    form->setContentsMargins(0, 0, 0, 0);
    // Adds a text row bound to one setting. The connection keeps the `name` pointer, not its text,
    // so it must point to a constant that outlives the view, as FTPUpload's keys do.
    const auto field = [&](const char* name, const QString& label,
                           const QString& placeholder = {}) {
        auto* edit = new QLineEdit(profile->settings.value(key(name)).toString(), view);
        edit->setObjectName(key(name));
        edit->setPlaceholderText(placeholder);
        form->addRow(label, edit);
        QObject::connect(
            edit, &QLineEdit::textChanged, view,
            [profile, name](const QString& value) { profile->settings.insert(key(name), value); });
        return edit;
    };
    auto* protocol = new QComboBox(view);
    protocol->setObjectName(key(FTPUpload::kProtocolKey));
    protocol->addItem(text("FTP"), QStringLiteral("ftp"));
    protocol->addItem(text("FTP over TLS"), QStringLiteral("ftps"));
    protocol->addItem(text("SFTP"), QStringLiteral("sftp"));
    // findData() gives -1 for a missing or unknown protocol; qMax turns that into 0, the FTP
    // entry.
    protocol->setCurrentIndex(
        qMax(0, protocol->findData(profile->settings.value(key(FTPUpload::kProtocolKey)))));
    form->addRow(text("Protocol:"), protocol);
    field(FTPUpload::kHostKey, text("Server:"), text("ftp.example.com"));
    auto* port = new QSpinBox(view);
    port->setObjectName(key(FTPUpload::kPortKey));
    port->setRange(0, 65535);
    // Shown in place of the lowest value, so port 0 reads as "Standard" and not as a number.
    port->setSpecialValueText(text("Standard"));
    port->setValue(profile->settings.value(key(FTPUpload::kPortKey)).toInt());
    form->addRow(text("Port:"), port);
    QObject::connect(port, &QSpinBox::valueChanged, view, [profile](int value) {
        profile->settings.insert(key(FTPUpload::kPortKey), value);
    });
    field(FTPUpload::kUserKey, text("User:"));
    // The password goes to the keyring with the profile; it is never shown again.
    auto* password = new QLineEdit(view);
    password->setObjectName(key(FTPUpload::kPasswordKey));
    password->setEchoMode(QLineEdit::Password);
    // The field stays empty even when a password is kept; the placeholder is the only sign of it.
    // Leaving the field alone keeps the stored password, as only an edit writes to the secrets.
    if (!profile->secrets.value(key(FTPUpload::kPasswordKey)).toString().isEmpty())
        password->setPlaceholderText(text("Kept in the keyring"));
    form->addRow(text("Password:"), password);
    QObject::connect(password, &QLineEdit::textChanged, view, [profile](const QString& value) {
        profile->secrets.insert(key(FTPUpload::kPasswordKey), value);
    });
    // The field and its button share one widget, so that the whole row can be shown or hidden at
    // once.
    auto* keyRow = new QWidget(view);
    auto* keyLayout = new QHBoxLayout(keyRow);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    auto* keyFile =
        new QLineEdit(profile->settings.value(key(FTPUpload::kKeyFileKey)).toString(), keyRow);
    keyFile->setObjectName(key(FTPUpload::kKeyFileKey));
    keyFile->setPlaceholderText(text("None: the password signs in"));
    auto* chooseKey = new QPushButton(text("Choose..."), keyRow);
    keyLayout->addWidget(keyFile, 1);
    keyLayout->addWidget(chooseKey);
    form->addRow(text("Key file:"), keyRow);
    QObject::connect(keyFile, &QLineEdit::textChanged, view, [profile](const QString& value) {
        profile->settings.insert(key(FTPUpload::kKeyFileKey), value);
    });
    QObject::connect(chooseKey, &QPushButton::clicked, view, [view, keyFile] {
        const QString file =
            QFileDialog::getOpenFileName(view, text("Choose a Key File"), keyFile->text());
        // Empty when the dialog was cancelled; the old path then stays. Setting the text fires
        // textChanged, which stores the new path.
        if (!file.isEmpty())
            keyFile->setText(file);
    });
    field(FTPUpload::kFolderKey, text("Folder:"), text("The login folder"));
    field(FTPUpload::kWebAddressKey, text("Web address:"), text("https://example.com/captures"));
    field(FTPUpload::kCertificateAuthorityKey, text("Certificate authority:"),
          text("The system's"));

    // An SFTP server's unknown key is accepted here, by the fingerprint it offered last.
    auto* hostKey = new QLabel(view);
    hostKey->setObjectName(QStringLiteral("hostKeyLabel"));
    hostKey->setWordWrap(true);
    // Lets the user copy the fingerprint to compare it with the one the server's owner gives.
    hostKey->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* accept = new QPushButton(text("Accept Host Key"), view);
    accept->setObjectName(QStringLiteral("acceptHostKey"));
    form->addRow(text("Host key:"), hostKey);
    form->addRow(QString(), accept);
    // Picks between the offer with its button and a line telling what the key is checked against.
    // It reads the profile afresh at each call, so it can be run again after a change.
    const auto showHostKey = [profile, hostKey, accept] {
        const QString server = FTPUpload::serverName(profile->settings);
        const QString offered =
            profile->settings.value(key(FTPUpload::kOfferedHostKeyKey)).toString();
        // Offered and accepted keys are stored with the "host:port" they belong to. A key of
        // "a.example:22" says nothing about "b.example:22", so both are compared with the server
        // set now.
        const bool offeredHere =
            profile->settings.value(key(FTPUpload::kOfferedHostKeyServerKey)).toString() == server;
        const bool accepted =
            profile->settings.value(key(FTPUpload::kAcceptedHostKeyServerKey)).toString() ==
                server &&
            !profile->settings.value(key(FTPUpload::kAcceptedHostKeyKey)).toString().isEmpty();
        // An offer is shown until it is accepted. Once both fingerprints are equal, the branch
        // below shows the accepted one and the button goes.
        if (offeredHere && !offered.isEmpty() &&
            profile->settings.value(key(FTPUpload::kAcceptedHostKeyKey)).toString() != offered) {
            hostKey->setText(
                text("%1 offered the key %2. Accept it only if it is the server's own.")
                    .arg(server, offered));
            accept->setVisible(true);
        } else {
            hostKey->setText(
                accepted ? text("Accepted: %1")
                               .arg(profile->settings.value(key(FTPUpload::kAcceptedHostKeyKey))
                                        .toString())
                         : text("Checked against %1.").arg(FTPUpload::knownHostsPath()));
            accept->setVisible(false);
        }
    };
    showHostKey();
    QObject::connect(accept, &QPushButton::clicked, view, [profile, showHostKey] {
        profile->settings.insert(key(FTPUpload::kAcceptedHostKeyKey),
                                 profile->settings.value(key(FTPUpload::kOfferedHostKeyKey)));
        // The server is copied from the offer and not worked out from the form: the host may have
        // been edited since, and the key must stay tied to the server that offered it.
        profile->settings.insert(key(FTPUpload::kAcceptedHostKeyServerKey),
                                 profile->settings.value(key(FTPUpload::kOfferedHostKeyServerKey)));
        showHostKey();
    });
    const auto showProtocol = [form, keyRow, protocol, profile, showHostKey, view] {
        const QString chosen = protocol->currentData().toString();
        // Stored before showHostKey() runs, because serverName() reads the protocol for the
        // standard port: with port 0 the same host is ":21" for FTP and ":22" for SFTP.
        profile->settings.insert(key(FTPUpload::kProtocolKey), chosen);
        const bool sftp = chosen == QLatin1String("sftp");
        form->setRowVisible(keyRow, sftp);
        // The row is found by the object name that `field` gave its editor; setRowVisible() hides
        // the label along with it.
        form->setRowVisible(view->findChild<QLineEdit*>(key(FTPUpload::kCertificateAuthorityKey)),
                            chosen == QLatin1String("ftps"));
        form->setRowVisible(view->findChild<QLabel*>(QStringLiteral("hostKeyLabel")), sftp);
        // The button is not shown merely because SFTP was chosen: showHostKey() decides it by
        // whether an offer is open.
        if (!sftp)
            view->findChild<QPushButton*>(QStringLiteral("acceptHostKey"))->setVisible(false);
        else
            showHostKey();
    };
    // Runs once by hand, after the rows it looks up exist, since the signal fires only when the
    // choice changes. It also stores the protocol when the profile had none.
    showProtocol();
    QObject::connect(protocol, &QComboBox::currentIndexChanged, view, showProtocol);
    return view;
}
