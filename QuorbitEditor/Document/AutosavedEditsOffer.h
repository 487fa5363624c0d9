#pragma once

#include "Platform/Core/Error.h"

#include <QList>
#include <QString>

class EditorDocumentController;

// At start: the edits of documents elsewhere that an autosave kept and that are newer than their
// file (the editor stopped before they were saved or thrown away) are offered, one alert each.
// "Restore" makes them the unsaved changes of the file's document, which takes the place of
// the document of that file the start opened (the tray reopens its files itself), never a
// second one beside it; "Keep File" removes them. Main thread.
class AutosavedEditsOffer {
public:
    struct Edit {
        QString copy;
        QString file;
    };
    // The copies of the autosave folder to offer, oldest first.
    static QList<Edit> editsToOffer(const EditorDocumentController& documents);
    // Offers each of editsToOffer in turn, on the controller's window.
    static void offer(EditorDocumentController& documents);
    static bool restore(EditorDocumentController& documents, const Edit& edit,
                        Platform::Error* error);

private:
    static void offerNext(EditorDocumentController& documents, QList<Edit> queue);
};
