#pragma once

#include "Platform/Desktop/CommandRouter.h"
#include "QuorbitEditor/Document/DocumentAddRemoveListener.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"

#include <QMainWindow>

#include <memory>

class EditorDocumentController;
class EditorScrollView;
class ImageController;
class ImageDocument;
class QLabel;
class QStackedWidget;

// The editor's one window: the canvas of the document it shows, the menus and their keys.
// The document controller talks to it through EditorWindowProtocol; alerts are
// window-modal dialogs on it.
class EditorWindow : public QMainWindow, public EditorWindowProtocol, public DocumentAddRemoveListener {
public:
    // Posted once each time the window starts showing another document; no object.
    static inline const QString kDocumentChangedNotification =
        QStringLiteral("documentChangedNotification");

    explicit EditorWindow(EditorDocumentController& documents);
    ~EditorWindow() override;

    // The window title of a document: its name without ".vistproj", " (view only)" when its
    // file cannot be written.
    static QString titleForDocument(const MediaDocument* document);

    bool isWindowVisible() const override;
    bool isEditorWindowFrontMost() const override;
    bool isLibraryShowing() const override { return false; }
    void showAlert(const Platform::Alert& alert, AlertCompletion completion) override;
    std::shared_ptr<MediaDocument> currentDocument() const override { return m_current.lock(); }
    void showDocument(const std::shared_ptr<MediaDocument>& document) override;
    void activateEditorWindow() override;
    void displayEditorIfHiddenDuringLaunch() override;
    void switchToLibraryIfNecessary() override {}
    void refreshLibraryLocation() override {}
    void revealDocsInLibrary(const QStringList&, bool) override {}
    void revealInFileManager(const QString& path) override;
    void runOpenPanel(const QStringList& types, OpenPanelCompletion completion) override;
    void runNewImagePrompt(NewImageCompletion completion) override;

    void documentAdded(const std::shared_ptr<MediaDocument>& document, bool shouldSelect,
                       qsizetype index) override;
    void documentRemoved(const std::shared_ptr<MediaDocument>& document) override;

    // Next (+1) or previous (-1) document of the controller's list, wrapping around.
    void switchDocument(int step);
    // Reads the document's file again and shows it in place of the edited one.
    void revertDocumentToSaved();
    void updateTitle();
    // A document's place among the tray's items; not found (never 0) when it has no item.
    qsizetype indexOfDocument(const std::shared_ptr<MediaDocument>& document) const;
    qsizetype indexOfCurrentDocument() const { return indexOfDocument(m_current.lock()); }
    EditorScrollView* scrollView() const { return m_scrollView; }
    Platform::CommandRouter& router() { return m_router; }
    // The canvas controller of the document shown; none while no image document shows.
    const std::shared_ptr<ImageController>& imageController() const { return m_controller; }
    // False while no image document shows.
    bool textModificationsAllowed() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildRouter();

    Platform::CommandRouter m_router;

    EditorDocumentController& m_documents;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_empty = nullptr;
    EditorScrollView* m_scrollView = nullptr;
    std::shared_ptr<ImageController> m_controller;
    std::weak_ptr<MediaDocument> m_current;
};
