/*
 * Shows a document in display formats that hide outlines or whole glyphs and underline misspelled
 * words, without touching the stored formats. The view's setters change flags on one highlighter
 * and then call rehighlight(), since the flags are read only in highlightBlock(). The highlighter
 * follows the view from document to document through editDocument(). Font changes leave by a
 * handler that all views share.
 */
#include "QuorbitEditor/Controls/StrokedTextView.h"

#include "QuorbitEditor/Controls/SpellChecker.h"

#include <QKeyEvent>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>

namespace {

std::function<void(const QFont&)>& fontChangeHandler() {
    static std::function<void(const QFont&)> handler;
    return handler;
}

// Display-only formats, like temporary layout attributes: the document keeps its own.
class EditingHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    bool checksSpelling = false;
    bool showsGlyphs = true;

protected:
    // setFormat() replaces whatever format was set earlier for the same characters, so the order
    // matters: glyph hiding or outline removal comes first, and the spelling marks go over the
    // result.
    void highlightBlock(const QString& text) override {
        const QTextBlock block = currentBlock();
        if (!showsGlyphs) {
            QTextCharFormat hidden;
            hidden.setForeground(Qt::transparent);
            // Display formats are merged over the stored ones, so outline and underline colour
            // must be set explicitly; left out, the stored values would still show.
            hidden.setTextOutline(QPen(Qt::NoPen));
            hidden.setUnderlineColor(Qt::transparent);
            setFormat(0, int(text.size()), hidden);
        }
        for (QTextBlock::iterator it = block.begin(); showsGlyphs && !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat stored = fragment.charFormat();
            if (stored.textOutline().style() == Qt::NoPen)
                continue;
            // Fragment positions count from the start of the document, setFormat() from the start
            // of the block. A fragment at 104 in a block at 100 starts at 4, and the length is cut
            // to the text that remains.
            const int start = fragment.position() - block.position();
            setFormat(start, std::min<int>(fragment.length(), int(text.size()) - start),
                      StrokedTextView::editingFormat(stored));
        }
        if (!checksSpelling)
            return;
        for (const auto& [start, length] : SpellChecker::shared().misspelledRanges(text))
            for (int i = start; i < start + length; ++i) {
                // Done one character at a time because the format may change inside a word; each
                // character keeps its own and gains the underline. The red also replaces the
                // transparent underline colour, so marks stay visible while glyphs are hidden.
                QTextCharFormat shown = format(i);
                shown.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
                shown.setUnderlineColor(Qt::red);
                setFormat(i, 1, shown);
            }
    }
};

} // namespace

StrokedTextView::StrokedTextView(QWidget* parent)
    // Owned by the view rather than its document: documents are swapped while editing.
    : QTextEdit(parent), m_highlighter(new EditingHighlighter(static_cast<QObject*>(this))) {
    // Constructed with a plain QObject parent, the highlighter is attached to no document until
    // this call.
    m_highlighter->setDocument(document());
}

QTextCharFormat StrokedTextView::editingFormat(const QTextCharFormat& stored) {
    QTextCharFormat shown = stored;
    // Sets an explicit empty pen instead of clearing the property, because a missing property
    // would let the stored outline through when the formats are merged.
    shown.setTextOutline(QPen(Qt::NoPen));
    return shown;
}

void StrokedTextView::setFontChangeHandler(std::function<void(const QFont&)> handler) {
    fontChangeHandler() = std::move(handler);
}

void StrokedTextView::changeFont(const QFont& font) {
    if (fontChangeHandler())
        fontChangeHandler()(font);
}

void StrokedTextView::editDocument(QTextDocument* document) {
    // Detaching first removes the display formats from the old document, which may go on living
    // elsewhere.
    m_highlighter->setDocument(nullptr);
    setDocument(document);
    m_highlighter->setDocument(this->document());
}

void StrokedTextView::setShowsGlyphs(bool shows) {
    auto* highlighter = static_cast<EditingHighlighter*>(m_highlighter);
    if (highlighter->showsGlyphs == shows)
        return;
    highlighter->showsGlyphs = shows;
    QPalette colours = palette();
    if (!shows) {
        // The selection tints the text beneath instead of covering it.
        colours.setColor(QPalette::HighlightedText, Qt::transparent);
        QColor tint = colours.color(QPalette::Highlight);
        // An alpha of 90 out of 255 leaves the selection about 35% opaque.
        tint.setAlpha(90);
        colours.setColor(QPalette::Highlight, tint);
    }
    setPalette(colours);
    highlighter->rehighlight();
}

bool StrokedTextView::isContinuousSpellCheckingEnabled() const {
    return static_cast<EditingHighlighter*>(m_highlighter)->checksSpelling;
}

void StrokedTextView::setContinuousSpellCheckingEnabled(bool on) {
    auto* highlighter = static_cast<EditingHighlighter*>(m_highlighter);
    if (highlighter->checksSpelling == on)
        return;
    highlighter->checksSpelling = on;
    highlighter->rehighlight();
}

void StrokedTextView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier)) {
        QTextCursor cursor = textCursor();
        // Moves only the position and keeps the anchor, so the removal covers everything from the
        // anchor back to the start of the line as laid out, wrapped lines included. With the caret
        // after "ab" in "abcd", "cd" remains; at the start of a line with no selection nothing is
        // removed.
        cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return;
    }
    QTextEdit::keyPressEvent(event);
}
