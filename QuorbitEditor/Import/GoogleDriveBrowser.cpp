#include "QuorbitEditor/Import/GoogleDriveBrowser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

constexpr const char* kFolderType = "application/vnd.google-apps.folder";
constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kIsFolderRole = Qt::UserRole + 2;

struct ListedFile {
    GoogleImportBrowserManager::DriveFile file;
};

} // namespace

Q_DECLARE_METATYPE(ListedFile)

const QStringList& GoogleDriveBrowser::supportedMimeTypes() {
    static const QStringList types{QStringLiteral("image/"), QStringLiteral("video/")};
    return types;
}

const QStringList& GoogleDriveBrowser::supportedExportMimeTypes() {
    static const QStringList types{QStringLiteral("image/png"), QStringLiteral("image/jpeg")};
    return types;
}

GoogleDriveBrowser::GoogleDriveBrowser(QWidget* parent)
    : QDialog(parent), m_network(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("GoogleDriveBrowser"));
    setWindowTitle(tr("Import from Google Drive"));
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    auto* accountRow = new QHBoxLayout;
    m_accounts = new QComboBox(this);
    auto* add = new QPushButton(tr("Add Account..."), this);
    auto* signOut = new QPushButton(tr("Sign Out"), this);
    accountRow->addWidget(m_accounts, 1);
    accountRow->addWidget(add);
    accountRow->addWidget(signOut);
    layout->addLayout(accountRow);
    m_up = new QPushButton(tr("Enclosing Folder"), this);
    m_up->setEnabled(false);
    layout->addWidget(m_up, 0, Qt::AlignLeft);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    m_status = new QLabel(this);
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(this);
    m_import = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    m_import->setDefault(true);
    m_import->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &GoogleDriveBrowser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &GoogleDriveBrowser::addAccountRequested);
    connect(signOut, &QPushButton::clicked, this, [this] {
        if (!currentEmail().isEmpty())
            emit signOutRequested(currentEmail());
    });
    connect(m_accounts, &QComboBox::activated, this,
            [this] { emit accountChosen(currentEmail()); });
    connect(m_list, &QListWidget::itemActivated, this, &GoogleDriveBrowser::itemActivated);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        bool anyFile = false;
        for (const QListWidgetItem* item : m_list->selectedItems())
            anyFile = anyFile || !item->data(kIsFolderRole).toBool();
        m_import->setEnabled(anyFile);
    });
    connect(m_up, &QPushButton::clicked, this, [this] {
        if (m_folderPath.size() > 1) {
            m_folderPath.removeLast();
            const QString enclosing = m_folderPath.takeLast();
            showFolder(enclosing);
        }
    });
}

void GoogleDriveBrowser::setAccounts(const QList<GoogleImportBrowserManager::Account>& accounts) {
    m_accounts->clear();
    for (const auto& account : accounts)
        m_accounts->addItem(account.email);
}

QString GoogleDriveBrowser::currentEmail() const {
    return m_accounts->currentText();
}

void GoogleDriveBrowser::setAccessToken(const QString& token) {
    m_accessToken = token;
    m_folderPath.clear();
    showFolder(QStringLiteral("root"));
}

void GoogleDriveBrowser::showFolder(const QString& folderID) {
    m_folderPath.append(folderID);
    m_up->setEnabled(m_folderPath.size() > 1);
    m_list->clear();
    m_status->setText(tr("Loading..."));
    requestPage(folderID, QString(), ++m_listing);
}

void GoogleDriveBrowser::requestPage(const QString& folderID, const QString& pageToken,
                                     quint64 listing) {
    // The folder's id goes into Drive's query as a quoted literal: quotes and backslashes
    // are escaped so it cannot change the query.
    QString quoted = folderID;
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("'"), QLatin1String("\\'"));
    QUrl url(GoogleImportBrowserManager::preference(GoogleImportBrowserManager::kDriveEndpointKey) +
             QStringLiteral("/files"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"),
                       QStringLiteral("'%1' in parents and trashed = false").arg(quoted));
    query.addQueryItem(
        QStringLiteral("fields"),
        QStringLiteral("nextPageToken,files(id,name,mimeType,fileExtension,webContentLink)"));
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1000"));
    query.addQueryItem(QStringLiteral("orderBy"), QStringLiteral("folder,name"));
    if (!pageToken.isEmpty())
        query.addQueryItem(QStringLiteral("pageToken"), pageToken);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + m_accessToken.toUtf8());
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, listing, folderID] {
        reply->deleteLater();
        if (listing != m_listing)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            m_status->setText(tr("Google Drive could not be read (%1).")
                                  .arg(status ? QString::number(status) : reply->errorString()));
            return;
        }
        const QByteArray json = reply->readAll();
        listed(json, folderID);
        // Further pages of a large folder follow one after another.
        const QString next = QJsonDocument::fromJson(json)
                                 .object()
                                 .value(QStringLiteral("nextPageToken"))
                                 .toString();
        if (!next.isEmpty())
            requestPage(folderID, next, listing);
    });
}

void GoogleDriveBrowser::listed(const QByteArray& json, const QString&) {
    const QJsonArray files =
        QJsonDocument::fromJson(json).object().value(QStringLiteral("files")).toArray();
    int shown = 0;
    for (const QJsonValue& value : files) {
        const QJsonObject object = value.toObject();
        GoogleImportBrowserManager::DriveFile file{
            object.value(QStringLiteral("id")).toString(),
            object.value(QStringLiteral("name")).toString(),
            object.value(QStringLiteral("mimeType")).toString(),
            object.value(QStringLiteral("fileExtension")).toString(),
            object.value(QStringLiteral("webContentLink")).toString(),
            {}};
        if (file.id.isEmpty())
            continue;
        const bool folder = file.mimeType == QLatin1String(kFolderType);
        const bool drawing = file.mimeType == QLatin1String("application/vnd.google-apps.drawing");
        bool supported = folder || drawing;
        for (const QString& prefix : supportedMimeTypes())
            supported = supported || file.mimeType.startsWith(prefix);
        if (!supported)
            continue;
        // Google's own drawings have no stored form: they come as PNG.
        if (drawing)
            file.alternateMimeType = supportedExportMimeTypes().first();
        auto* item =
            new QListWidgetItem(folder ? tr("%1 (folder)").arg(file.name) : file.name, m_list);
        item->setData(kFileRole, QVariant::fromValue(ListedFile{file}));
        item->setData(kIsFolderRole, folder);
        ++shown;
    }
    m_status->setText(shown == 0 && m_list->count() == 0 ? tr("No images or videos in this folder.")
                                                         : QString());
}

void GoogleDriveBrowser::itemActivated(QListWidgetItem* item) {
    if (item->data(kIsFolderRole).toBool())
        showFolder(item->data(kFileRole).value<ListedFile>().file.id);
    else
        accept();
}

void GoogleDriveBrowser::accept() {
    m_chosen.clear();
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (item->isSelected() && !item->data(kIsFolderRole).toBool())
            m_chosen.append(item->data(kFileRole).value<ListedFile>().file);
    }
    if (m_chosen.isEmpty())
        return;
    QDialog::accept();
}
