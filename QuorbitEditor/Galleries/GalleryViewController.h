#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QMargins>
#include <QObject>
#include <QPointer>

#include <memory>

class ColoredBackgroundView;
class GalleryCollectionView;
class GalleryManager;
class GalleryManagerDelegate;
class QLabel;
class QLineEdit;
class QWidget;

// The panel of one gallery under the tool's property panel: the collection view of its manager,
// bound to the tool controller, with a search field and its no-results view where the gallery
// searches, the hint shown while the favourites are empty, and a shaded bottom bar.
class GalleryViewController : public QObject {
    Q_OBJECT
public:
    enum class Layout { QuickStyles, Favorites, Searching };

    GalleryViewController(GalleryManagerDelegate* toolController,
                          std::unique_ptr<GalleryManager> manager,
                          Layout layout = Layout::QuickStyles, QObject* parent = nullptr);
    ~GalleryViewController() override;

    QWidget* view() const { return m_view; }
    GalleryManager* galleryManager() const { return m_manager.get(); }
    GalleryCollectionView* collectionView() const { return m_collectionView; }
    GalleryManagerDelegate* toolController() const { return m_toolController; }
    void setToolController(GalleryManagerDelegate* toolController);
    // The tool controller went first: nothing is told on the way out.
    void forgetToolController();

    QLineEdit* searchField() const { return m_searchField; }
    QWidget* noSearchResultsView() const { return m_noSearchResultsView; }
    QWidget* favoritesHint() const { return m_favoritesHint; }
    QWidget* bottomView() const;
    void clearSearchField();
    void search();
    // Before the panel shows: the search field empties; on the Favorites tool the gallery hides
    // while it has no item, letting the hint show through.
    void viewWillAppear();

protected:
    // A panel that lays out its own view: the tool controller alone, with no gallery, search
    // or bottom bar.
    struct OwnLayout {};
    GalleryViewController(GalleryManagerDelegate* toolController, OwnLayout,
                          QObject* parent = nullptr);

private:
    void updateUIColors();

    GalleryManagerDelegate* m_toolController = nullptr;
    std::unique_ptr<GalleryManager> m_manager;
    Layout m_layout;
    QPointer<QWidget> m_view;
    GalleryCollectionView* m_collectionView = nullptr;
    QLineEdit* m_searchField = nullptr;
    QWidget* m_noSearchResultsView = nullptr;
    QWidget* m_favoritesHint = nullptr;
    QLabel* m_favoritesText = nullptr;
    ColoredBackgroundView* m_bottomView = nullptr;
    Platform::ObserverToken m_searchObservation;
};

// A line or paragraph of text with an even margin around it, for the popovers of the selection
// panels.
class MessageViewController : public QObject {
    Q_OBJECT
public:
    MessageViewController(const QString& message, double padding, QObject* parent = nullptr);
    ~MessageViewController() override;
    QWidget* view() const { return m_view; }
    QLabel* messageLabel() const { return m_label; }
    QString message() const { return m_message; }
    void setMessage(const QString& message);
    // Left, top, right, bottom.
    QMargins padding() const;

private:
    QPointer<QWidget> m_view;
    QLabel* m_label = nullptr;
    QString m_message;
};
