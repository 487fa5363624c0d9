#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class EditorDocumentController;
class QMimeData;
class TrayItem;

namespace Platform {
class ArrayController;
}

// The recent-captures tray: the ordered items (front first), their selection and the
// document the editor shows. It follows the document controller, so every document opened
// or made gets an item at the front and every document closed loses it; ages old untouched
// items out beyond 25; drops items whose files are gone and says so once; opens files
// dropped on it; and writes the list to "TrayContents.bin" 15 seconds after a change (and
// when the window asks), reading it back at start-up. Opening an item's document never runs
// a nested loop: the open is asynchronous and clicks meanwhile are served in order after it.
// Main thread.
class TrayManager : public QObject, public TrayManagerProtocol {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxOptimalTrayCount = 25;
    static constexpr std::chrono::seconds kAgingInterval{4 * 60 * 60};
    static constexpr std::chrono::seconds kArchiveDelay{15};
    static constexpr std::chrono::seconds kOpenTimeout{30};
    static constexpr std::chrono::milliseconds kIncompatibleAlertDelay{100};
    static constexpr const char* kSuppressMissingFilesAlertKey = "SuppressMissingFilesAlertKey";
    static constexpr const char* kArchiveFileName = "TrayContents.bin";
    static constexpr int kTrayHeight = 110;

    // What the tray reaches of the rest of the editor; each may stay empty.
    struct Services {
        // "TrayContents.bin" in the shared container's product folder when empty.
        QString archivePath;
        // Alerts; the default runs a modal alert.
        std::function<void(const Platform::Error& error)> showError;
        // The missing-captures alert: answers whether its check box was ticked.
        std::function<bool()> showMissingFilesAlert;
        // The delete warning: true to go on.
        std::function<bool(qsizetype count, bool hasUnsavedChanges)> confirmDelete;
        // The number of selected items changed.
        std::function<void(qsizetype count)> selectionChanged;
        // A web address dropped on the tray.
        std::function<void(const QString& url)> processURL;
        // "Incompatible File" for a document saved by a newer version: true to open a copy.
        std::function<bool()> confirmIncompatibleCopy;
        // Replaces the Combine Images window (tests).
        std::function<void()> combineImages;
        // "Your selection contains unsupported files": true to combine only the images.
        std::function<bool()> confirmCombineUnsupported;
        std::function<void()> batchExport;
    };

    TrayManager(EditorDocumentController& controller,
                Platform::Clock& clock = Platform::Clock::system(), Services services = {});
    ~TrayManager() override;

    Services& services() { return m_services; }
    EditorDocumentController& documentController() const { return m_controller; }
    static void registerArchiveClasses();
    QString archivePath() const;

    // Persistence.
    void loadTrayData();
    void writeOutData() override;
    void fireArchiveTimerAsNeeded();
    bool archiveWriteIsPending() const { return m_archiveTimer.isActive(); }

    // The document controller's listener.
    void documentAdded(const std::shared_ptr<MediaDocument>& document, bool shouldSelect,
                       qsizetype index) override;
    void documentRemoved(const std::shared_ptr<MediaDocument>& document) override;
    void startListeningForDocumentChanges() override;
    void stopListeningForDocumentChanges() override;

    // Queries.
    QList<std::shared_ptr<TrayItem>> arrangedTrayItems() const;
    std::shared_ptr<TrayItem> itemAt(qsizetype index) const;
    qsizetype itemCount() const override;
    qsizetype selectionIndex() const override;
    QList<int> selectionIndexes() const;
    QList<std::shared_ptr<TrayItem>> selectedItems() const;
    bool hasMultiSelection() const override { return selectionCount() > 1; }
    qsizetype selectionCount() const override;
    bool isItemSelected(const std::shared_ptr<TrayItem>& item) const;
    QStringList selectedURLs() const override;
    QStringList selectedImageURLs() const;
    bool isNonImageSelected() const;
    qsizetype indexOf(const std::shared_ptr<MediaDocument>& document) const override;
    qsizetype indexOfItem(const std::shared_ptr<TrayItem>& item) const;
    std::shared_ptr<TrayItem>
    trayItemForDocument(const std::shared_ptr<MediaDocument>& document) const;
    std::shared_ptr<TrayItem> trayItemForURL(const QString& path) const;
    std::shared_ptr<MediaDocument> documentAt(qsizetype index) const override;
    int heightOfTrayView() const override { return kTrayHeight; }
    bool shouldEnableCombineImages() const override;
    bool shouldEnableBatchExport() const;
    // The items in display order, for the debug log.
    QString logDescription() const;

    // Changing the tray.
    void openFileURLsInTray(const QStringList& paths) override;
    void refreshDocument(const std::shared_ptr<MediaDocument>& document) override;
    void removeTrayItemForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void updateURLOfTrayItemDocument(const std::shared_ptr<MediaDocument>& document,
                                     const QString& path) override;
    void closeTrayItem(const std::shared_ptr<TrayItem>& item);
    void closeSelectedItemsForItem(const std::shared_ptr<TrayItem>& item);
    void closeSelectedItemsForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void closeAllItemsExcept(const std::shared_ptr<TrayItem>& item);
    void removeItemIfBlank(const std::shared_ptr<TrayItem>& item);
    void removeBlankItems() override;
    bool isTrayItemMissing(const std::shared_ptr<TrayItem>& item);
    void verifyAllTrayDocumentPaths() override;
    void trashItem(const std::shared_ptr<TrayItem>& item);
    void trashItems(const QList<std::shared_ptr<TrayItem>>& items);
    void moveSelectionToTrash() override;
    // Drops: file URLs (text/uri-list) of editor document types, or a web address of an image.
    bool canDropStuff(const QMimeData* data) const;
    bool dropStuff(const QMimeData* data);

    // Selection.
    // A click on the item at `index` with the modifiers (Shift extends, Ctrl toggles).
    void selectItem(qsizetype index, Qt::KeyboardModifiers modifiers);
    bool selectTrayItem(qsizetype index, bool shouldDisplay) override;
    bool selectTrayItem(const std::shared_ptr<TrayItem>& item, bool shouldDisplay);
    void selectNewDocument(const std::shared_ptr<MediaDocument>& document) override;
    void selectItemAtIndex(qsizetype index);
    // Whether an open of an item's document is still under way.
    bool selectionInProgress() const { return m_selectDepth > 0; }
    qsizetype pendingSelectionCount() const { return m_pendingSelections.size(); }

    std::shared_ptr<Platform::Object> associatedImageController(qsizetype index) const override;
    void setAssociatedImageController(qsizetype index,
                                      std::shared_ptr<Platform::Object> controller) override;
    void clearHoverItem() override { emit hoverCleared(); }
    void windowDidResignMain() override { emit hoverCleared(); }
    void combineSelectedImages() override;
    void setWindowHandlers(WindowHandlers handlers) override { m_window = std::move(handlers); }

    // The editor window's index of the item it showed last (kNotFound after a missing-captures
    // alert), lowered as items before it go.
    qsizetype lastSelectedTrayIndex() const { return m_lastSelectedIndex; }

signals:
    // The items or their order changed.
    void itemsChanged();
    // The selection changed.
    void selectionIndexesChanged();
    void scrollToIndex(int index);
    void hoverCleared();

private:
    void insertItem(const std::shared_ptr<TrayItem>& item, qsizetype index);
    void removeItem(const std::shared_ptr<TrayItem>& item);
    void setSelection(const QList<int>& indexes);
    void ageTrayItemsAndRemoveThem();
    void displayMissingFilesAlert();
    void updateSelectedItem(const std::shared_ptr<TrayItem>& item);
    void finishSelection(const std::shared_ptr<TrayItem>& item,
                         const std::shared_ptr<MediaDocument>& document,
                         const Platform::Error& error, bool timedOut);
    void serveNextPendingSelection();
    void notifySelectionChanged();
    void validateDocument(const std::shared_ptr<MediaDocument>& document,
                          const std::shared_ptr<TrayItem>& item);
    void refreshLoadedItems();

    EditorDocumentController& m_controller;
    Platform::Clock& m_clock;
    Services m_services;
    std::shared_ptr<Platform::ArrayController> m_arrayController;
    QList<std::shared_ptr<TrayItem>> m_mostRecentCommandItems;
    std::weak_ptr<TrayItem> m_lastShiftItem;
    Platform::Timer m_archiveTimer;
    Platform::Timer m_openTimer;
    Platform::Timer m_refreshTimer;
    std::vector<Platform::Timer> m_incompatibleTimers;
    bool m_listening = false;
    int m_selectDepth = 0;
    // Bumped by every open, so a late answer to an open that timed out changes nothing.
    quint64 m_openGeneration = 0;
    QList<std::weak_ptr<TrayItem>> m_pendingSelections;
    qsizetype m_lastSelectedIndex = kNotFound;
    WindowHandlers m_window;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
