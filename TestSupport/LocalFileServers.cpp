/*
 * Starts real FTP and SSH servers as child processes for tests and prepares their keys and
 * certificates with command line tools. Each server constructor blocks until waitForPort() finds
 * the port in the child's output, or keeps that output as the error text. The destructors end the
 * child through end(). The key and certificate helpers go through runProgram() and treat any
 * result but 0 as failure.
 */
#include "TestSupport/LocalFileServers.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <unistd.h>

namespace TestSupport {
namespace {

// The distribution's interpreter, where its packages (pyftpdlib, OpenSSL) are.
QString python() {
    // Without that file, the bare name leaves the search to PATH.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

// Port 0 lets the system choose, and the PORT line tells waitForPort() which one it was. The flush
// matters: standard output is a pipe here, so the line would otherwise sit in Python's buffer
// while the server runs. An empty fourth argument selects plain FTP.
constexpr const char* kFtpServer = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, pem = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elradfmwMT')
handler = FTPHandler
if pem:
    from pyftpdlib.handlers import TLS_FTPHandler
    handler = TLS_FTPHandler
    handler.certfile = pem
    handler.tls_control_required = True
    handler.tls_data_required = True
handler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 0), handler)
print('PORT', server.address[1], flush=True)
server.serve_forever()
)";

// Waits for `pattern` in what the process writes; its first group is the port.
int waitForPort(QProcess& process, const QRegularExpression& pattern, QString* error) {
    // Gathers output across reads, so a marker split between two of them still matches.
    QByteArray seen;
    int port = 0;
    waitUntil(
        [&] {
            seen += process.readAll();
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(seen));
            if (match.hasMatch())
                port = match.captured(1).toInt();
            // A child that has exited ends the wait at once, so a missing Python module does not
            // cost the full 30 seconds.
            return port > 0 || process.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
    if (port == 0)
        *error = QString::fromUtf8(seen + process.readAll());
    // 0 means no port was found, which makes started() false.
    return port;
}

// Asks the process to terminate and kills it if it is still running after 10 seconds. A null or
// already finished process is left alone.
void end(std::unique_ptr<QProcess>& process) {
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

} // namespace

LocalFtpServer::LocalFtpServer(const QString& root, const QString& user, const QString& password,
                               const QString& certificateAndKey)
    : m_process(std::make_unique<QProcess>()) {
    // With both channels merged, a Python traceback also reaches waitForPort() and from there
    // error().
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(python(), {QStringLiteral("-c"), QString::fromLatin1(kFtpServer), root, user,
                                password, certificateAndKey});
    m_port = waitForPort(*m_process, QRegularExpression(QStringLiteral("PORT (\\d+)")), &m_error);
}

LocalFtpServer::~LocalFtpServer() {
    end(m_process);
}

LocalSshServer::LocalSshServer(const QString& folder, const QString& hostKey,
                               const QString& clientPublicKey, int port)
    : m_process(std::make_unique<QProcess>()) {
    // The probe binds port 0 to learn a free port, and its destructor at the closing brace
    // releases that port before sshd starts.
    if (port == 0) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    // sshd started by root separates privileges into this folder, which the system's service
    // would have made.
    if (::geteuid() == 0 && !QFileInfo::exists(QStringLiteral("/run/sshd")))
        QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString config = QDir(folder).filePath(QStringLiteral("sshd_config"));
    // The port fills %1 first; the three paths then go in together, so a path containing something
    // like "%3" is not expanded again. The client's public key file serves directly as the list of
    // authorised keys, and StrictModes is off because sshd would otherwise refuse keys over the
    // ownership or modes of the folders above them.
    writeFile(
        config,
        QStringLiteral("ListenAddress 127.0.0.1:%1\nHostKey %2\nPidFile %3\nAuthorizedKeysFile %4\n"
                       "StrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                       "PermitRootLogin prohibit-password\nSubsystem sftp internal-sftp\n"
                       "LogLevel VERBOSE\n")
            .arg(port)
            .arg(hostKey, QDir(folder).filePath(QStringLiteral("sshd.pid")), clientPublicKey)
            .toUtf8());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps sshd in the foreground, so the QProcess holds the server itself and can end it. -e
    // sends the log to standard error, where the line with the port is looked for. sshd insists on
    // being started by an absolute path.
    m_process->start(QStringLiteral("/usr/sbin/sshd"),
                     {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
    m_port = waitForPort(
        *m_process,
        QRegularExpression(QStringLiteral("Server listening on 127\\.0\\.0\\.1 port (\\d+)")),
        &m_error);
}

LocalSshServer::~LocalSshServer() {
    end(m_process);
}

// Standard output and standard error arrive mixed in `output`, which stays untouched when the
// program cannot start. A program that crashed also gives -1.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.waitForFinished(120000);
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// openssl writes the key beside the PEM file as "<pemPath>.key", unencrypted because of -nodes, so
// a server can load it without asking for a password. The certificate and the key are then joined,
// and all three files remain.
bool makeLocalCertificate(const QString& pemPath, const QString& certificatePath) {
    const QString key = pemPath + QStringLiteral(".key");
    if (runProgram(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    key, QStringLiteral("-out"), certificatePath, QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")}) != 0)
        return false;
    writeFile(pemPath, readFile(certificatePath) + readFile(key));
    return true;
}

bool makeSshKey(const QString& path, const QString& type) {
    QStringList arguments{QStringLiteral("-q"),
                          QStringLiteral("-t"),
                          type,
                          QStringLiteral("-N"),
                          QString(),
                          QStringLiteral("-f"),
                          path};
    // The PEM form, which every libssh2 reads.
    if (type == QLatin1String("rsa"))
        arguments << QStringLiteral("-m") << QStringLiteral("PEM") << QStringLiteral("-b")
                  << QStringLiteral("2048");
    // ssh-keygen asks before overwriting an existing key, and nobody is there to answer.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    return runProgram(QStringLiteral("ssh-keygen"), arguments) == 0;
}

// ssh-keygen prints the key's size, fingerprint, comment and type on one line; only the
// fingerprint is cut out. The result is empty when the program fails or nothing matches.
QString sshFingerprint(const QString& publicKeyPath) {
    QByteArray output;
    if (runProgram(QStringLiteral("ssh-keygen"),
                   {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                    QStringLiteral("-f"), publicKeyPath},
                   &output) != 0)
        return {};
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(SHA256:\\S+)")).match(QString::fromUtf8(output));
    return match.captured(1);
}

} // namespace TestSupport
