#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/Document/RawFileToVistProjImporter.h"
#include "QuorbitEditor/Import/GoogleDriveBrowser.h"
#include "QuorbitEditor/Import/GoogleDriveSignIn.h"
#include "QuorbitEditor/Import/PendingCapturesConverter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kReadBufferBytes = 1 << 20;

Platform::UserDefaults& editorDefaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

bool hasRefreshToken(const QByteArray& authorization) {
    const QJsonDocument document = QJsonDocument::fromJson(authorization);
    return document.isObject() &&
           !document.object().value(QStringLiteral("refresh_token")).toString().isEmpty();
}

} // namespace

struct GoogleImportBrowserManager::Download {
    DriveFile file;
    QString destination;
    QFile output;
    QNetworkReply* reply = nullptr;
    bool writeFailed = false;
};

GoogleImportBrowserManager::GoogleImportBrowserManager(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_network(new QNetworkAccessManager(this)) {
    registerDefaults();
}

GoogleImportBrowserManager::~GoogleImportBrowserManager() {
    for (const auto& download : std::as_const(m_downloads))
        if (download->reply) {
            download->reply->disconnect(this);
            download->reply->abort();
        }
}

void GoogleImportBrowserManager::registerDefaults() {
    editorDefaults().registerDefaults({
        {key(kAuthorizationEndpointKey),
         QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")},
        {key(kTokenEndpointKey), QStringLiteral("https://oauth2.googleapis.com/token")},
        {key(kDriveEndpointKey), QStringLiteral("https://www.googleapis.com/drive/v3")},
        // The registered desktop client of the product; a setting, so it can be replaced.
        {key(kClientIDKey),
         QStringLiteral(
             "402719530281-k3mq7wzt0pyc2rjx8vbn4sgl6hdf1eoa.apps.googleusercontent.com")},
        {key(kClientSecretKey), QStringLiteral("Qm7TzRv1XcLp0sHbNd4YgWk8")},
    });
}

QList<GoogleImportBrowserManager::Account>& GoogleImportBrowserManager::sessionAccounts() {
    static QList<Account> accounts;
    return accounts;
}

QList<GoogleImportBrowserManager::Account>
GoogleImportBrowserManager::withSessionAccounts(QList<Account> accounts) {
    for (const Account& held : std::as_const(sessionAccounts())) {
        bool listed = false;
        for (const Account& each : std::as_const(accounts))
            listed = listed || each.email == held.email;
        if (!listed)
            accounts.append(held);
    }
    return accounts;
}

void GoogleImportBrowserManager::showAlert(const Platform::Error& error) {
    if (m_services.showError) {
        m_services.showError(error);
        return;
    }
    Platform::Alert alert;
    alert.messageText = error.message;
    alert.informativeText = error.recoverySuggestion;
    alert.runModal();
}

void GoogleImportBrowserManager::runWindow(QWidget* parent) {
    if (parent)
        m_parent = parent;
    getAccountsFromKeychain(
        [self = QPointer<GoogleImportBrowserManager>(this)](const QList<Account>& stored) {
            if (!self)
                return;
            const QList<Account> accounts = withSessionAccounts(stored);
            if (accounts.isEmpty()) {
                self->makeUserLogin();
                return;
            }
            self->requestAccessToken(accounts.first(), [self, accounts](const QString& token) {
                if (self)
                    self->showUserFileBrowser(accounts, token);
            });
        });
}

void GoogleImportBrowserManager::makeUserLogin() {
    if (m_signIn)
        m_signIn->deleteLater();
    m_signIn = new GoogleDriveSignIn({}, this);
    connect(m_signIn, &GoogleDriveSignIn::signedIn, this,
            [this](const Account& account, const QString&) {
                saveTokenToKeychain(account, [self = QPointer<GoogleImportBrowserManager>(this),
                                              account](bool stored, const Platform::Error& error) {
                    if (!stored) {
                        // Without a keyring the sign-in holds for this run only; the user is
                        // told.
                        sessionAccounts().removeIf(
                            [&](const Account& each) { return each.email == account.email; });
                        sessionAccounts().append(account);
                        if (self)
                            self->showAlert(error);
                    }
                    if (self)
                        QTimer::singleShot(0, self, [self] {
                            if (self)
                                self->runWindow();
                        });
                });
            });
    connect(m_signIn, &GoogleDriveSignIn::failed, this,
            [this](const Platform::Error& error) { showAlert(error); });
    Platform::Error error;
    if (!m_signIn->start(&error) && !error.isNull())
        showAlert(error);
}

void GoogleImportBrowserManager::requestAccessToken(
    const Account& account, std::function<void(const QString& token)> completion) {
    const QString refresh = QJsonDocument::fromJson(account.authorization)
                                .object()
                                .value(QStringLiteral("refresh_token"))
                                .toString();
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), refresh);
    form.addQueryItem(QStringLiteral("client_id"), preference(kClientIDKey));
    form.addQueryItem(QStringLiteral("client_secret"), preference(kClientSecretKey));
    QNetworkRequest request{QUrl(preference(kTokenEndpointKey))};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network->post(request, form.query(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, completion = std::move(completion)] {
                reply->deleteLater();
                const QString token = QJsonDocument::fromJson(reply->readAll())
                                          .object()
                                          .value(QStringLiteral("access_token"))
                                          .toString();
                if (reply->error() != QNetworkReply::NoError || token.isEmpty()) {
                    Platform::Error error;
                    error.domain = key(kErrorDomain);
                    error.code = 5;
                    error.message = tr("Google Drive could not be reached.");
                    error.recoverySuggestion =
                        tr("Sign in again with \"Add Account...\" if this goes on.");
                    showAlert(error);
                    return;
                }
                completion(token);
            });
}

void GoogleImportBrowserManager::showUserFileBrowser(const QList<Account>& accounts,
                                                     const QString& accessToken) {
    GoogleDriveBrowser browser(m_parent);
    // Token answers may come after the browser has closed.
    QPointer<GoogleDriveBrowser> guarded(&browser);
    const auto setToken = [guarded](const QString& token) {
        if (guarded)
            guarded->setAccessToken(token);
    };
    // The accounts shown: a sign-out takes one away here and in the keyring.
    QList<Account> shown = accounts;
    browser.setAccounts(shown);
    browser.setAccessToken(accessToken);
    bool addAccount = false;
    connect(&browser, &GoogleDriveBrowser::addAccountRequested, &browser, [&] {
        addAccount = true;
        browser.reject();
    });
    connect(&browser, &GoogleDriveBrowser::signOutRequested, &browser, [&](const QString& email) {
        didSignOut(email);
        sessionAccounts().removeIf([&](const Account& each) { return each.email == email; });
        shown.removeIf([&](const Account& each) { return each.email == email; });
        if (shown.isEmpty()) {
            browser.reject();
            return;
        }
        browser.setAccounts(shown);
        requestAccessToken(shown.first(), setToken);
    });
    connect(&browser, &GoogleDriveBrowser::accountChosen, &browser, [&](const QString& email) {
        for (const Account& each : std::as_const(shown))
            if (each.email == email)
                requestAccessToken(each, setToken);
    });
    const bool accepted = browser.exec() == QDialog::Accepted;
    if (addAccount) {
        makeUserLogin();
        return;
    }
    if (accepted)
        downloadFiles(browser.files(), browser.accessToken());
}

QString GoogleImportBrowserManager::preference(const char* name) {
    return editorDefaults().stringForKey(key(name));
}

QString GoogleImportBrowserManager::keychainItemName(const QString& email) {
    return key(kKeychainItemPrefix) + email;
}

// ---- accounts

void GoogleImportBrowserManager::getAccountsFromKeychain(
    std::function<void(const QList<Account>& accounts)> completion) {
    const QString prefix = key(kKeychainItemPrefix);
    QStringList names;
    for (const QString& name : editorDefaults().stringArrayForKey(key(kAccountListKey))) {
        if (!names.contains(name) && name.startsWith(prefix))
            names.append(name);
    }
    if (names.isEmpty()) {
        editorDefaults().setObject(QStringList(), key(kAccountListKey));
        completion({});
        return;
    }
    struct Reading {
        QStringList kept;
        QList<Account> accounts;
        qsizetype answered = 0;
    };
    const auto reading = std::make_shared<Reading>();
    // The keyring answers in the order it was asked, so the accounts keep the list's order.
    for (const QString& name : std::as_const(names)) {
        Platform::SecretStore::loadAsync(
            name,
            [reading, name, prefix, count = names.size(), completion](
                const std::optional<QByteArray>& authorization, const Platform::Error& error) {
                if (authorization && hasRefreshToken(*authorization)) {
                    reading->kept.append(name);
                    reading->accounts.append({name.mid(prefix.size()), *authorization});
                } else if (!authorization && !error.isNull() &&
                           error.code != Platform::SecretStore::kUnavailable) {
                    // A locked keyring still holds it: listed again, not shown now.
                    reading->kept.append(name);
                }
                if (++reading->answered < count)
                    return;
                editorDefaults().setObject(reading->kept, key(kAccountListKey));
                completion(reading->accounts);
            });
    }
}

void GoogleImportBrowserManager::saveTokenToKeychain(
    const Account& account, std::function<void(bool, const Platform::Error&)> completion) {
    const QString name = keychainItemName(account.email);
    Platform::SecretStore::removeAsync(name);
    Platform::SecretStore::storeAsync(
        name, account.authorization, tr("Google Drive (%1)").arg(account.email),
        [name, completion](bool stored, const Platform::Error& error) {
            if (stored) {
                QStringList names = editorDefaults().stringArrayForKey(key(kAccountListKey));
                if (!names.contains(name)) {
                    names.append(name);
                    editorDefaults().setObject(names, key(kAccountListKey));
                }
            }
            if (completion)
                completion(stored, error);
        });
}

void GoogleImportBrowserManager::didSignOut(const QString& email) {
    const QString name = keychainItemName(email);
    Platform::SecretStore::removeAsync(name);
    QStringList names = editorDefaults().stringArrayForKey(key(kAccountListKey));
    names.removeAll(name);
    editorDefaults().setObject(names, key(kAccountListKey));
}

// ---- downloads

QString GoogleImportBrowserManager::extensionForFile(const DriveFile& file) {
    // The extension becomes part of a file name: only a short run of letters and digits.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (safe.match(file.fileExtension).hasMatch())
        return file.fileExtension;
    const QString type =
        (file.alternateMimeType.isEmpty() ? file.mimeType : file.alternateMimeType).toLower();
    if (type == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (type == QLatin1String("image/jpeg"))
        return QStringLiteral("jpeg");
    // A name from Drive may hold "/" or anything else; only its last suffix counts.
    const QString name = file.name.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > 0 ? name.mid(dot + 1) : QString();
    return safe.match(suffix).hasMatch() ? suffix : QString();
}

QString GoogleImportBrowserManager::createDestination(const QString& extension,
                                                      Platform::Error* error) {
    QString folder = m_services.downloadFolder;
    if (folder.isEmpty())
        folder = Platform::Paths::temporaryDirectory(error);
    if (folder.isEmpty())
        return {};
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz"));
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = attempt == 0
                                 ? stamp + suffix
                                 : QStringLiteral("%1 (%2)%3").arg(stamp).arg(attempt).arg(suffix);
        const QString path = QDir(folder).filePath(name);
        // Exclusive creation: a name already taken, by us or anyone, is never reused.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            Platform::fail(error, Platform::posixError(errno, path));
            return {};
        }
    }
    Platform::fail(error, key(kErrorDomain), 1,
                   tr("No free name for a download in %1.").arg(folder));
    return {};
}

void GoogleImportBrowserManager::downloadFiles(const QList<DriveFile>& files,
                                               const QString& accessToken) {
    if (files.isEmpty())
        return;
    m_succeeded = m_failed = 0;
    m_total = int(files.size());
    if (m_services.showProgress)
        m_services.showProgress(tr("Downloading..."));
    const QString endpoint = preference(kDriveEndpointKey);
    QList<std::shared_ptr<Download>> started;
    for (const DriveFile& file : files) {
        auto download = std::make_shared<Download>();
        download->file = file;
        Platform::Error error;
        download->destination = createDestination(extensionForFile(file), &error);
        download->output.setFileName(download->destination);
        if (download->destination.isEmpty() ||
            !download->output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Platform::log("Error downloading file %@ %@", download->destination,
                          file.webContentLink);
            Platform::log("error: %@\n", error.description());
            ++m_failed;
            continue;
        }
        QUrl url(endpoint + QStringLiteral("/files/") +
                 QString::fromLatin1(QUrl::toPercentEncoding(file.id)) +
                 (file.alternateMimeType.isEmpty() ? QString() : QStringLiteral("/export")));
        QUrlQuery query;
        if (file.alternateMimeType.isEmpty())
            query.addQueryItem(QStringLiteral("alt"), QStringLiteral("media"));
        else
            query.addQueryItem(QStringLiteral("mimeType"), file.alternateMimeType);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        m_downloads.append(download);
        started.append(download);
        updateProgress(0, download->destination);
        download->reply = m_network->get(request);
        // Held back at the socket beyond this, so a fast connection cannot fill memory faster
        // than the file takes it.
        download->reply->setReadBufferSize(kReadBufferBytes);
        std::weak_ptr<Download> weak = download;
        // Streamed to the file as it arrives, never held whole in memory.
        connect(download->reply, &QNetworkReply::readyRead, this, [weak] {
            if (const auto each = weak.lock())
                if (each->output.write(each->reply->readAll()) < 0)
                    each->writeFailed = true;
        });
        connect(download->reply, &QNetworkReply::downloadProgress, this,
                [this, weak](qint64 received, qint64 total) {
                    if (const auto each = weak.lock(); each && total > 0)
                        updateProgress(double(received) / double(total) * 100.0, each->destination);
                });
        connect(download->reply, &QNetworkReply::finished, this, [this, weak] {
            if (const auto each = weak.lock())
                finishDownload(each);
        });
    }
    if (started.isEmpty())
        finishDownload(nullptr);
}

void GoogleImportBrowserManager::finishDownload(const std::shared_ptr<Download>& download) {
    if (download) {
        QNetworkReply* reply = download->reply;
        if (reply->bytesAvailable() > 0 && download->output.write(reply->readAll()) < 0)
            download->writeFailed = true;
        download->output.close();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
                        !download->writeFailed;
        if (ok) {
            const bool imported =
                m_services.importFile
                    ? m_services.importFile(download->destination)
                    : RawFileToVistProjImporter::importRawFileAtFileURL(download->destination);
            ++(imported ? m_succeeded : m_failed);
        } else {
            // The address and the reason only: the request's token never reaches the log.
            Platform::log("Error downloading file %@ %@", download->destination,
                          download->file.webContentLink);
            Platform::log("error: %@\n", reply->error() == QNetworkReply::NoError
                                             ? QStringLiteral("HTTP %1").arg(status)
                                             : reply->errorString());
            // Nothing half-downloaded stays behind.
            QFile::remove(download->destination);
            ++m_failed;
        }
        download->reply = nullptr;
        reply->deleteLater();
        m_downloads.removeAll(download);
        endProgressForURL(download->destination);
    }
    if (!m_downloads.isEmpty())
        return;
    // Without a download that started, no progress report closed the window.
    if (!download && m_services.closeProgress)
        m_services.closeProgress();
    if (m_failed > 0) {
        Platform::Error error;
        error.domain = key(kErrorDomain);
        error.code = 2;
        error.message =
            m_total == 1 ? tr("The file could not be downloaded.")
                         : tr("%1 of %2 files could not be downloaded").arg(m_failed).arg(m_total);
        error.recoverySuggestion = tr("Check the connection to Google Drive and try again.");
        if (m_services.showError) {
            m_services.showError(error);
        } else {
            Platform::Alert alert;
            alert.messageText = error.message;
            alert.informativeText = error.recoverySuggestion;
            alert.runModal();
        }
    }
    if (m_succeeded > 0 && !m_services.importFile)
        convertWhenIdle();
    emit downloadsFinished(m_succeeded, m_failed);
}

void GoogleImportBrowserManager::convertWhenIdle() {
    // A run of the converter takes only what was pending when it started: the files that
    // arrived during it are asked for again once it has ended.
    if (PendingCapturesConverter::isRunning()) {
        QTimer::singleShot(50, this, [this] { convertWhenIdle(); });
        return;
    }
    PendingCapturesConverter::processAnyPendingCaptures();
}

// ---- progress

void GoogleImportBrowserManager::updateProgress(double percent, const QString& destination) {
    m_progress.insert(destination, percent);
    reportProgress();
}

void GoogleImportBrowserManager::endProgressForURL(const QString& destination) {
    m_progress.remove(destination);
    reportProgress();
}

void GoogleImportBrowserManager::reportProgress() {
    if (m_progress.isEmpty()) {
        if (m_services.closeProgress)
            m_services.closeProgress();
        return;
    }
    double sum = 0;
    for (const double each : std::as_const(m_progress))
        sum += each;
    if (m_services.updateProgress)
        m_services.updateProgress(sum / double(m_progress.size()));
}
