/*
 * Uploads one file over FTP, FTP over TLS or SFTP with libcurl, under a name the server's folder
 * listing does not show as taken. upload() checks the settings, then uses one curl handle for up
 * to three transfers in turn: it lists the folder, sends the file and, when sending failed or was
 * stopped, asks for the partial file's removal. A Transfer struct carries state between upload()
 * and the libcurl callbacks. For SFTP, checkHostKey() leaves a verdict in it that upload() reads
 * after the listing and after the sending, before it looks at libcurl's own code.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/FTP/FTPUpload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

// Shares the "FTPPlugin" translation context with the settings form, so one set of translations
// serves both.
QString text(const char* source) {
    return QCoreApplication::translate("FTPPlugin", source);
}

// None means no key was checked: a plain FTP or TLS transfer, or a connection that failed earlier.
// Only Unknown and Changed end the share in hostKeyFailure.
enum class HostKeyVerdict { None, Known, Accepted, Unknown, Changed };

// The state handed to the libcurl callbacks as their user pointer. It lives on upload()'s stack
// and borrows what it points to, so it serves only the transfers made inside that call.
struct Transfer {
    // Null while the folder is listed; transferProgress takes that as the sign to report nothing
    // yet.
    QFile* file = nullptr;
    QByteArray listing;
    const std::atomic_bool* cancelled = nullptr;
    const FTPUpload::Progress* progress = nullptr;
    // Starts below the possible values, so that 0 is reported too.
    int lastPermille = -1;
    // The SFTP host key check.
    QString server;
    // Stays empty when the user accepted no key for this very server.
    QString acceptedKey;
    QString offeredKey;
    HostKeyVerdict verdict = HostKeyVerdict::None;
};

// The listing may come in several pieces, so each is appended. Returning any other count than the
// one received would make libcurl fail the transfer.
size_t collectListing(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->listing.append(data, qsizetype(size * count));
    return size * count;
}

// 0 tells libcurl that the file has ended. A read error is -1, which as a size_t would be a huge
// count, so it becomes an abort instead.
size_t readFile(char* buffer, size_t size, size_t count, void* user) {
    const qint64 read = static_cast<Transfer*>(user)->file->read(buffer, qint64(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

// A return other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. The cancel flag comes
// first, so that it also works while connecting and listing.
int transferProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal,
                     curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->cancelled->load())
        return 1;
    if (!transfer->file || !transfer->progress || !*transfer->progress || uploadTotal <= 0)
        return 0;
    // Reports only when the thousandth changes, though libcurl calls far more often: 1,500,000 of
    // 4,000,000 bytes give 375, passed on as 0.375. The product is taken in 64 bits.
    const int permille = int(uploaded * 1000 / uploadTotal);
    if (permille == transfer->lastPermille)
        return 0;
    transfer->lastPermille = permille;
    return (*transfer->progress)(float(permille) / 1000.0f, qint64(uploaded), qint64(uploadTotal))
               ? 0
               : 1;
}

// A key in known_hosts passes; a changed one never does; an unknown one only when it is the
// one the user accepted for this server, and then it joins known_hosts as ssh would add it.
int checkHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match,
                 void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    switch (match) {
    case CURLKHMATCH_OK:
        transfer->verdict = HostKeyVerdict::Known;
        return CURLKHSTAT_FINE;
    // The accepted key is not looked at here: having accepted a fingerprint does not override a
    // different key in known_hosts.
    case CURLKHMATCH_MISMATCH:
        transfer->verdict = HostKeyVerdict::Changed;
        return CURLKHSTAT_REJECT;
    case CURLKHMATCH_MISSING:
    default:
        break;
    }
    // libcurl gives the key as raw bytes with a length, or as base64 text with length 0. Both are
    // brought to the same bytes, since the fingerprint is made from them.
    const QByteArray blob = found && found->key
                                ? (found->len > 0 ? QByteArray(found->key, qsizetype(found->len))
                                                  : QByteArray::fromBase64(QByteArray(found->key)))
                                : QByteArray();
    // Kept even when the key is refused, so that hostKeyFailure can show and store it.
    transfer->offeredKey = FTPUpload::fingerprint(blob);
    // Without the checks for empty, a key that could not be read would have an empty fingerprint
    // and match an accepted key that was never set.
    if (!blob.isEmpty() && !transfer->acceptedKey.isEmpty() &&
        transfer->acceptedKey == transfer->offeredKey) {
        transfer->verdict = HostKeyVerdict::Accepted;
        return CURLKHSTAT_FINE_ADD_TO_FILE;
    }
    transfer->verdict = HostKeyVerdict::Unknown;
    return CURLKHSTAT_REJECT;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Turns a libcurl code into a sentence for the user. `details` is the handle's error buffer; codes
// without a text of their own show it, or libcurl's general wording when it is empty.
QString curlFailure(CURLcode code, const char* details, const QString& host) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return text("The server “%1” could not be found.").arg(host);
    case CURLE_COULDNT_CONNECT:
        return text("The server “%1” could not be reached or refused the connection.").arg(host);
    case CURLE_LOGIN_DENIED:
        return text("The server refused the user name or password.");
    case CURLE_OPERATION_TIMEDOUT:
        return text("The server “%1” stopped answering.").arg(host);
    case CURLE_USE_SSL_FAILED:
        return text("The server “%1” does not offer a secure connection.").arg(host);
    case CURLE_PEER_FAILED_VERIFICATION:
        return text("The certificate of “%1” could not be verified: %2")
            .arg(host, QString::fromUtf8(details));
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return text("The server did not accept the file: %1").arg(QString::fromUtf8(details));
    case CURLE_REMOTE_DISK_FULL:
        return text("The server has no room for the file.");
    default:
        break;
    }
    const QString more = QString::fromUtf8(details).trimmed();
    return more.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : more;
}

// Percent-encodes each segment of a remote folder; '/' stays the separator.
QString encodedFolder(const QString& folder) {
    // "/My Shots//new/" becomes "My%20Shots/new". Leading, trailing and doubled slashes are lost,
    // so the caller has to look at the original folder to know whether it started at the root.
    QStringList segments;
    for (const QString& segment : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

bool isPlainHost(const QString& host) {
    if (host.isEmpty())
        return false;
    for (const QChar c : host)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') ||
            c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

// Identifies the server a host key belongs to: "example.com" over SFTP with port 0 gives
// "example.com:22". The settings form and upload() both compare these strings, so a change of the
// format would orphan the accepted keys already stored.
QString FTPUpload::serverName(const QVariantMap& settings) {
    const int port = settings.value(QString::fromLatin1(kPortKey)).toInt();
    const bool sftp =
        settings.value(QString::fromLatin1(kProtocolKey)).toString() == QLatin1String("sftp");
    return QStringLiteral("%1:%2")
        .arg(settings.value(QString::fromLatin1(kHostKey)).toString().trimmed())
        .arg(port > 0 ? port : (sftp ? 22 : 21));
}

// Has the form ssh prints, so the user can compare the two: the 32 hash bytes become 43 base64
// characters without the padding. An empty key gives an empty string, not the hash of nothing.
QString FTPUpload::fingerprint(const QByteArray& keyBlob) {
    if (keyBlob.isEmpty())
        return {};
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(QCryptographicHash::hash(keyBlob, QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::OmitTrailingEquals));
}

// With "Shot.png" and "Shot (2).png" taken, the result is "Shot (3).png". The loop ends because
// `taken` is finite and each number gives another name.
QString FTPUpload::freeName(const QString& base, const QString& suffix, const QStringList& taken) {
    const QSet<QString> names(taken.begin(), taken.end());
    for (int n = 1;; ++n) {
        const QString name = (n < 2 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n)) +
                             (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        if (!names.contains(name))
            return name;
    }
}

// The user's own ssh file, so servers already known to ssh need no second acceptance.
QString FTPUpload::knownHostsPath() {
    return QDir::home().filePath(QStringLiteral(".ssh/known_hosts"));
}

// Blocks until the transfers have ended. `settings` is written only when an unknown host key was
// offered; `cancelled` and `progress` are used by reference and must last for the whole call.
FTPUpload::Result FTPUpload::upload(const QString& file, const QString& remoteBase,
                                    QVariantMap& settings, const QVariantMap& secrets,
                                    const std::atomic_bool& cancelled, const Progress& progress) {
    Result result;
    // Fills `result` and also returns a copy of it. hostKeyFailure relies on the first: it calls
    // this, then replaces the description in `result`.
    const auto fail = [&](const QString& reason) {
        result.outcome = Result::Outcome::Failed;
        result.error = {text("The capture could not be uploaded"), reason, {}, {}};
        return result;
    };
    const auto setting = [&](const char* key) {
        return settings.value(QString::fromLatin1(key)).toString().trimmed();
    };
    // An output without a stored protocol counts as plain FTP. This and the checks below need no
    // network, so a wrong setting is told before a connection is made.
    const QString protocol =
        setting(kProtocolKey).isEmpty() ? QStringLiteral("ftp") : setting(kProtocolKey);
    const bool sftp = protocol == QLatin1String("sftp");
    const bool tls = protocol == QLatin1String("ftps");
    const QString host = setting(kHostKey);
    if (!sftp && !tls && protocol != QLatin1String("ftp"))
        return fail(text("The output's protocol “%1” is not known.").arg(protocol));
    if (!isPlainHost(host))
        return fail(text("The output names no server."));
    // SFTP is an optional part of libcurl, so the list of protocols this build carries is
    // searched; it ends with a null pointer.
    if (sftp) {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        bool offered = false;
        for (const char* const* name = info->protocols; name && *name; ++name)
            offered = offered || qstrcmp(*name, "sftp") == 0;
        if (!offered)
            return fail(text("This computer's libcurl cannot reach SFTP servers."));
    }
    // The address carries names percent-encoded, and the transfer decodes them again: an
    // encoded "/" or a ".." would lead out of the output's folder.
    if (remoteBase.isEmpty() || remoteBase.contains(QLatin1Char('/')) ||
        remoteBase == QLatin1String(".") || remoteBase == QLatin1String(".."))
        return fail(text("“%1” is not one file name on the server.").arg(remoteBase));
    // Only a whole segment counts: "a/../b" is refused, while "a..b" is an ordinary name.
    if (setting(kFolderKey).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return fail(text("The output's folder “%1” leads out of itself with “..”.")
                        .arg(setting(kFolderKey)));
    // Opened before connecting, so that a missing file is found without reaching the server.
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return fail(text("There is no file to upload."));

    const int port = settings.value(QString::fromLatin1(kPortKey)).toInt();
    // "::1" becomes "[::1]"; otherwise its colons would be read as the start of a port.
    const QString hostPart =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    QString folder = setting(kFolderKey);
    // SFTP paths start at the root; FTP ones at the login folder, and "%2F" reaches the root.
    QString path = encodedFolder(folder);
    // For SFTP, "/srv/a" gives "srv/a" behind the host's slash, "pics" gives "~/pics" and an empty
    // folder gives "~". For FTP, "/srv" gives "%2Fsrv", and "pics" stays as it is.
    if (sftp)
        path = folder.startsWith(QLatin1Char('/'))
                   ? path
                   : (path.isEmpty() ? QStringLiteral("~") : QStringLiteral("~/") + path);
    else if (folder.startsWith(QLatin1Char('/')))
        path = QStringLiteral("%2F") + path;
    // The slash at the end marks a folder, which libcurl lists, and lets the file name be appended
    // later. TLS also uses the "ftp" scheme and is asked for by an option below. The five texts go
    // in with one arg() call: in a chain, the "%2" of a "%2F" in the path would be taken for a
    // placeholder.
    const QString directory =
        QStringLiteral("%1://%2%3/%4%5")
            .arg(sftp ? QStringLiteral("sftp") : QStringLiteral("ftp"), hostPart,
                 port > 0 ? QStringLiteral(":%1").arg(port) : QString(), path,
                 path.isEmpty() ? QString() : QStringLiteral("/"));

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(text("The upload could not be started."));
    CURL* handle = curl.get();
    char details[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.cancelled = &cancelled;
    transfer.progress = &progress;
    transfer.server = serverName(settings);
    // A key accepted for another host or port is left out, and the server then counts as unknown.
    if (setting(kAcceptedHostKeyServerKey) == transfer.server)
        transfer.acceptedKey = setting(kAcceptedHostKeyKey);
    const QByteArray user = setting(kUserKey).toUtf8();
    const QByteArray password =
        secrets.value(QString::fromLatin1(kPasswordKey)).toString().toUtf8();
    const QByteArray knownHosts = QFile::encodeName(knownHostsPath());
    const QByteArray keyFile = QFile::encodeName(setting(kKeyFileKey));
    // The public half is named only when it lies beside the private one, as "id.pub" beside "id".
    const QByteArray publicKeyFile =
        QFileInfo::exists(setting(kKeyFileKey) + QStringLiteral(".pub")) ? keyFile + ".pub"
                                                                         : QByteArray();
    const QByteArray authorities = QFile::encodeName(setting(kCertificateAuthorityKey));

    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, details);
    // Keeps libcurl from using signals for its timeouts, which act on the whole process and do not
    // suit a share on a worker thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, sftp ? "sftp" : "ftp");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops taking data for a minute is gone.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Ends with CURLE_OPERATION_TIMEDOUT, which curlFailure words as a server that stopped
    // answering.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    // Progress calls are off by default; without this, transferProgress would not run and a cancel
    // would go unseen.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, transferProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    if (!user.isEmpty())
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
    // With an SFTP key file, the password is the key's passphrase and is set as that below, not
    // offered to the server.
    if (!password.isEmpty() && !(sftp && !keyFile.isEmpty()))
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    // When making a folder fails, entering it is tried once more, as another client may have made
    // it in the meantime.
    curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    if (tls) {
        // Demands TLS for both the commands and the data: a server without it fails the transfer
        // rather than getting the password in the clear. The two options after this check the
        // certificate and that it names this host.
        curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!authorities.isEmpty())
            curl_easy_setopt(handle, CURLOPT_CAINFO, authorities.constData());
    }
    if (sftp) {
        // The folder must exist for libcurl to add an accepted key to known_hosts; ssh, too, keeps
        // it for the owner alone.
        QDir().mkpath(QFileInfo(knownHostsPath()).path());
        QFile::setPermissions(QFileInfo(knownHostsPath()).path(), QFileDevice::ReadOwner |
                                                                      QFileDevice::WriteOwner |
                                                                      QFileDevice::ExeOwner);
        curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS, knownHosts.constData());
        curl_easy_setopt(handle, CURLOPT_SSH_KEYFUNCTION, checkHostKey);
        curl_easy_setopt(handle, CURLOPT_SSH_KEYDATA, &transfer);
        if (!keyFile.isEmpty()) {
            // With a key file, only the key may sign in; there is no falling back to a password.
            curl_easy_setopt(handle, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
            curl_easy_setopt(handle, CURLOPT_SSH_PRIVATE_KEYFILE, keyFile.constData());
            curl_easy_setopt(handle, CURLOPT_SSH_PUBLIC_KEYFILE, publicKeyFile.constData());
            if (!password.isEmpty())
                curl_easy_setopt(handle, CURLOPT_KEYPASSWD, password.constData());
        } else {
            curl_easy_setopt(handle, CURLOPT_SSH_AUTH_TYPES,
                             long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        }
    }

    // Turns a refused host key into a failed result, or gives nothing when the key was not the
    // trouble. It is asked before the libcurl code is looked at, because that code would give only
    // a general connection error.
    const auto hostKeyFailure = [&]() -> std::optional<Result> {
        if (transfer.verdict == HostKeyVerdict::Changed) {
            fail(text("The host key of “%1” is not the one known for it, so nothing was sent: "
                      "someone may be "
                      "pretending to be the server. If its key was changed on purpose, remove the "
                      "old one "
                      "from %2.")
                     .arg(host, QDir::toNativeSeparators(knownHostsPath())));
            result.error.description = text("The server's identity has changed");
            return result;
        }
        if (transfer.verdict == HostKeyVerdict::Unknown) {
            // Stored with its server, so that the settings form can offer it for acceptance; this
            // upload still fails.
            settings.insert(QString::fromLatin1(kOfferedHostKeyKey), transfer.offeredKey);
            settings.insert(QString::fromLatin1(kOfferedHostKeyServerKey), transfer.server);
            fail(text("“%1” is not a known server. Its host key has the fingerprint %2. If that is "
                      "the "
                      "server's key, accept it in the output's settings and share again.")
                     .arg(host, transfer.offeredKey));
            result.error.description = text("The server is not known yet");
            return result;
        }
        return std::nullopt;
    };

    // The names in the folder, so that nothing on the server is replaced. A folder that is
    // not there yet holds none; it is made for the upload.
    curl_easy_setopt(handle, CURLOPT_URL, directory.toUtf8().constData());
    // Asks for bare names, one to a line, without sizes and dates that would have to be parsed.
    curl_easy_setopt(handle, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectListing);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    CURLcode code = curl_easy_perform(handle);
    // Asked again after the sending, as that may open a new connection with a key check of its
    // own.
    if (const auto refused = hostKeyFailure())
        return *refused;
    // Comes before the code is judged: a cancelled listing ends with an error too and would be
    // told as a failure.
    if (cancelled.load()) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    // These four codes count as an empty list. Others, such as a refused login or a timeout, end
    // the share before anything is sent.
    if (code != CURLE_OK && code != CURLE_REMOTE_FILE_NOT_FOUND &&
        code != CURLE_REMOTE_ACCESS_DENIED && code != CURLE_FTP_COULDNT_RETR_FILE &&
        code != CURLE_QUOTE_ERROR)
        return fail(curlFailure(code, details, host));
    QStringList taken;
    // Trimming takes off the "\r" of servers that end lines with "\r\n". Some answer with the
    // folder in front, so "pics/Shot.png" is cut to "Shot.png", the form freeName() compares.
    for (const QByteArray& line : transfer.listing.split('\n')) {
        const QByteArray name = line.trimmed();
        if (!name.isEmpty())
            taken << QFileInfo(QString::fromUtf8(name)).fileName();
    }

    const QFileInfo info(file);
    result.remoteName = freeName(remoteBase, info.suffix(), taken);
    const QString target =
        directory + QString::fromLatin1(QUrl::toPercentEncoding(result.remoteName));
    // Otherwise a message from the listing could be shown for a failed upload.
    details[0] = '\0';
    // From here on, readFile has its source and transferProgress begins to report.
    transfer.file = &source;
    // The same handle goes on, so libcurl can use the signed-in connection again. Its options last
    // between transfers, so those of the listing must be undone.
    curl_easy_setopt(handle, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(handle, CURLOPT_URL, target.toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
    // Gives libcurl the total, without which transferProgress has nothing to divide by and stays
    // silent.
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(info.size()));
    code = curl_easy_perform(handle);
    if (const auto refused = hostKeyFailure())
        return *refused;
    if (code == CURLE_OK) {
        result.outcome = Result::Outcome::Done;
        const QUrl web(setting(kWebAddressKey));
        // Without an http or https address the upload still succeeds, and uploadURL stays empty.
        if (web.isValid() &&
            (web.scheme() == QLatin1String("http") || web.scheme() == QLatin1String("https"))) {
            QString address = web.toString(QUrl::FullyEncoded);
            if (!address.endsWith(QLatin1Char('/')))
                address += QLatin1Char('/');
            result.uploadURL =
                address + QString::fromLatin1(QUrl::toPercentEncoding(result.remoteName, "()"));
        }
        return result;
    }
    // What reached the server of a stopped upload goes again, so that no half file is left
    // under the capture's name.
    // After the folder's CWD for FTP; SFTP takes the whole path, "/~/" for the home folder.
    QByteArray removal = "DELE " + result.remoteName.toUtf8();
    if (sftp) {
        const QString remoteFolder = QUrl::fromPercentEncoding(path.toUtf8());
        removal = "rm \"" +
                  (remoteFolder.startsWith(QLatin1Char('~')) ? QByteArray("/") : QByteArray()) +
                  remoteFolder.toUtf8() + '/' + result.remoteName.toUtf8() + '"';
    }
    // libcurl keeps only a pointer to the list, so it has to live until the transfer that uses it
    // has ended.
    std::unique_ptr<curl_slist, SlistDeleter> quote(
        curl_slist_append(nullptr, removal.constData()));
    // The second test covers a stop asked for by the progress function's answer, where the flag
    // itself was not set.
    const bool wasCancelled = cancelled.load() || code == CURLE_ABORTED_BY_CALLBACK;
    // Worded now, because the removal below may write its own message into `details`.
    const QString reason = curlFailure(code, details, host);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
    // With progress calls left on, a raised cancel flag would stop the removal as well.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    // No listing is fetched this time; the transfer only enters the folder and runs the command.
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, directory.toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, quote.get());
    // Its code is dropped on purpose: the user is told how the upload ended, whether or not the
    // removal worked.
    curl_easy_perform(handle);
    // The list is freed before the handle, so the handle must not keep pointing to it.
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, nullptr);
    if (wasCancelled) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    return fail(reason);
}
