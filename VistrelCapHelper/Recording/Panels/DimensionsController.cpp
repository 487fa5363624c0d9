/*
 * Lets a selection be resized by typing its width and height, and keeps the two fields and the
 * selection's rectangle in step. An edit ends in updateSelectionRectForTextField(), which clamps
 * the text, builds a new rectangle, hands it to the delegate and writes back what the delegate
 * then reports; the rectangle itself is held there, not here. Keys reach a field by real window
 * focus or through the overlay, which m_editedThroughOverlay tracks, and the window focused before
 * is remembered so that the keyboard can return to it.
 */
#include "VistrelCapHelper/Recording/Panels/DimensionsController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Libraries/KRVRegionSelection/DesktopOverlayHost.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/ScreenAdditions.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <utility>

namespace DimensionsRules {

std::optional<Platform::ScreenInfo>
greatestIntersectingScreen(const QRectF& rect, const QList<Platform::ScreenInfo>& screens) {
    // Off every screen, the last one.
    if (auto screen = ScreenAdditions::screenWithMostOf(rect, screens))
        return screen;
    return screens.isEmpty() ? std::nullopt : std::optional<Platform::ScreenInfo>(screens.last());
}

// The order matters: minimum, screen cap, shift, even width. A minimum larger than the screen
// yields to the screen, and with the size already capped one shift brings both edges inside.
// Without any screen only the minimum is applied, and the width is not made even.
QRectF videoRule(const QRectF& given, double minWidth, double minHeight,
                 const QList<Platform::ScreenInfo>& screens) {
    QRectF r = given;
    r.setWidth(std::max(r.width(), minWidth));
    r.setHeight(std::max(r.height(), minHeight));
    const auto screen = greatestIntersectingScreen(r, screens);
    if (!screen)
        return r;
    const QRectF s = screen->frame;
    r.setWidth(std::min(r.width(), s.width()));
    r.setHeight(std::min(r.height(), s.height()));
    // On a screen from 0 to 1920, a rectangle at 1800 with width 300 ends at 2100 and moves by
    // -180 to 1620. In y-up points top() below is the lower edge.
    const double dx = s.left() > r.left()     ? s.left() - r.left()
                      : r.right() > s.right() ? -(r.right() - s.right())
                                              : 0;
    const double dy = s.top() > r.top()         ? s.top() - r.top()
                      : r.bottom() > s.bottom() ? -(r.bottom() - s.bottom())
                                                : 0;
    r.translate(dx, dy);
    // Whole first, then even: on a screen ending at 1920, a width of 101.6 from 100 becomes 101
    // and then 102, while 101 from 1819 becomes 100, because 102 would end at 1921.
    double width = std::trunc(r.width());
    if (std::fmod(width, 2) != 0)
        width = r.left() + width + 1 > s.right() ? width - 1 : width + 1;
    r.setWidth(std::max(width, 2.0));
    return r;
}

// The corners may lie on different screens. A rectangle that fills a lone screen fails, since its
// right edge equals the screen's; the field update then runs it through videoRule(), which leaves
// a full screen of even width unchanged.
bool cornersOnScreens(const QRectF& rect, const QList<Platform::ScreenInfo>& screens) {
    const auto onSome = [&](const QPointF& p) {
        for (const Platform::ScreenInfo& screen : screens) {
            const QRectF& f = screen.frame;
            if (p.x() >= f.left() && p.x() < f.right() && p.y() >= f.top() && p.y() < f.bottom())
                return true;
        }
        return false;
    };
    return onSome(rect.topLeft()) && onSome(QPointF(rect.right(), rect.top())) &&
           onSome(QPointF(rect.left(), rect.bottom())) && onSome(rect.bottomRight());
}

} // namespace DimensionsRules

namespace {

std::optional<double> numberOf(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    return std::nullopt;
}

// Truncated before formatting, since zero decimals would round: 640.7 is written as 640, not 641.
QString written(double value) {
    return QString::number(std::trunc(value), 'f', 0);
}

// Selects the field's whole number at the next turn, after what placed its cursor, unless a key
// has changed the number by then: keys typed quickly after a Tab may come in the same turn, and
// the typed digits are not to be selected and overwritten by the next one.
void selectAllSoon(QLineEdit* field) {
    QTimer::singleShot(0, field, [field, text = field->text()] {
        if (field->text() == text)
            field->selectAll();
    });
}

} // namespace

DimensionsController::DimensionsController(QList<Platform::ScreenInfo> screens, QWidget* parent)
    : QWidget(parent, DesktopOverlayHost::panelWindowType(Qt::Tool) | Qt::FramelessWindowHint |
                          Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint),
      m_screens(screens.isEmpty() ? Platform::Screens::all() : std::move(screens)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_row = new QWidget(this);
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_widthField = new QLineEdit(m_row);
    m_widthField->setObjectName(QStringLiteral("widthField"));
    m_xByLabel = new QLabel(QStringLiteral("x"), m_row);
    m_heightField = new QLineEdit(m_row);
    m_heightField->setObjectName(QStringLiteral("heightField"));
    for (QLineEdit* field : {m_widthField, m_heightField}) {
        field->setFixedWidth(56);
        field->setAlignment(Qt::AlignCenter);
        field->installEventFilter(this);
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (m_delegate)
                updateSelectionRectForTextField(field);
        });
    }
    layout->addWidget(m_widthField);
    layout->addWidget(m_xByLabel);
    layout->addWidget(m_heightField);
}

DimensionsController::~DimensionsController() {
    // The fields are children, deleted by the QWidget destructor after this body, so the keys are
    // taken back while the field still exists.
    DesktopOverlayHost::takeKeysBack(m_editedThroughOverlay);
}

void DimensionsController::setDelegate(PostSelectionDelegate* delegate) {
    m_delegate = delegate;
}

// Sets the selection's least size, not the widget's: it hides the QWidget method of the same name.
// Values below 1 are stored but read as 1 through minWidth() and minHeight().
void DimensionsController::setMinimumSize(double width, double height) {
    m_minWidth = width;
    m_minHeight = height;
}

QRectF DimensionsController::currentSelectionRect() const {
    return m_delegate ? m_delegate->currentSelectionRect() : QRectF();
}

void DimensionsController::setCurrentSelectionRect(const QRectF& rect) {
    if (m_delegate)
        m_delegate->setRectCurrentSelection(rect);
}

QRectF DimensionsController::currentSelectionRectWithVideoConstraints() const {
    return DimensionsRules::videoRule(currentSelectionRect(), minWidth(), minHeight(), m_screens);
}

void DimensionsController::hideDimensions(bool hide) {
    m_row->setVisible(!hide);
}

// One call covers both fields, because the update reads both texts. Only the height gets the check
// with a beep; an unreadable width falls back to the current one.
void DimensionsController::forceUpdateSelectionRects() {
    if (m_delegate)
        updateSelectionRectForTextField(m_heightField);
}

// setText() also clears a field's modified flag. takeFocus() and endEditThroughOverlay() test that
// flag, so text already taken over is not applied again.
void DimensionsController::writeFields(const QRectF& rect) {
    m_widthField->setText(written(rect.width()));
    m_heightField->setText(written(rect.height()));
}

void DimensionsController::adjustControl(QLineEdit* field, double by) {
    const double value = numberOf(field->text()).value_or(0) + by;
    field->setText(written(value));
    updateSelectionRectForTextField(field);
}

void DimensionsController::updateSelectionRectForTextField(QLineEdit* field) {
    const QRectF current = currentSelectionRect();
    const auto screen = DimensionsRules::greatestIntersectingScreen(current, m_screens);
    const bool width = field == m_widthField;
    const double minimum = width ? minWidth() : minHeight();
    const double maximum = screen ? (width ? screen->frame.width() : screen->frame.height()) : 1e9;
    const double fallback = width ? current.width() : current.height();
    std::optional<double> value = numberOf(field->text());
    if (!value) {
        // Text that is no number: the rectangle's own size comes back.
        ControlFormatterErrorHandler::beep();
        value = fallback;
        field->setText(written(fallback));
    } else if (*value > maximum) {
        ControlFormatterErrorHandler::beep();
        value = maximum;
        field->setText(written(maximum));
        field->selectAll();
    } else if (*value < minimum) {
        ControlFormatterErrorHandler::beep();
        value = minimum;
        field->setText(written(minimum));
        field->selectAll();
    }
    // Read back after the checks above, so a corrected text counts: 5000 on a screen 1920 wide has
    // become 1920 by now. The other field is used as well.
    const double w = numberOf(m_widthField->text()).value_or(current.width());
    const double h = numberOf(m_heightField->text()).value_or(current.height());
    // The origin stays, which in y-up points is the lower left corner: going from height 400 to
    // 500 at y 100 moves the upper edge from 500 to 600.
    QRectF wanted(current.topLeft(), QSizeF(std::max(w, minWidth()), std::max(h, minHeight())));
    // An image selection comes under the video rule too, even width included, but only when one of
    // its corners is off the screens.
    if (m_applyVideoConstraints || !DimensionsRules::cornersOnScreens(wanted, m_screens))
        wanted = DimensionsRules::videoRule(wanted, minWidth(), minHeight(), m_screens);
    if (wanted != current) {
        setCurrentSelectionRect(wanted);
        selectionRectChanged();
    }
    // Asked again, because the delegate may have kept something other than what was wanted; the
    // fields show what is in force.
    const QRectF now = m_delegate ? currentSelectionRect() : wanted;
    writeFields(now);
    Platform::log(QStringLiteral("The selection is %g x %g"), now.width(), now.height());
}

bool DimensionsController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress &&
        m_editedThroughOverlay) {
        // A click in the panel beside the fields leaves the edited one; one on a field is
        // that field's own.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const auto on = [&](QLineEdit* f) {
            return QRect(f->mapTo(f->window(), QPoint()), f->size()).contains(at);
        };
        if (!on(m_widthField) && !on(m_heightField))
            endEditThroughOverlay();
        return QWidget::eventFilter(watched, event);
    }
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == m_widthField || field == m_heightField)) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // Consumed here: a key the line edit leaves unused would go on to keyPressEvent(),
                // which hands the keyboard back to the selection.
                adjustControl(field, key == Qt::Key_Up ? 1 : -1);
                return true;
            }
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && field == m_editedThroughOverlay) {
                // No focus moves in a window that has none: the edit ends and the other field
                // takes the keys, as the focus would go from one to the other.
                updateSelectionRectForTextField(field);
                QLineEdit* next = field == m_widthField ? m_heightField : m_widthField;
                takeFocus(next);
                // At once: the keys typed after the Tab may come before the next turn.
                next->selectAll();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            takeFocus(field);
        } else if (event->type() == QEvent::FocusIn) {
            // The whole number is selected once the field has the focus.
            selectAllSoon(field);
        } else if (event->type() == QEvent::FocusOut) {
            // While the focus passes between the fields neither has it for a moment. After a turn
            // the new owner is known, and only a focus that left both goes back.
            QTimer::singleShot(0, this, [this] {
                if (!m_widthField->hasFocus() && !m_heightField->hasFocus())
                    giveFocusBack();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DimensionsController::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Copied, since giveFocusBack() clears m_focusBefore before the event is sent.
    const QPointer<QWindow> selection = m_focusBefore;
    // A modifier on its own belongs to the key that follows it.
    const bool modifier = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
                          key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
                          key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
                          key == Qt::Key_Hyper_R || key == Qt::Key_CapsLock ||
                          key == Qt::Key_NumLock;
    // Giving the focus away on Shift alone would make the shifted character typed next miss the
    // field.
    if (!selection || modifier || key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The selection takes the keyboard back first: what the key does there (a cancel) may
    // close this panel.
    giveFocusBack();
    QKeyEvent passed(QEvent::KeyPress, key, event->modifiers(), event->text(),
                     event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(selection, &passed);
    Platform::log(QStringLiteral("The panel passes a key to the selection"));
}

void DimensionsController::takeFocus(QLineEdit* field) {
    // The overlay keeps its grab; the X focus comes here only while a field is edited.
    QWindow* focus = QGuiApplication::focusWindow();
    // The panel's own window is skipped, so going from one field to the other keeps the window
    // that had the focus at first.
    if (focus && focus != windowHandle())
        m_focusBefore = focus;
    if (field == m_editedThroughOverlay)
        return;
    if (DesktopOverlayHost::handKeysTo(field, [this] { endEditThroughOverlay(); })) {
        // The overlay keeps the focus under Wayland and hands its keys on to the field.
        if (QLineEdit* left = std::exchange(m_editedThroughOverlay, field);
            left && left->isModified())
            updateSelectionRectForTextField(left);
        if (QWindow* own = windowHandle())
            own->installEventFilter(this);
        field->setFocus(Qt::MouseFocusReason);
        // After the click has placed the cursor, as the focus would.
        selectAllSoon(field);
        return;
    }
    // A window that bypasses the X11 window manager gets no keyboard by itself, so it is activated
    // before the field's focus can have any effect.
    activateWindow();
    field->setFocus(Qt::MouseFocusReason);
}

void DimensionsController::endEditThroughOverlay() {
    // Cleared first, so a nested call finds no field and applies nothing. Untouched text is left
    // out, as applying it would cut a size of 640.5 to 640.
    QLineEdit* field = std::exchange(m_editedThroughOverlay, nullptr);
    DesktopOverlayHost::takeKeysBack(field);
    if (field && field->isModified())
        updateSelectionRectForTextField(field);
}

void DimensionsController::giveFocusBack() {
    // Unlike endEditThroughOverlay(), this lets go of the field without taking over its text. Both
    // pointers end up empty, so a second call has no window left to activate.
    DesktopOverlayHost::takeKeysBack(std::exchange(m_editedThroughOverlay, nullptr));
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->requestActivate();
    m_focusBefore.clear();
}

QRectF DimensionsController::windowFrame() const {
    // Before the first showing the panel's own (fixed) size: a panel without a layout has no
    // size hint, and the selection places it by this size.
    const QRectF qt = isVisible() || testAttribute(Qt::WA_WState_Created)
                          ? QRectF(geometry())
                          : QRectF(QPointF(), QSizeF(size()));
    return Platform::Screens::fromQt(qt.isEmpty() ? QRectF(QPointF(), QSizeF(size())) : qt);
}

void DimensionsController::setWindowFrame(const QRectF& frame, bool, bool) {
    DesktopOverlayHost::placePanel(this, Platform::Screens::toQt(frame).toRect());
}

void DimensionsController::orderFront() {
    DesktopOverlayHost::showPanel(this);
}

void DimensionsController::orderOut() {
    giveFocusBack();
    hide();
}

void DimensionsController::raiseAboveOverlay() {
    raise();
}

void DimensionsController::willShowWindow() {
    // The test comes before the increment, so with a limit of 9 ten nested calls run, at counts 0
    // to 9, and the eleventh stops. The return below keeps the count balanced, as it has not been
    // raised yet.
    if (m_recursionCount > kMaxRecursion) {
        // A runaway nesting is a fault of ours: said loudly, and the capture goes on.
        for (int i = 0; i < 3; ++i)
            ControlFormatterErrorHandler::beep();
        std::fprintf(stderr, "\n");
        Platform::log(QStringLiteral("BUG: DimensionController bailing due to recursion..."));
        Platform::log(QStringLiteral("    MODE = %@"),
                      m_applyVideoConstraints ? QStringLiteral("VIDEO") : QStringLiteral("IMAGE"));
        Platform::log(QStringLiteral("    selectionRect = %@"),
                      Platform::BraceStrings::fromRect(currentSelectionRect()));
        std::fprintf(stderr, "\n");
        return;
    }
    ++m_recursionCount;
    setWindowOpacity(1);
    if (m_delegate) {
        const QRectF current = currentSelectionRect();
        if (m_applyVideoConstraints) {
            const QRectF ruled =
                DimensionsRules::videoRule(current, minWidth(), minHeight(), m_screens);
            if (ruled != current)
                setCurrentSelectionRect(ruled);
            writeFields(ruled);
        } else {
            // The fields must hold the rectangle before the updates read them; empty text would
            // beep and fall back. As the text is whole, 640.5 by 480 comes out as 640 by 480.
            writeFields(current);
            updateSelectionRectForTextField(m_widthField);
            updateSelectionRectForTextField(m_heightField);
        }
    }
    --m_recursionCount;
}

void DimensionsController::willHideWindow() {
    giveFocusBack();
}
