/*
 * Builds the panel around a gallery: a collection view with a shaded strip below it and, depending
 * on the layout, a search field or a hint for an empty favourites list. It owns the manager and
 * ties it to a tool controller, which acts as the manager's delegate. Binding makes the manager
 * read its items at once, so the constructor does it after the widgets exist. Search text flows
 * from the field to the manager, and the number of results comes back as a notification. A second,
 * simpler panel shows just a message.
 */
#include "QuorbitEditor/Galleries/GalleryViewController.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/ColoredBackgroundView.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Galleries/GalleryCollectionView.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

} // namespace

GalleryViewController::GalleryViewController(GalleryManagerDelegate* toolController,
                                             std::unique_ptr<GalleryManager> manager, Layout layout,
                                             QObject* parent)
    : QObject(parent), m_manager(std::move(manager)), m_layout(layout) {
    // Created without a parent; the destructor deletes it, and the child widgets go with it.
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("GalleryPanel"));
    auto* column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only this layout gets a search field and a "No Results" label, so the code that uses them
    // tests for null first.
    if (layout == Layout::Searching) {
        m_searchField = new QLineEdit(m_view);
        m_searchField->setObjectName(QStringLiteral("GallerySearchField"));
        m_searchField->setClearButtonEnabled(true);
        column->addWidget(m_searchField);
        connect(m_searchField, &QLineEdit::textChanged, this, [this] { search(); });
        // The search itself runs at every change of the text; the usage count rises only when
        // editing ends with some text left in the field.
        connect(m_searchField, &QLineEdit::editingFinished, this, [this] {
            if (!m_searchField->text().isEmpty())
                DataCollector::sharedDataCollector().incrementKey(
                    QStringLiteral("Stamp Search Filter Changed"), QStringLiteral("Tools"));
        });
        auto* noResults = new QLabel(localized("No Results"), m_view);
        noResults->setAlignment(Qt::AlignCenter);
        noResults->hide();
        m_noSearchResultsView = noResults;
        column->addWidget(noResults);
    }
    m_collectionView = new GalleryCollectionView(m_view);
    column->addWidget(m_collectionView, 1);
    if (layout == Layout::Favorites) {
        m_favoritesText =
            new QLabel(localized("Star a Quick Style of any tool to keep it here."), m_view);
        m_favoritesText->setWordWrap(true);
        m_favoritesText->setAlignment(Qt::AlignCenter);
        m_favoritesHint = m_favoritesText;
        // The hint has the same stretch as the collection view. viewWillAppear shows one of the
        // two, and that one fills the panel.
        column->addWidget(m_favoritesText, 1);
    }
    m_bottomView = new ColoredBackgroundView(m_view);
    m_bottomView->setFixedHeight(6);
    auto* shadow = new QGraphicsDropShadowEffect(m_bottomView);
    // An alpha of 102 out of 255 makes the shadow 40 percent opaque.
    shadow->setColor(QColor(0, 0, 0, 102));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(2);
    m_bottomView->setGraphicsEffect(shadow);
    column->addWidget(m_bottomView);
    m_searchObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(GalleryManager::kToolSearchResultsNotification), nullptr,
        [this](const Platform::Notification& notification) {
            if (!m_noSearchResultsView)
                return;
            const QVariant count = notification.userInfo.value(
                QString::fromLatin1(GalleryManager::kToolSearchResultsCountKey));
            // A missing count is treated like 0 and shows the label; a count of 3 hides it.
            m_noSearchResultsView->setVisible(!(count.isValid() && count.toLongLong() > 0));
        });
    updateUIColors();
    // Waking: the manager's delegate, the tool controller's manager, the manager's view.
    m_toolController = toolController;
    // The collection view knows its manager before setDelegate below reads the items and starts
    // reloading and selecting.
    m_collectionView->setGalleryManager(m_manager.get());
    if (toolController) {
        toolController->setGalleryManager(m_manager.get());
        m_manager->setDelegate(toolController);
    }
    viewWillAppear();
}

// Makes an empty widget with no manager, collection view or search field. The QuickStyles layout
// keeps viewWillAppear away from the collection view, which it uses unchecked for favourites.
GalleryViewController::GalleryViewController(GalleryManagerDelegate* toolController, OwnLayout,
                                             QObject* parent)
    : QObject(parent), m_toolController(toolController), m_layout(Layout::QuickStyles) {
    m_view = new QWidget;
}

// Takes the links apart before the objects. The tool controller gives up its manager pointer, the
// manager its delegate and the collection view its manager; then the widgets are deleted, and the
// manager goes last.
GalleryViewController::~GalleryViewController() {
    m_searchObservation = {};
    if (m_toolController)
        m_toolController->setGalleryManager(nullptr);
    setToolController(nullptr);
    if (m_collectionView)
        m_collectionView->setGalleryManager(nullptr);
    delete m_view.data();
    m_manager.reset();
}

QWidget* GalleryViewController::bottomView() const {
    return m_bottomView;
}

void GalleryViewController::setToolController(GalleryManagerDelegate* toolController) {
    if (toolController == m_toolController)
        return;
    m_toolController = toolController;
    // Reads the new controller's items at once, or just unbinds when the controller is null.
    if (m_manager)
        m_manager->setDelegate(toolController);
    if (toolController)
        toolController->setGalleryManager(m_manager.get());
    // The field is emptied silently, then one explicit search passes the empty text, so an old
    // filter does not carry over to the new controller.
    clearSearchField();
    search();
}

// Unlike setToolController, this makes no call of its own on the controller. Once the pointer is
// null, the destructor does not call it either.
void GalleryViewController::forgetToolController() {
    m_toolController = nullptr;
    if (m_manager)
        m_manager->setDelegate(nullptr);
}

void GalleryViewController::clearSearchField() {
    if (!m_searchField)
        return;
    // Clearing would otherwise emit textChanged and start a search from here.
    const QSignalBlocker quiet(m_searchField);
    m_searchField->clear();
}

void GalleryViewController::search() {
    // Galleries that do not search ignore the text.
    if (m_manager && m_searchField)
        m_manager->searchWithString(m_searchField->text());
}

void GalleryViewController::viewWillAppear() {
    clearSearchField();
    if (m_layout == Layout::Favorites && m_manager) {
        // Decided anew at each appearance, since favourites may have been added or removed in
        // between.
        const bool empty = m_manager->arrangedObjects().isEmpty();
        m_collectionView->setVisible(!empty);
        if (m_favoritesHint)
            m_favoritesHint->setVisible(empty);
    }
}

// Colours are read from the theme at the time of the call, so a theme change needs another call.
void GalleryViewController::updateUIColors() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    if (m_bottomView)
        m_bottomView->setBackgroundColor(theme.mainPanelColor());
    if (m_favoritesText) {
        // The palette is copied and set back with one role changed, which keeps the label's other
        // colours.
        QPalette colours = m_favoritesText->palette();
        colours.setColor(QPalette::WindowText, theme.textFadedColor());
        m_favoritesText->setPalette(colours);
    }
}

// Message panel.

MessageViewController::MessageViewController(const QString& message, double padding,
                                             QObject* parent)
    : QObject(parent) {
    m_view = new QWidget;
    auto* layout = new QVBoxLayout(m_view);
    // The fraction is cut off: a padding of 12.7 gives margins of 12 on all four sides.
    const int margin = int(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    m_label = new QLabel(m_view);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    // Comes last because setMessage writes into the label.
    setMessage(message);
}

MessageViewController::~MessageViewController() {
    delete m_view.data();
}

void MessageViewController::setMessage(const QString& message) {
    m_message = message;
    m_label->setText(message);
}

// Read back from the layout, so these are the whole-pixel margins in use, not the padding passed
// in.
QMargins MessageViewController::padding() const {
    return m_view->layout()->contentsMargins();
}
