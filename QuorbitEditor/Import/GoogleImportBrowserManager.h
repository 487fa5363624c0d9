#pragma once

#include "Platform/Core/Error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class GoogleDriveBrowser;
class GoogleDriveSignIn;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// Images and videos from the user's Google Drive into the library: the signed-in accounts
// (their authorizations in the desktop keyring, their item names in the editor's defaults),
// the downloads of the chosen files into the private temporary folder, all at once with one
// progress window, and each downloaded file handed to the raw-file importer. Endpoints and
// the client's id and secret are editor preferences whose registered defaults are Google's.
// Main thread.
class GoogleImportBrowserManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kAccountListKey = "Google_Drive_Account_List";
    static constexpr const char* kKeychainItemPrefix = "Vistrel.googledrive:";
    // Preferences (registered with Google's values by registerDefaults()).
    static constexpr const char* kAuthorizationEndpointKey = "GoogleDriveAuthorizationEndpoint";
    static constexpr const char* kTokenEndpointKey = "GoogleDriveTokenEndpoint";
    static constexpr const char* kDriveEndpointKey = "GoogleDriveAPIEndpoint";
    static constexpr const char* kClientIDKey = "GoogleDriveClientID";
    static constexpr const char* kClientSecretKey = "GoogleDriveClientSecret";
    static constexpr const char* kErrorDomain = "GoogleImportBrowserManager";

    // A chosen Drive file, with the fields of Drive's file resource that the import reads.
    struct DriveFile {
        QString id;
        QString name;
        QString mimeType;
        QString fileExtension;
        QString webContentLink;
        // When set, the file is exported in this type instead of downloaded as stored.
        QString alternateMimeType;
    };

    // A stored account: its e-mail address and its authorization as the keyring holds it
    // (a JSON object with at least "refresh_token").
    struct Account {
        QString email;
        QByteArray authorization;
    };

    // What the manager reaches of the rest of the editor; each may stay empty.
    struct Services {
        // The progress window: shown with the message, then the mean percentage, then closed.
        std::function<void(const QString& message)> showProgress;
        std::function<void(double percent)> updateProgress;
        std::function<void()> closeProgress;
        // Each downloaded file (RawFileToVistProjImporter when empty).
        std::function<bool(const QString& path)> importFile;
        // One alert for everything that failed in a run (a modal alert when empty).
        std::function<void(const Platform::Error& error)> showError;
        // Where downloads go (the process's private temporary folder when empty).
        QString downloadFolder;
    };

    explicit GoogleImportBrowserManager(Services services = {}, QObject* parent = nullptr);
    ~GoogleImportBrowserManager() override;

    // The import command: the browser with the usable accounts, or a sign-in first.
    void runWindow(QWidget* parent = nullptr);
    // A sign-in in the web browser; on success the account is stored and the browser opens.
    void makeUserLogin();
    // Accounts signed in while no keyring runs: kept until the program quits.
    static QList<Account>& sessionAccounts();

    // Google's addresses and the registered client as the preferences' defaults.
    static void registerDefaults();
    static QString preference(const char* key);

    // The usable accounts in the order they were added: each listed name whose keyring item
    // holds an authorization with a refresh token, once; the list is written back pruned
    // (a name a locked keyring may still hold stays listed). Answers on the main thread,
    // once the keyring did.
    static void
    getAccountsFromKeychain(std::function<void(const QList<Account>& accounts)> completion);
    // Stores the authorization under the account's item name (replacing it) and lists the
    // name once; the completion runs on the main thread. False when the keyring is not there,
    // locked or refused; the caller keeps the authorization for the run only.
    static void saveTokenToKeychain(
        const Account& account,
        std::function<void(bool stored, const Platform::Error& error)> completion = {});
    static void didSignOut(const QString& email);
    static QString keychainItemName(const QString& email);

    // The extension a download of the file is given: its own when it is 1–8 letters and
    // digits, else from its (export) type for PNG and JPEG, else from its name; empty when
    // none of these is usable.
    static QString extensionForFile(const DriveFile& file);

    // Downloads the files with the access token, all at once; each success goes to the
    // importer, failures end in one alert once every download has ended.
    void downloadFiles(const QList<DriveFile>& files, const QString& accessToken);
    bool downloadsRunning() const { return !m_progress.isEmpty(); }

    // The progress of one download (0–100) under its destination; the window shows the mean
    // of those still running and closes when none is left.
    void updateProgress(double percent, const QString& destination);
    void endProgressForURL(const QString& destination);

signals:
    // Every download of the last run has ended.
    void downloadsFinished(int succeeded, int failed);

private:
    struct Download;
    void showAlert(const Platform::Error& error);
    // A fresh access token for a stored account (its refresh token at the token endpoint).
    void requestAccessToken(const Account& account,
                            std::function<void(const QString& token)> completion);
    void showUserFileBrowser(const QList<Account>& accounts, const QString& accessToken);
    // The keyring's accounts and after them those of this run only.
    static QList<Account> withSessionAccounts(QList<Account> accounts);

    void reportProgress();
    // A new, empty file of a name no other download has, created exclusively.
    QString createDestination(const QString& extension, Platform::Error* error);
    void finishDownload(const std::shared_ptr<Download>& download);
    void convertWhenIdle();

    Services m_services;
    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, double> m_progress;
    QList<std::shared_ptr<Download>> m_downloads;
    int m_succeeded = 0;
    int m_failed = 0;
    int m_total = 0;
    QWidget* m_parent = nullptr;
    GoogleDriveSignIn* m_signIn = nullptr;
};
