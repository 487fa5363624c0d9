#include "QuorbitEditor/Controls/StrokedTextView.h"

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

protected:
    void highlightBlock(const QString& text) override {
        const QTextBlock block = currentBlock();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat stored = fragment.charFormat();
            if (stored.textOutline().style() == Qt::NoPen)
                continue;
            const int start = fragment.position() - block.position();
            setFormat(start, std::min<int>(fragment.length(), int(text.size()) - start),
                      StrokedTextView::editingFormat(stored));
        }
    }
};

} // namespace

StrokedTextView::StrokedTextView(QWidget* parent)
    : QTextEdit(parent), m_highlighter(new EditingHighlighter(document())) {}

QTextCharFormat StrokedTextView::editingFormat(const QTextCharFormat& stored) {
    QTextCharFormat shown = stored;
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

void StrokedTextView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier)) {
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return;
    }
    QTextEdit::keyPressEvent(event);
}
