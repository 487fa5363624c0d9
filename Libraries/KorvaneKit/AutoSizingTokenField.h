#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// A field of tokens (one chip per tag or search term) followed by the text being typed. A comma
// or Return ends the typed token, since tags and terms are stored comma-separated; Backspace in an
// empty text removes the last chip and a chip's button removes that chip. The field's height
// follows its content: chips wrap onto further rows and the surrounding layout grows the field
// downward.
class AutoSizingTokenField : public QWidget {
    Q_OBJECT
public:
    explicit AutoSizingTokenField(QWidget* parent = nullptr);

    QStringList tokens() const { return m_tokens; }
    // Adds one token unless the field already holds it (exact comparison); true when added.
    bool addToken(const QString& token);
    void removeToken(const QString& token);
    // The text typed after the last chip, not yet a token.
    QString editingText() const;
    void setEditingText(const QString& text);
    QLineEdit* editor() const { return m_editor; }
    // Which tokens are drawn in the plain squared style (tags only some files carry).
    void setSquaredStyle(std::function<bool(const QString&)> squared);

    // Puts the insertion point at the end of the typed text, nothing selected.
    void focusAtEnd();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tokensChanged();
    void textEdited(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    // Places the chips and the editor for `width`; returns the height used.
    int layoutFor(int width, bool place) const;
    void endToken();

    QStringList m_tokens;
    QList<QToolButton*> m_chips;
    QLineEdit* m_editor = nullptr;
    std::function<bool(const QString&)> m_squared;
};
