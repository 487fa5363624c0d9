/*
 * Builds the effects panel and keeps it in step with the effects controller. The widgets are made
 * at the first call of view(), while the observers are registered in the constructor, so the
 * callbacks must cope with a gallery that does not exist yet. Changes of settings reach the
 * gallery through the property observer; changes of what is applied arrive as a notification that
 * also updates the list's selection.
 */
#include "QuorbitEditor/Effects/EffectsPanelView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Effects/EffectsArrayController.h"
#include "QuorbitEditor/Effects/EffectsController.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

} // namespace

EffectsPanelBackgroundView::EffectsPanelBackgroundView(QWidget* parent) : QWidget(parent) {
    // The colours are read from the theme at every paint, so a repaint is all a theme change
    // needs.
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            qOverload<>(&QWidget::update));
}

void EffectsPanelBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    painter.fillRect(rect(), theme.mainPanelColor());
    painter.fillRect(QRectF(0, 0, 0.5, height()), theme.darkPanelColor());
}

EffectsSplitView::EffectsSplitView(QWidget* parent) : VistrelSplitView(parent) {
    // Registered before the key is set below, so a split view with no stored size already finds
    // 300 under it.
    registerDefaults();
    setObjectName(QStringLiteral("EffectsSplitView"));
    setTopTitle(localized("Quick Effects"));
    setBottomTitle(localized("Effect Styles"));
    setUserDefaultsKey(QString::fromLatin1(kExpandedSizeKey));
    setHasGallery(true);
}

void EffectsSplitView::registerDefaults() {
    Platform::UserDefaults::standardUserDefaults().registerDefaults(
        {{QString::fromLatin1(kExpandedSizeKey), 300.0f}});
}

void EffectsSplitView::helpButtonPressed() {
    if (!helpButton())
        return;
    // The target is set before the press is passed on, because the press is what uses it.
    helpButton()->setRedirectTarget(QString::fromLatin1(kHelpRedirect));
    helpButton()->buttonPressed();
}

EffectsPanelView::EffectsPanelView(EffectsController& effectsController,
                                   EffectsCollectionView::IconProvider icons, QObject* parent)
    : QObject(parent), m_effectsController(effectsController), m_icons(std::move(icons)),
      m_arrayController(std::make_shared<EffectsArrayController>(&effectsController)),
      m_galleryController(&effectsController) {
    // The settings panels' previews draw their effect on the sample as a style of one effect.
    EffectPreviewDrawing::setDrawer([](const EffectRef& effect, const QSize& size) {
        // The drawer works on a copy, so drawing a preview leaves the panel's own effect alone.
        EffectGalleryObjectDrawer drawer;
        drawer.applyEffect(effect->copyEffect());
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before anything is drawn over it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawer.drawForGalleryInRect(painter, QRectF(QPointF(), QSizeF(size)));
        return image;
    });
    // Registered under this object's address, which the destructor uses to remove it.
    effectsController.addPropertyChangeObserver(this, [this] {
        if (m_gallery)
            m_gallery->propertyChanged();
    });
    // The controller shows what the document carries (a toggle, undo, another document).
    m_stateObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(EffectsControllerProtocol::kEffectStateChangeNotification),
        &effectsController, [this](const Platform::Notification&) {
            m_arrayController->mirrorSelection();
            if (m_gallery)
                m_gallery->propertyChanged();
        });
}

EffectsPanelView::~EffectsPanelView() {
    m_effectsController.removePropertyChangeObserver(this);
    EffectPreviewDrawing::setDrawer({});
    // The widgets hold references to the array and gallery controllers, so they are deleted here,
    // while those members still exist. If a parent has already deleted the view, the pointer is
    // null and this does nothing.
    delete m_view.data();
}

QWidget* EffectsPanelView::view() {
    // The guarded pointer turns null when the view is deleted elsewhere, so the next call builds a
    // new one.
    if (!m_view)
        buildView();
    return m_view;
}

void EffectsPanelView::buildView() {
    m_view = new EffectsPanelBackgroundView;
    m_view->setObjectName(QStringLiteral("EffectsView"));
    auto* layout = new QVBoxLayout(m_view);
    // The one-point left margin keeps the split view off the line the background paints along that
    // edge.
    layout->setContentsMargins(1, 0, 0, 0);
    layout->setSpacing(0);
    m_splitView = new EffectsSplitView(m_view);
    auto* listPane = new QWidget(m_splitView);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, int(m_splitView->dividerThickness()), 0, 0);
    listLayout->setSpacing(0);
    m_listScroll = new QScrollArea(listPane);
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new EffectsCollectionView(*m_arrayController, m_icons);
    // The scroll area takes ownership of the list, which is why it is created without a parent;
    // the gallery below is handled the same way.
    m_listScroll->setWidget(m_list);
    listLayout->addWidget(m_listScroll, 1);
    m_stylesPane = new QWidget(m_splitView);
    m_stylesPane->setObjectName(QStringLiteral("EffectStylesPane"));
    auto* stylesLayout = new QVBoxLayout(m_stylesPane);
    stylesLayout->setContentsMargins(0, 0, 0, 0);
    auto* galleryScroll = new QScrollArea(m_stylesPane);
    galleryScroll->setFrameShape(QFrame::NoFrame);
    galleryScroll->setWidgetResizable(true);
    galleryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gallery = new EffectsGalleryCollectionView(m_galleryController);
    galleryScroll->setWidget(m_gallery);
    stylesLayout->addWidget(galleryScroll, 1);
    // The order matters: the list pane becomes index 0, the one setCollapsible names, and
    // awakeFromNib runs once both panes are in place.
    m_splitView->addWidget(listPane);
    m_splitView->addWidget(m_stylesPane);
    m_splitView->setCollapsible(0, false);
    m_splitView->awakeFromNib();
    layout->addWidget(m_splitView, 1);
}
