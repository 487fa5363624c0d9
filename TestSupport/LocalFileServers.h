#pragma once

#include <QString>

#include <memory>

class QProcess;

namespace TestSupport {

// File servers a test starts on 127.0.0.1 in a folder of its own, ended with the object.
// started() is false (with the reason in error()) when the machine lacks the server.

// An FTP server (pyftpdlib) with one user whose home is `root`; with a PEM file holding a
// certificate and its key it speaks FTP over TLS only.
class LocalFtpServer {
public:
    LocalFtpServer(const QString& root, const QString& user, const QString& password,
                   const QString& certificateAndKey = {});
    ~LocalFtpServer();
    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString error() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

// A private sshd: its own configuration, host key and authorised key (the public half of
// `clientKey`), SFTP only, for the user running the test.
class LocalSshServer {
public:
    // `port` 0 picks a free one; a restart on the same port takes the earlier one.
    LocalSshServer(const QString& folder, const QString& hostKey, const QString& clientPublicKey,
                   int port = 0);
    ~LocalSshServer();
    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString error() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

// Runs a program to its end; its exit status, or -1 when it could not start.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
// A self-signed certificate for 127.0.0.1 and its key, in one PEM file.
bool makeLocalCertificate(const QString& pemPath, const QString& certificatePath);
// An SSH key pair ("<path>" and "<path>.pub") with no passphrase.
bool makeSshKey(const QString& path, const QString& type);
// The OpenSSH fingerprint ("SHA256:…") of a public key file.
QString sshFingerprint(const QString& publicKeyPath);

} // namespace TestSupport
