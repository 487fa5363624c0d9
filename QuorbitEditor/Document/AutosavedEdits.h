#pragma once

#include <QString>

class ImageDocument;

// The edits of a document elsewhere that its autosave keeps in the autosave folder (Save
// operation "autosave elsewhere"): the copy names the document's own file, so that a start
// after a crash finds what never reached that file, and it goes once the person has decided.
// Main thread.
class AutosavedEdits {
public:
    // The attribute on the copy naming the file whose edits it holds (an absolute path).
    static constexpr const char* kFileAttribute = "com.korvane.vistrel.autosavedEditOf";

    // The file whose edits `copy` holds; empty when it names none.
    static QString fileOf(const QString& copy);
    // An autosave of the document of `file` has landed in its autosavedContentsFileURL: the
    // copy is named after the file, or removed when the document holds no edits any more (saved
    // or undone while the copy was written).
    static void written(const ImageDocument& document, const QString& file);
    // The file holds what the person chose (saved, or the document closed): the document's copy
    // goes, and only a copy that is this document's, of its own file.
    static void remove(const ImageDocument& document);
};
