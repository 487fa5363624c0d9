/*
 * Shows a list of tokens as clickable chips, with a text editor behind the last one, and wraps
 * them into as many rows as the width needs. The token list is what counts: adding or removing a
 * token changes it, builds the chips anew and then reports the change. One routine works out the
 * rows both for placing the children and for measuring the height, so the two agree. The editor's
 * text becomes a token at a comma, Return or Tab.
 */
#include "Libraries/KorvaneKit/AutoSizingTokenField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {
constexpr int kMargin = 4;
constexpr int kSpacing = 4;
constexpr int kEditorMinimumWidth = 80;
} // namespace

AutoSizingTokenField::AutoSizingTokenField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TagsTokenField"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Without this attribute a plain QWidget subclass does not paint the border and background of
    // its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("AutoSizingTokenField { border: 1px solid palette(mid); "
                                 "border-radius: 4px; background: palette(base); }"));
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(QStringLiteral("TokenFieldEditor"));
    m_editor->setFrame(false);
    // The filter sees Tab and Backspace before the editor acts on them.
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A comma ends a token: what stands before it becomes a chip.
        if (text.contains(QLatin1Char(','))) {
            // "a, b,c" adds "a" and "b" and leaves "c" in the editor. setText() does not emit
            // QLineEdit's textEdited, so this handler does not call itself.
            const QStringList parts = text.split(QLatin1Char(','));
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                addToken(parts[i]);
            m_editor->setText(parts.last());
        }
        emit textEdited(m_editor->text());
    });
    connect(m_editor, &QLineEdit::returnPressed, this, [this] { endToken(); });
}

bool AutoSizingTokenField::addToken(const QString& token) {
    const QString name = token.trimmed();
    // Blank and repeated tokens are refused without a signal. The comparison is case-sensitive, so
    // "Tea" and "tea" are two tokens.
    if (name.isEmpty() || m_tokens.contains(name))
        return false;
    m_tokens.append(name);
    rebuildChips();
    emit tokensChanged();
    return true;
}

void AutoSizingTokenField::removeToken(const QString& token) {
    if (m_tokens.removeAll(token) == 0)
        return;
    rebuildChips();
    emit tokensChanged();
}

QString AutoSizingTokenField::editingText() const {
    return m_editor->text();
}

void AutoSizingTokenField::setEditingText(const QString& text) {
    // Text set this way is not split at commas and does not emit textEdited.
    m_editor->setText(text);
}

void AutoSizingTokenField::setSquaredStyle(std::function<bool(const QString&)> squared) {
    m_squared = std::move(squared);
    // The function is asked only while chips are built, so the present ones have to be built
    // again.
    rebuildChips();
}

void AutoSizingTokenField::focusAtEnd() {
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->deselect();
    m_editor->setCursorPosition(int(m_editor->text().size()));
}

void AutoSizingTokenField::endToken() {
    if (!m_editor->text().trimmed().isEmpty()) {
        addToken(m_editor->text());
        // Cleared even if the token was refused as a duplicate. clear() does not emit QLineEdit's
        // textEdited, so listeners are told by hand.
        m_editor->clear();
        emit textEdited(QString());
    }
}

void AutoSizingTokenField::rebuildChips() {
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const QString& token : m_tokens) {
        auto* chip = new QToolButton(this);
        chip->setObjectName(QStringLiteral("TokenChip"));
        chip->setText(token + QStringLiteral("  \u2715"));
        chip->setToolTip(tr("Remove"));
        chip->setAccessibleName(token);
        const bool squared = m_squared && m_squared(token);
        chip->setStyleSheet(
            squared ? QStringLiteral("QToolButton { border: 1px solid palette(mid); border-radius: "
                                     "0px; padding: 1px 6px; }")
                    : QStringLiteral(
                          "QToolButton { border: none; border-radius: 8px; padding: 1px 8px; "
                          "background: palette(highlight); color: palette(highlighted-text); }"));
        chip->setProperty("squared", squared);
        connect(chip, &QToolButton::clicked, this, [this, token] { removeToken(token); });
        // A child added to a widget that is already visible stays hidden until it is shown.
        chip->show();
        m_chips.append(chip);
    }
    // Placed here because the widget's size may stay the same, and then no resize event would do
    // it.
    layoutFor(width(), true);
    updateGeometry();
}

// Returns the height needed for `width` and moves the children only if `place` is set. At width
// 208 there are 200 to use: chips of 90, 90 and 60 start at 0, 94 and 188, the third no longer
// fits and wraps, and the editor follows it at 64. With rows of 24 the height is 24 + 4 + 24 + 8 =
// 60.
int AutoSizingTokenField::layoutFor(int width, bool place) const {
    const int available = std::max(width - 2 * kMargin, kEditorMinimumWidth);
    const int rowHeight = std::max(m_editor->sizeHint().height(),
                                   m_chips.isEmpty() ? 0 : m_chips.first()->sizeHint().height());
    int x = 0;
    int y = 0;
    for (QToolButton* chip : m_chips) {
        const int chipWidth = std::min(chip->sizeHint().width(), available);
        // `x > 0` keeps a chip that is too long on the row it starts; its width was already cut to
        // the space there is.
        if (x > 0 && x + chipWidth > available) {
            x = 0;
            y += rowHeight + kSpacing;
        }
        if (place)
            chip->setGeometry(kMargin + x,
                              kMargin + y + (rowHeight - chip->sizeHint().height()) / 2, chipWidth,
                              chip->sizeHint().height());
        x += chipWidth + kSpacing;
    }
    // The editor takes the rest of the row, but moves to a new one if less than its minimum width
    // is left.
    if (x > 0 && x + kEditorMinimumWidth > available) {
        x = 0;
        y += rowHeight + kSpacing;
    }
    if (place)
        m_editor->setGeometry(kMargin + x, kMargin + y, available - x, rowHeight);
    return y + rowHeight + 2 * kMargin;
}

int AutoSizingTokenField::heightForWidth(int width) const {
    return layoutFor(width, false);
}

QSize AutoSizingTokenField::sizeHint() const {
    const int w = std::max(width(), 240);
    return {w, heightForWidth(w)};
}

QSize AutoSizingTokenField::minimumSizeHint() const {
    return {kEditorMinimumWidth + 2 * kMargin, heightForWidth(width())};
}

void AutoSizingTokenField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFor(width(), true);
    // A new width can change the number of rows. The layout is asked again only if the height is
    // wrong, so resizing comes to rest.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

bool AutoSizingTokenField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only an empty editor gives up the last token; otherwise Backspace deletes text as usual.
        if (key->key() == Qt::Key_Backspace && m_editor->text().isEmpty() && !m_tokens.isEmpty()) {
            removeToken(m_tokens.last());
            return true;
        }
        // With text, Tab ends the token and is swallowed, so the focus stays here. Without text it
        // goes through and moves the focus on.
        if (key->key() == Qt::Key_Tab && !m_editor->text().trimmed().isEmpty()) {
            endToken();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
