/*
 * Builds the Share menu for whatever is selected and keeps it in step with the outputs. A request
 * goes from a configure method to the serial queue, where the builder lists the entries, and back
 * to the main queue, where install() refills the menu. Removed and renamed outputs are patched in
 * place through the guid stored on each output's item, while an added one causes a rebuild. The
 * latest path and type are remembered for such rebuilds.
 */
#include "QuorbitEditor/App/MenuManager.h"

#include "Common/Sharing/OutputManager.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "QuorbitEditor/Sharing/OutputMessageManager.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

namespace {

// What an installed item stands for: an output's guid.
constexpr const char* kProfileGuidProperty = "profileGuid";

// A multiple selection wins over a path, and an empty path counts as no selection.
QList<ShareMenuEntry> editorMenu(const std::optional<QString>& path, bool isMultiSelect,
                                 const QString& type) {
    SharingManagerEditor& sharing = SharingManagerEditor::sharedMangerEditor();
    if (isMultiSelect)
        return sharing.shareMenuForMultiSelection();
    if (path && !path->isEmpty())
        return sharing.shareMenuForItemWithFileURL(*path, type);
    return sharing.shareMenuForEmptySelection();
}

} // namespace

// m_self is a shared handle around the plain this pointer. Queued work holds it weakly and so can
// tell whether the manager still exists.
MenuManager::MenuManager(QMenuBar& bar, EditorWindowProtocol& window, MenuBuilder builder)
    : m_window(window), m_builder(builder ? std::move(builder) : MenuBuilder(editorMenu)),
      m_queue(Platform::DispatchQueue::makeSerial(QString::fromLatin1(kQueueLabel))),
      m_self(std::make_shared<MenuManager*>(this)) {
    m_menu =
        new QMenu(QLatin1Char('&') + QCoreApplication::translate("EditorMenus", "Share"), &bar);
    m_menu->setObjectName(QStringLiteral("Share"));
    // Places the menu second: File and Edit become File, Share, Edit. With fewer than two menus
    // the position is null, and Qt appends it.
    const QList<QAction*> menus = bar.actions();
    bar.insertMenu(menus.size() > 1 ? menus.at(1) : nullptr, m_menu);
    // Opening the menu while another capture shows than the one it was built for builds it
    // for the shown one.
    QObject::connect(m_menu, &QMenu::aboutToShow, m_menu, [this] {
        // Without a current document the menu keeps its entries. A menu built for no file or for
        // several has no m_documentURL, so it is rebuilt for the shown document too.
        if (const auto document = m_window.currentDocument())
            if (!m_documentURL || *m_documentURL != document->fileURL())
                configureForDocumentURL(document->fileURL(), false, document->sharingUTIType());
    });
    // A share's failure is told on this window.
    OutputMessageManager::sharedOutputMessageManager().setAlertPresenter(
        [this](const Platform::Alert& alert, std::function<void(int)> done) {
            m_window.showAlert(alert, std::move(done));
        });
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_removed = center.addObserverOnMainQueue(
        QString::fromLatin1(OutputManager::kProfileRemovedNotification), nullptr,
        [this](const Platform::Notification& note) {
            updateMenuForRemovedProfileGuid(note.userInfo);
        });
    m_renamed = center.addObserverOnMainQueue(
        QString::fromLatin1(OutputsPrefsController::kProfileRenamedNotification), nullptr,
        [this](const Platform::Notification& note) {
            updateMenuForRenamedProfileGuid(note.userInfo);
        });
    // A new output's place among the entries is known only to the builder, so the list is made
    // again rather than patched.
    m_added = center.addObserverOnMainQueue(
        QString::fromLatin1(OutputManager::kProfileAddedNotification), nullptr,
        [this](const Platform::Notification&) { refreshShareList(); });
    configureForEmptySelection();
    // The library's context menu has the same entries for its one selected file.
    LibraryViewController::setShareMenuBuilder([](QMenu& menu, const QString& path) {
        fillShareMenu(menu,
                      SharingManagerEditor::sharedMangerEditor().shareMenuForItemWithFileURL(path));
    });
}

MenuManager::~MenuManager() {
    // The callbacks set in the constructor are taken back here, since the alert presenter captures
    // this object. Dropping m_self makes the weak handles in queued builds expire, so their
    // results are discarded.
    LibraryViewController::setShareMenuBuilder({});
    m_self.reset();
    OutputMessageManager::sharedOutputMessageManager().setAlertPresenter({});
}

void MenuManager::configureForDocumentURL(const QString& path) {
    configureForDocumentURL(path, false);
}

void MenuManager::configureForMultiSelection() {
    configureForDocumentURL(std::nullopt, true);
}

void MenuManager::configureForEmptySelection() {
    configureForDocumentURL(std::nullopt, false);
}

void MenuManager::configureForDocumentURL(const std::optional<QString>& path, bool isMultiSelect,
                                          const QString& type) {
    // Reduces the arguments to one file or none. A path given together with a multiple selection
    // is dropped, so refreshShareList() will not rebuild that menu for a single file.
    const std::optional<QString> file =
        path && !path->isEmpty() && !isMultiSelect ? path : std::nullopt;
    m_documentURL = file;
    m_documentType = type;
    const std::weak_ptr<MenuManager*> self = m_self;
    // The builder is copied into the task, so the work on the serial queue does not touch the
    // manager, which may be gone by then.
    const MenuBuilder builder = m_builder;
    m_queue->async([self, builder, file, isMultiSelect, type] {
        const QList<ShareMenuEntry> entries = builder(file, isMultiSelect, type);
        // In the order built: the main queue runs them as the serial queue handed them on.
        Platform::DispatchQueue::main()->async([self, entries] {
            if (const auto manager = self.lock())
                (*manager)->install(entries);
        });
    });
}

void MenuManager::refreshShareList() {
    // Rebuilds for a single file only; the menus for no selection and for several files stay as
    // they are.
    if (m_documentURL)
        configureForDocumentURL(*m_documentURL, false, m_documentType);
}

void MenuManager::install(const QList<ShareMenuEntry>& entries) {
    if (m_menu)
        fillShareMenu(*m_menu, entries);
}

void MenuManager::fillShareMenu(QMenu& menu, const QList<ShareMenuEntry>& entries) {
    // Clearing first also deletes the actions this menu owns, and their connections with them, so
    // repeated fills do not pile up. Being static, the method serves the library's context menu as
    // well.
    menu.clear();
    for (const ShareMenuEntry& entry : entries) {
        if (entry.kind == ShareMenuEntry::Kind::Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        if (!entry.image.isNull())
            action->setIcon(QPixmap::fromImage(entry.image));
        action->setEnabled(entry.enabled);
        // Only outputs carry the guid; menuItemForProfile() finds them by it.
        if (entry.kind == ShareMenuEntry::Kind::Output)
            action->setProperty(kProfileGuidProperty, entry.profileGuid);
        if (entry.kind == ShareMenuEntry::Kind::History)
            action->setShortcut(QKeySequence(QStringLiteral("Shift+Alt+S")));
        // The entry is captured by value because the list may be gone by the time the item is
        // chosen.
        QObject::connect(action, &QAction::triggered, &menu, [entry] {
            SharingManagerEditor::sharedMangerEditor().performShareMenuEntry(entry);
        });
    }
}

QAction* MenuManager::menuItemForProfile(const QString& profileGuid) const {
    // Items without the property read as an empty string, so an empty guid would match the first
    // of them, such as a separator.
    if (!m_menu || profileGuid.isEmpty())
        return nullptr;
    for (QAction* action : m_menu->actions())
        if (action->property(kProfileGuidProperty).toString() == profileGuid)
            return action;
    return nullptr;
}

void MenuManager::updateMenuForRemovedProfileGuid(const QVariantMap& userInfo) {
    const QVariant guid = userInfo.value(QStringLiteral("profileGuid"));
    // A missing key gives an invalid variant, which fails this type test, so an incomplete
    // notification is ignored.
    if (guid.typeId() != QMetaType::QString)
        return;
    if (QAction* item = menuItemForProfile(guid.toString())) {
        m_menu->removeAction(item);
        // removeAction() takes the item out of the menu without deleting it; the deletion waits
        // for the event loop.
        item->deleteLater();
    }
}

void MenuManager::updateMenuForRenamedProfileGuid(const QVariantMap& userInfo) {
    const QVariant guid = userInfo.value(QStringLiteral("profileGuid"));
    const QVariant name = userInfo.value(QStringLiteral("profileName"));
    if (guid.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString)
        return;
    // Only the visible text changes. The guid stays on the item, so later renames and removals
    // still find it.
    if (QAction* item = menuItemForProfile(guid.toString()))
        item->setText(name.toString());
}
