#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QString>
#include <QVariantMap>

#include <atomic>

// One upload of a file to an FTP, FTP-over-TLS or SFTP server with libcurl, on the calling
// thread. The settings are an FTP output's (the keys below); the password comes from the
// profile's secrets only.
class FTPUpload {
public:
    static constexpr const char* kProtocolKey = "protocol"; // "ftp", "ftps" or "sftp"
    static constexpr const char* kHostKey = "host";
    static constexpr const char* kPortKey = "port"; // 0: the protocol's own
    static constexpr const char* kUserKey = "user";
    static constexpr const char* kFolderKey = "folder";
    static constexpr const char* kWebAddressKey = "webAddress";
    static constexpr const char* kKeyFileKey = "keyFile";
    // A PEM file of the authorities that may sign the FTPS server's certificate, for servers
    // with a certificate of their own; empty trusts the system's authorities.
    static constexpr const char* kCertificateAuthorityKey = "certificateAuthority";
    // The SFTP host key the user accepted ("SHA256:…") and the server ("host:port") it is for.
    static constexpr const char* kAcceptedHostKeyKey = "acceptedHostKey";
    static constexpr const char* kAcceptedHostKeyServerKey = "acceptedHostKeyServer";
    // The unknown key the server offered last, for the settings view to show.
    static constexpr const char* kOfferedHostKeyKey = "offeredHostKey";
    static constexpr const char* kOfferedHostKeyServerKey = "offeredHostKeyServer";
    static constexpr const char* kPasswordKey = "password";

    struct Result {
        enum class Outcome { Done, Failed, Cancelled } outcome = Outcome::Failed;
        QString remoteName; // the name the file got on the server
        QString uploadURL;  // the web address of the file, when the output has one
        KRVSharingError error;
    };

    // Progress between 0 and 1 with bytes sent and the total; false stops the upload.
    using Progress = std::function<bool(float progress, qint64 sent, qint64 total)>;

    // `settings` may gain the offered host key (an unknown SFTP key). `remoteBase` is one
    // name (no "/", not "." or ".."), and the folder setting holds no ".." segment: either is
    // refused with the reason, before anything is sent.
    static Result upload(const QString& file, const QString& remoteBase, QVariantMap& settings,
                         const QVariantMap& secrets, const std::atomic_bool& cancelled,
                         const Progress& progress);

    // "host:port" as the accepted and offered keys name the server.
    static QString serverName(const QVariantMap& settings);
    // The OpenSSH form of a key's fingerprint: "SHA256:" and the unpadded base64 of its hash.
    static QString fingerprint(const QByteArray& keyBlob);
    // "name.png", "name (2).png", … : the first not among `taken`.
    static QString freeName(const QString& base, const QString& suffix, const QStringList& taken);
    static QString knownHostsPath();
};
