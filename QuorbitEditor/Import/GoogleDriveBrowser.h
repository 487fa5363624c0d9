#pragma once

#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QNetworkAccessManager;
class QPushButton;

// The Drive file browser: the signed-in accounts with "Add Account..." and "Sign Out", the
// folders and the images and videos of the current folder (Drive's files.list), several
// chosen at once, and Import or Cancel. Main thread.
class GoogleDriveBrowser : public QDialog {
    Q_OBJECT
public:
    // The types the browser lists, by their beginning, and those Google's own documents are
    // exported as.
    static const QStringList& supportedMimeTypes();
    static const QStringList& supportedExportMimeTypes();

    explicit GoogleDriveBrowser(QWidget* parent = nullptr);

    // The accounts shown, the first current, and the access token of the current one.
    void setAccounts(const QList<GoogleImportBrowserManager::Account>& accounts);
    void setAccessToken(const QString& token);
    QString accessToken() const { return m_accessToken; }
    QString currentEmail() const;
    // The chosen files once the dialog was accepted.
    QList<GoogleImportBrowserManager::DriveFile> files() const { return m_chosen; }
    // Lists the folder ("root" for the top).
    void showFolder(const QString& folderID);

signals:
    void addAccountRequested();
    void signOutRequested(const QString& email);
    void accountChosen(const QString& email);

private:
    void requestPage(const QString& folderID, const QString& pageToken, quint64 listing);
    void listed(const QByteArray& json, const QString& folderID);
    void itemActivated(QListWidgetItem* item);
    void accept() override;

    QComboBox* m_accounts = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_import = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QString m_accessToken;
    QStringList m_folderPath;
    QList<GoogleImportBrowserManager::DriveFile> m_chosen;
    quint64 m_listing = 0;
};
