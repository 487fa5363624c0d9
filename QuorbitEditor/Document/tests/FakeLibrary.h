#pragma once

#include "QuorbitEditor/Document/LibraryProtocol.h"

#include <QPointer>
#include <QStringList>

class QWidget;

// The library for the document controller's tests (the real importer lives above this
// folder). As the file importer it copies files
// into the autosave folder under free names (importing is copying; project files for plain
// images are the library's own work). As the library's view in the editor window it is a
// labelled page that records what the window asks of it.
class FakeLibrary : public LibraryProtocol {
public:
    FakeLibrary() = default;
    ~FakeLibrary() override;
    FakeLibrary(const FakeLibrary&) = delete;
    FakeLibrary& operator=(const FakeLibrary&) = delete;

    QString copyURLIntoLibraryWithFileURL(const QString& path) override;
    QStringList importFileURLsIntoLibraryWithFileURLs(const QStringList& paths) override;

    // The page shown in the window's main area; made on first use, deleted with the stand-in
    // unless its window went first.
    QWidget* view();
    // Loads the items; the library counts as loaded from then on.
    void openLibrary();
    bool libraryHasLoaded() const { return m_loaded; }
    void setLibraryHasLoaded(bool loaded) { m_loaded = loaded; }
    void selectItemWithURLs(const QStringList& paths);
    void activateSearchField();
    void importTranslation();
    void copy();
    void copyAll();
    void share();
    // What the window asked, in order: "open", "select <paths joined by |>", "search",
    // "import translation", "copy", "copy all", "share".
    const QStringList& events() const { return m_events; }

private:
    QPointer<QWidget> m_view;
    bool m_loaded = false;
    QStringList m_events;
};
