#include "QuorbitEditor/App/MenuManager.h"

#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/Sharing/OutputMessageManager.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

MenuManager::MenuManager(QMenuBar& bar, EditorWindowProtocol& window) : m_window(window) {
    m_menu = new QMenu(QLatin1Char('&') + QCoreApplication::translate("EditorMenus", "Share"), &bar);
    m_menu->setObjectName(QStringLiteral("Share"));
    const QList<QAction*> menus = bar.actions();
    bar.insertMenu(menus.size() > 1 ? menus.at(1) : nullptr, m_menu);
    // The shown capture decides the menu each time it opens; the tray's and library's
    // selections only while no capture shows.
    QObject::connect(m_menu, &QMenu::aboutToShow, m_menu, [this] {
        if (const auto document = m_window.currentDocument()) {
            m_selection = Selection::Document;
            m_path = document->fileURL();
            m_type = document->sharingUTIType();
        }
        refreshShareList();
    });
    // A share's failure is told on this window.
    OutputMessageManager::sharedOutputMessageManager().setAlertPresenter(
        [this](const Platform::Alert& alert, std::function<void(int)> done) { m_window.showAlert(alert, std::move(done)); });
    refreshShareList();
    // The library's context menu has the same entries for its one selected file.
    LibraryViewController::setShareMenuBuilder([](QMenu& menu, const QString& path) {
        fillShareMenu(menu, SharingManagerEditor::sharedMangerEditor().shareMenuForItemWithFileURL(path));
    });
}

MenuManager::~MenuManager() {
    LibraryViewController::setShareMenuBuilder({});
    OutputMessageManager::sharedOutputMessageManager().setAlertPresenter({});
}

void MenuManager::configureForDocumentURL(const QString& path) {
    m_selection = Selection::Document;
    m_path = path;
    m_type.clear();
    refreshShareList();
}

void MenuManager::configureForMultiSelection() {
    m_selection = Selection::Multiple;
    refreshShareList();
}

void MenuManager::configureForEmptySelection() {
    m_selection = Selection::Empty;
    refreshShareList();
}

void MenuManager::refreshShareList() {
    SharingManagerEditor& sharing = SharingManagerEditor::sharedMangerEditor();
    switch (m_selection) {
    case Selection::Document:
        fill(sharing.shareMenuForItemWithFileURL(m_path, m_type));
        break;
    case Selection::Multiple:
        fill(sharing.shareMenuForMultiSelection());
        break;
    case Selection::Empty:
        fill(sharing.shareMenuForEmptySelection());
        break;
    }
}

void MenuManager::fill(const QList<ShareMenuEntry>& entries) {
    if (m_menu)
        fillShareMenu(*m_menu, entries);
}

void MenuManager::fillShareMenu(QMenu& menu, const QList<ShareMenuEntry>& entries) {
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
        if (entry.kind == ShareMenuEntry::Kind::History)
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Alt+S")));
        QObject::connect(action, &QAction::triggered, &menu, [entry] {
            SharingManagerEditor::sharedMangerEditor().performShareMenuEntry(entry);
        });
    }
}
