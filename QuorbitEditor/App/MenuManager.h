#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Document/ShareMenuProvider.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class EditorWindowProtocol;
class QAction;
class QMenu;
class QMenuBar;
struct ShareMenuEntry;

namespace Platform {
class DispatchQueue;
}

// The Share menu of the editor's menu bar: the outputs that take the shown capture, or the
// tray's or library's selection when they tell it. Asking every output whether it takes a
// type may be slow, so menus are built one after another on a serial queue of their own and
// installed on the main thread in the same order: the last configuration's menu is the one
// that stays. An output removed or renamed while its menu is installed is followed there.
class MenuManager : public ShareMenuProvider {
public:
    static constexpr const char* kQueueLabel = "com.korvane.vistrel.menumanager";
    // Builds the menu of one file (none: an empty or multiple selection); any thread.
    using MenuBuilder = std::function<QList<ShareMenuEntry>(
        const std::optional<QString>& path, bool isMultiSelect, const QString& type)>;

    // Adds the Share menu after File; menus come from the editor's sharing manager.
    MenuManager(QMenuBar& bar, EditorWindowProtocol& window, MenuBuilder builder = {});
    ~MenuManager() override;

    void configureForDocumentURL(const QString& path) override;
    void configureForMultiSelection() override;
    void configureForEmptySelection() override;
    void configureForDocumentURL(const std::optional<QString>& path, bool isMultiSelect,
                                 const QString& type = {});
    // Builds the menu again for the file last configured; nothing after an empty or a
    // multiple selection.
    void refreshShareList();

    QMenu* shareMenu() const { return m_menu; }
    std::optional<QString> documentURL() const { return m_documentURL; }
    // The installed item of an output; null when the menu shown has none.
    QAction* menuItemForProfile(const QString& profileGuid) const;
    // Fills a menu with Share entries that run when chosen.
    static void fillShareMenu(QMenu& menu, const QList<ShareMenuEntry>& entries);

private:
    void install(const QList<ShareMenuEntry>& entries);
    void updateMenuForRemovedProfileGuid(const QVariantMap& userInfo);
    void updateMenuForRenamedProfileGuid(const QVariantMap& userInfo);

    QPointer<QMenu> m_menu;
    EditorWindowProtocol& m_window;
    MenuBuilder m_builder;
    std::shared_ptr<Platform::DispatchQueue> m_queue;
    // Tasks of the queue hold it weakly: a menu built after the manager went is dropped.
    std::shared_ptr<MenuManager*> m_self;
    std::optional<QString> m_documentURL;
    QString m_documentType;
    Platform::ObserverToken m_removed;
    Platform::ObserverToken m_renamed;
    Platform::ObserverToken m_added;
};
