#pragma once

#include "QuorbitEditor/Document/DocumentAddRemoveListener.h"

#include <QString>
#include <QStringList>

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
    virtual void moveSelectionToTrash() = 0;
};
