#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The library's preview window (Space): the selected capture at a size that fits the window,
// a project's stored preview, or a movie's first frame with its duration. It follows the
// selection while it is open; Space or Escape closes it.
class LibraryPreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit LibraryPreviewPanel(QWidget* parent = nullptr);

    // Shows `path` (none: the panel says nothing is selected).
    void showFile(const QString& path);
    QString shownPath() const { return m_path; }
    QString caption() const;
    QSize pictureSize() const;
    static QImage pictureOf(const QString& path, const QSize& bound);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_path;
    QLabel* m_picture = nullptr;
    QLabel* m_caption = nullptr;
};
