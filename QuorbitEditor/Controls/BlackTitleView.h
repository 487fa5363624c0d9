#pragma once

#include <QPointer>
#include <QWidget>

// The title drawn in the editor window's title bar; clicks pass through it.
class BlackTitleView : public QWidget {
    Q_OBJECT
public:
    explicit BlackTitleView(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QWidget* editorWindow() const { return m_editorWindow; }
    void setEditorWindow(QWidget* window) { m_editorWindow = window; }
    // The title bar's height: the window frame's height over the content's.
    int titleBarHeight() const;
    // Where the title goes: 2 points down and, unless the window's represented file name
    // (its "representedFilename" property) is the empty text, 9 to the right.
    QRectF titleRectForDrawing(const QRectF& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QPointer<QWidget> m_editorWindow;
};
