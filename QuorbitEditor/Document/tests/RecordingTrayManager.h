#pragma once

#include "QuorbitEditor/Document/TrayManagerProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>

class EditorDocumentController;

// A tray for the tests of the controller and the window: a list of items (document and
// location) that follows the document controller while it listens, a selection, and a
// record of the calls the tray would act on. At creation it becomes the controller's tray
// and starts listening.
class RecordingTrayManager : public TrayManagerProtocol {
public:
    struct Item {
        std::weak_ptr<MediaDocument> document;
        QString path;
        std::shared_ptr<Platform::Object> imageController;
    };
    static constexpr int kTrayHeight = 110;

    explicit RecordingTrayManager(EditorDocumentController& controller);
    ~RecordingTrayManager() override;

    void documentAdded(const std::shared_ptr<MediaDocument>& document, bool shouldSelect,
                       qsizetype index) override;
    void documentRemoved(const std::shared_ptr<MediaDocument>& document) override;
    qsizetype selectionIndex() const override {
        return m_selection.isEmpty() ? kNotFound : m_selection.first();
    }
    bool hasMultiSelection() const override { return m_selection.size() > 1; }
    void startListeningForDocumentChanges() override;
    void stopListeningForDocumentChanges() override;
    void removeTrayItemForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void writeOutData() override;
    void updateURLOfTrayItemDocument(const std::shared_ptr<MediaDocument>& document,
                                     const QString& path) override;
    void openFileURLsInTray(const QStringList& paths) override;
    void refreshDocument(const std::shared_ptr<MediaDocument>& document) override;
    void moveSelectionToTrash() override;

    qsizetype itemCount() const override { return m_items.size(); }
    std::shared_ptr<MediaDocument> documentAt(qsizetype index) const override;
    bool selectTrayItem(qsizetype index, bool shouldDisplay) override;
    void selectNewDocument(const std::shared_ptr<MediaDocument>& document) override;
    qsizetype selectionCount() const override { return m_selection.size(); }
    QStringList selectedURLs() const override;
    std::shared_ptr<Platform::Object> associatedImageController(qsizetype index) const override;
    void setAssociatedImageController(qsizetype index,
                                      std::shared_ptr<Platform::Object> controller) override;
    void closeSelectedItemsForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void removeBlankItems() override;
    void verifyAllTrayDocumentPaths() override;
    int heightOfTrayView() const override { return kTrayHeight; }
    void clearHoverItem() override { m_events.append(QStringLiteral("clear hover")); }
    void windowDidResignMain() override { m_events.append(QStringLiteral("resign main")); }
    // Two or more selected items.
    bool shouldEnableCombineImages() const override { return m_selection.size() > 1; }
    void combineSelectedImages() override { m_events.append(QStringLiteral("combine")); }
    void setWindowHandlers(WindowHandlers handlers) override { m_window = std::move(handlers); }

    const QList<Item>& items() const { return m_items; }
    qsizetype indexOf(const std::shared_ptr<MediaDocument>& document) const override;
    void setSelection(const QList<qsizetype>& selection) { m_selection = selection; }
    bool isListening() const { return m_listening; }
    // What happened, in order: "added <index> select|keep", "removed", "archived",
    // "url <path>", "open <path>", "trash <path>", "select <index> display|quiet",
    // "selected <index>", "remove blank", "verify", "clear hover", "resign main", "combine".
    const QStringList& events() const { return m_events; }
    void clearEvents() { m_events.clear(); }

private:
    void removeItemAt(qsizetype at);

    EditorDocumentController& m_controller;
    QList<Item> m_items;
    QList<qsizetype> m_selection;
    QStringList m_events;
    bool m_listening = false;
    WindowHandlers m_window;
};
