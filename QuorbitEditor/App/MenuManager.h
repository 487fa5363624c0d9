#pragma once

#include "QuorbitEditor/Document/ShareMenuProvider.h"

#include <QPointer>
#include <QString>

class EditorWindowProtocol;
class QMenu;
class QMenuBar;
struct ShareMenuEntry;

// The Share menu of the editor's menu bar: the outputs that take the shown capture, or the
// tray's or library's selection when they tell it. Main thread.
class MenuManager : public ShareMenuProvider {
public:
    // Adds the Share menu after File.
    MenuManager(QMenuBar& bar, EditorWindowProtocol& window);
    ~MenuManager() override;

    void configureForDocumentURL(const QString& path) override;
    void configureForMultiSelection() override;
    void configureForEmptySelection() override;
    // Builds the menu again for what it was last configured with.
    void refreshShareList();

    QMenu* shareMenu() const { return m_menu; }
    // Fills a menu with Share entries that run when chosen.
    static void fillShareMenu(QMenu& menu, const QList<ShareMenuEntry>& entries);

private:
    enum class Selection { Document, Multiple, Empty };
    void fill(const QList<ShareMenuEntry>& entries);

    QPointer<QMenu> m_menu;
    EditorWindowProtocol& m_window;
    Selection m_selection = Selection::Empty;
    QString m_path;
    QString m_type;
};
