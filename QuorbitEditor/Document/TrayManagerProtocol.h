#pragma once

#include "QuorbitEditor/Document/DocumentAddRemoveListener.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Platform {
class Object;
}

// What the document controller uses of the recent-captures tray. The tray listens to the
// controller's list while it follows document changes.
class TrayManagerProtocol : public DocumentAddRemoveListener {
public:
    static constexpr qsizetype kNotFound = -1;

    // The selected item's position, kNotFound without a selection.
    virtual qsizetype selectionIndex() const = 0;
    virtual bool hasMultiSelection() const = 0;
    // The position of the document's item, kNotFound when it has none.
    virtual qsizetype indexOf(const std::shared_ptr<MediaDocument>& document) const = 0;
    virtual void startListeningForDocumentChanges() = 0;
    virtual void stopListeningForDocumentChanges() = 0;
    virtual void removeTrayItemForDocument(const std::shared_ptr<MediaDocument>& document) = 0;
    // Archives the tray items now.
    virtual void writeOutData() = 0;
    virtual void updateURLOfTrayItemDocument(const std::shared_ptr<MediaDocument>& document,
                                             const QString& path) = 0;
    virtual void openFileURLsInTray(const QStringList& paths) = 0;
    // Puts `document` in place of the entry of its file, at the same position (added when it
    // has none); shown again in the window when that entry was the one shown last.
    virtual void refreshDocument(const std::shared_ptr<MediaDocument>& document) = 0;
    virtual void moveSelectionToTrash() = 0;

    // What the editor window asks of the tray. The items' order is the order of the open
    // documents the window moves through.
    virtual qsizetype itemCount() const = 0;
    // The document of the item at `index`; none outside the items.
    virtual std::shared_ptr<MediaDocument> documentAt(qsizetype index) const = 0;
    // Selects the item; its document becomes the window's current document (the window's
    // selection handler). False when there is no such item.
    virtual bool selectTrayItem(qsizetype index, bool shouldDisplay) = 0;
    // Selects the document's item, after the window has switched to it.
    virtual void selectNewDocument(const std::shared_ptr<MediaDocument>& document) = 0;
    virtual qsizetype selectionCount() const = 0;
    virtual QStringList selectedURLs() const = 0;
    // The canvas controller kept on an item, so a document switched back to keeps its
    // selection and tool state; none outside the items.
    virtual std::shared_ptr<Platform::Object> associatedImageController(qsizetype index) const = 0;
    virtual void setAssociatedImageController(qsizetype index,
                                              std::shared_ptr<Platform::Object> controller) = 0;
    // Closes the selected items' documents when the document's item is among them, else
    // that document alone (the window's close handler).
    virtual void closeSelectedItemsForDocument(const std::shared_ptr<MediaDocument>& document) = 0;
    // Drops the items of blank documents, when the window closes.
    virtual void removeBlankItems() = 0;
    // Drops the items whose files are gone.
    virtual void verifyAllTrayDocumentPaths() = 0;
    // The height of the tray when shown.
    virtual int heightOfTrayView() const = 0;
    virtual void clearHoverItem() = 0;
    // The window lost focus.
    virtual void windowDidResignMain() = 0;
    virtual bool shouldEnableCombineImages() const = 0;
    virtual void combineSelectedImages() = 0;

    // How the tray reaches the window: making a document current and closing one.
    struct WindowHandlers {
        std::function<void(const std::shared_ptr<MediaDocument>& document)> setDocument;
        std::function<void(const std::shared_ptr<MediaDocument>& document)> closeDocument;
    };
    virtual void setWindowHandlers(WindowHandlers handlers) = 0;
};
