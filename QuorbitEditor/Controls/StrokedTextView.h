#pragma once

#include <QTextEdit>

#include <functional>

class QSyntaxHighlighter;

// The text view in which stroked text is edited: while editing, characters are shown without
// their outline (the stroke shows again on the canvas). Ctrl+Backspace deletes to the start of
// the line; font changes go to the text tool's settings.
class StrokedTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit StrokedTextView(QWidget* parent = nullptr);

    // The format a character is shown in while editing: no outline, the rest as stored.
    static QTextCharFormat editingFormat(const QTextCharFormat& stored);

    // Where font-panel changes go: the current tool controller, installed by the editor.
    static void setFontChangeHandler(std::function<void(const QFont&)> handler);
    void changeFont(const QFont& font);

    // Edits `document` (not owned), showing it as this view shows its own.
    void editDocument(QTextDocument* document);

    // Misspelled words are underlined as they are typed (display only; the text keeps its
    // own formats). Off unless asked for.
    bool isContinuousSpellCheckingEnabled() const;
    // With glyphs hidden the view shows only its caret, selection and spelling marks, over
    // text that something beneath it draws.
    void setShowsGlyphs(bool shows);
    void setContinuousSpellCheckingEnabled(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSyntaxHighlighter* m_highlighter;
};
