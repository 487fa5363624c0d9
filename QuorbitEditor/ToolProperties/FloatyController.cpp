/*
 * Keeps a small panel of style controls beside the selected objects of an editor canvas. Changes
 * of selection, preference or application state end in selectionChanged(), which hands the objects
 * to the content, lets it choose its rows, and then sizes, places and shows the panel or hides it.
 * Movement takes two other paths: scrolling moves a visible panel at once, while resizes and
 * finished edits hide a misplaced one and start a short timer that leads back to
 * selectionChanged(). Every placement goes through computedPlace(), so the paths agree on where
 * the panel belongs.
 */
#include "QuorbitEditor/ToolProperties/FloatyController.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleLists.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

using Platform::ObjectRef;

// All ordered style keys go to the base class, so a new selection only switches rows on and off.
FloatyViewController::FloatyViewController(QObject* parent)
    : ToolPropertyViewController(nullptr, QStringLiteral("FloatyController"),
                                 StyleLists::orderedKeys(), parent) {}

// Intersects the key sets of the selected objects: {a, b, c} and {b, c, d} leave {b, c}. An object
// that is not a ShapeGraphic counts as an empty set and so empties the result, as does an empty
// selection.
QSet<QString> FloatyViewController::setOfPropertyKeysForSelection() const {
    QSet<QString> keys;
    bool first = true;
    for (const ObjectRef& object : selectedObjects()) {
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        const QSet<QString> own = shape ? shape->setOfFloatyPropertyKeys() : QSet<QString>();
        // The first set is taken whole, because intersecting with the still empty start value
        // would always give nothing.
        keys = first ? own : (keys & own);
        first = false;
    }
    return keys;
}

// The base class must have the new objects first, since the key set is computed from
// selectedObjects(). The old bindings go before any row changes.
void FloatyViewController::setSelectedObjects(const QList<ObjectRef>& objects) {
    ToolPropertyViewController::setSelectedObjects(objects);
    removeBindings();
    // Called for its effect, not its result: the controls must exist before the loop below uses
    // them.
    view();
    const QSet<QString> keys = setOfPropertyKeysForSelection();
    m_shownKeys.clear();
    // Going through the ordered list, not the set, gives m_shownKeys a fixed order, as a QSet has
    // none.
    for (const QString& key : validOrderedKeys()) {
        const bool shown = keys.contains(key);
        controlForKey(key)->setVisible(shown);
        if (QWidget* label = m_labels.value(key))
            label->setVisible(shown);
        if (shown)
            m_shownKeys.append(key);
    }
    // Hidden rows get no binding, and without a tool controller there is nothing to bind to.
    if (!m_shownKeys.isEmpty() && toolController())
        installBindingsWithKeys(m_shownKeys);
}

FloatyController::FloatyController(QWidget* editorWindow, EditorScrollView* scrollView)
    : m_editorWindow(editorWindow), m_scrollView(scrollView),
      m_content(std::make_unique<FloatyViewController>()) {
    // A panel of the editor window that the window manager keeps above it (a window it does
    // not manage would sink below the editor window whenever that is raised); placed by the
    // panel itself, exactly where it is computed, and never given the keyboard.
    m_window = new QWidget(editorWindow,
                           Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_window->setObjectName(QStringLiteral("FloatyWindow"));
    m_window->setWindowTitle(tr("Quick Properties"));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    // A window of its own: it takes no colours from the editor window, so it wears the
    // theme's whole palette itself, again at every change of theme.
    m_window->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    m_window->setAutoFillBackground(true);
    // The panel is a child of the editor window and can be destroyed with it before this object,
    // hence the QPointer test in the handler.
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) {
            if (m_window)
                m_window->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
        });
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content->view()->setParent(m_window);
    layout->addWidget(m_content->view());
    // Each start() begins the 10 ms wait again, so a burst of changes ends in a single call of
    // selectionChanged().
    m_reshow.setSingleShot(true);
    m_reshow.setInterval(10);
    connect(&m_reshow, &QTimer::timeout, this, &FloatyController::selectionChanged);
    // The new value is not read here; selectionChanged() reaches showFloaty(), which looks the
    // preference up.
    m_preferenceObservation = Platform::UserDefaults::standardUserDefaults().addObserver(
        QString::fromLatin1(kShowFloatyKey),
        [this](const Platform::UserDefaults::Change&) { selectionChanged(); });
    if (m_scrollView) {
        m_scrollView->installEventFilter(this);
        // Live scrolling carries the panel along.
        for (QScrollBar* bar :
             {m_scrollView->horizontalScrollBar(), m_scrollView->verticalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, &FloatyController::setFloatyFrame);
    }
    // Above every window as it is, the panel shows only while the editor is the active program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    selectionChanged();
                else
                    hideFloaty();
            });
    // Every finished edit (a move, a resize, a zoom's refit) may have moved the selection.
    m_editObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(Platform::kUndoManagerDidCloseUndoGroupNotification), nullptr,
        [this](const Platform::Notification&) {
            // A panel that is already hidden stays so after an edit; only a visible one can be out
            // of place.
            if (isShown())
                updateFloatyFrame();
        });
}

// The content goes first, because its view is a child of the panel and would otherwise be deleted
// while the content still exists. If the editor window has already deleted the panel, the pointer
// is null and the delete does nothing.
FloatyController::~FloatyController() {
    m_content.reset();
    delete m_window.data();
}

// Everything tied to the previous canvas is released before the new one is connected. A null
// canvas, or one whose controller is not a ToolController, leaves the content without a
// controller.
void FloatyController::setImageController(const std::shared_ptr<ImageController>& canvas) {
    m_canvas = canvas;
    m_selectionObservation = {};
    m_content->removeBindings();
    m_content->setToolController(nullptr);
    if (canvas && dynamic_cast<ToolController*>(&canvas->toolController())) {
        auto* controller = static_cast<ToolController*>(&canvas->toolController());
        m_content->setToolController(
            std::static_pointer_cast<ToolController>(controller->shared_from_this()));
        m_selectionObservation = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(SelectionNotifyingArrayController::kDidChangeNotification),
            &canvas->graphicsArrayController(),
            [this](const Platform::Notification&) { selectionChanged(); });
    }
    // Also needed without a canvas: the selection then counts as empty and the panel hides.
    selectionChanged();
}

// The left and top limits apply first, the right and bottom ones last, so the latter win when the
// rectangle is too large. With a frame from 0 to 100, padding 10 and a width of 90, x becomes 10
// and then 0.
QRectF FloatyController::constrainRect(const QRectF& rect, const QRectF& frame, double padding) {
    QRectF r = rect;
    const double x = std::min(std::max(r.x(), frame.x() + padding),
                              frame.x() + frame.width() - padding - r.width());
    const double y = std::min(std::max(r.y(), frame.y() + padding),
                              frame.y() + frame.height() - padding - r.height());
    r.moveTo(x, y);
    return r;
}

// With a panel 300 wide and an area ending at 800, a selection from 100 to 200 gives 510, which
// fits, so x is 208. One from 500 to 600 gives 910, so the panel goes left, to 500 - 308 = 192.
QRectF FloatyController::computeFloatyFrame(const QRectF& panel, const QRectF& selection,
                                            const QRectF& scrollArea) {
    QRectF r = panel;
    double x = selection.right() + 8;
    // Compared with the scroll area's right edge, wherever the area starts in the window.
    if (selection.right() + r.width() + 10 > scrollArea.right())
        x = selection.left() - (r.width() + 8);
    r.moveTo(x, selection.top() - 8 - r.height());
    // Near the top this pushes the panel down: a selection at 50 and a height of 40 give y = 2,
    // which becomes 10 in an area starting at 0.
    return constrainRect(r, scrollArea, 10);
}

QRectF FloatyController::selectionInWindow() const {
    const auto canvas = m_canvas.lock();
    if (!canvas || !m_scrollView || !m_editorWindow)
        return {};
    auto* tools = dynamic_cast<ToolController*>(&canvas->toolController());
    if (!tools)
        return {};
    EditorImageView* view = m_scrollView->imageView();
    // Two conversions: from the view's drawing coordinates to the widget's, then to the editor
    // window's, in which the scroll area is measured too.
    const QRectF inView = view->widgetRectForViewRect(tools->selectionRect());
    return QRectF(view->mapTo(m_editorWindow.data(), inView.topLeft().toPoint()), inView.size());
}

void FloatyController::selectionChanged() {
    const auto canvas = m_canvas.lock();
    const QList<ObjectRef> selected = canvas ? canvas->selectedObjects() : QList<ObjectRef>();
    // Must come before the test below, because shownKeys() is the outcome of this call.
    m_content->setSelectedObjects(selected);
    if (selected.isEmpty() || m_content->shownKeys().isEmpty() || !m_scrollView ||
        !m_editorWindow) {
        hideFloaty();
        return;
    }
    // The rows shown decide the size, and the place depends on the size, so the panel is resized
    // before it is moved.
    m_window->adjustSize();
    m_window->move(computedPlace());
    showFloaty();
}

// Callers check the scroll view and the editor window first, as both are used here without a test.
// The result is in screen coordinates, which a top-level window's move() expects.
QPoint FloatyController::computedPlace() const {
    const QRectF area(m_scrollView->mapTo(m_editorWindow.data(), QPoint(0, 0)),
                      QSizeF(m_scrollView->size()));
    const QRectF frame =
        computeFloatyFrame(QRectF(QPointF(), QSizeF(m_window->size())), selectionInWindow(), area);
    return m_editorWindow->mapToGlobal(frame.topLeft().toPoint());
}

void FloatyController::setFloatyFrame() {
    if (isShown() && m_scrollView && m_editorWindow)
        m_window->move(computedPlace());
}

void FloatyController::updateFloatyFrame() {
    // Hidden only when it no longer sits where it belongs; shown again once things settle.
    if (isShown() && m_scrollView && m_editorWindow && m_window->pos() != computedPlace())
        hideFloaty();
    // Started even when the panel is hidden or rightly placed, so its rows and position are always
    // worked out again.
    m_reshow.start();
}

bool FloatyController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scrollView &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        updateFloatyFrame();
    // The base class returns false, so the scroll view still handles the event itself.
    return QObject::eventFilter(watched, event);
}

bool FloatyController::isShown() const {
    return m_window && m_window->isVisible();
}

void FloatyController::hideFloaty() {
    if (m_window)
        m_window->hide();
}

void FloatyController::showFloaty() {
    if (!m_window)
        return;
    if (Platform::UserDefaults::standardUserDefaults().boolForKey(
            QString::fromLatin1(kShowFloatyKey)) &&
        QGuiApplication::applicationState() == Qt::ApplicationActive) {
        // Leaving early keeps the dialogs from being raised again at every change of selection.
        if (m_window->isVisible())
            return;
        m_window->show();
        keepDialogsAbove();
    } else {
        m_window->hide();
    }
}

void FloatyController::keepDialogsAbove() {
    // A panel shown again comes up on top of its window's other panels; the dialogs of the
    // editor window (the colour picker it opened, alerts) go back above it.
    if (!m_editorWindow)
        return;
    const QWindow* main = m_editorWindow->windowHandle();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The type must be exactly Qt::Dialog, which passes over tool panels such as this one.
        if (top == m_window || !top->isVisible() || top->windowType() != Qt::Dialog)
            continue;
        const QWindow* handle = top->windowHandle();
        // A dialog belongs to the editor either through its native transient parent or through its
        // parent widget. Both are tried, since a native handle may not exist.
        const bool ofTheEditor =
            (handle && main && handle->transientParent() == main) ||
            (top->parentWidget() && top->parentWidget()->window() == m_editorWindow);
        if (ofTheEditor)
            top->raise();
    }
}
