#pragma once

#include <QWidget>

#include <memory>

class ImageDocument;
class QLabel;
class QLineEdit;
class QToolButton;

// The frame of one cell; shadows and the remove button may reach past it.
class CombineItemView : public QWidget {
    Q_OBJECT
public:
    explicit CombineItemView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One image of the Combine Images grid: its position number (the remove button over it while
// the pointer is on the cell), file name, thumbnail and caption field. The caption is kept on
// the document at once, so it outlives the cell.
class CombineCollectionViewItem : public QWidget {
    Q_OBJECT
public:
    explicit CombineCollectionViewItem(QWidget* parent = nullptr);

    std::shared_ptr<ImageDocument> imageDocument() const { return m_document; }
    void setImageDocument(const std::shared_ptr<ImageDocument>& document);
    void setPosition(int position);
    void setCellSize(const QSize& size);
    QString caption() const;
    void setRemovable(bool removable);

    QLabel* counterLabel() const { return m_counter; }
    QToolButton* closeButton() const { return m_close; }
    QLineEdit* captionTextField() const { return m_caption; }

signals:
    void closeItem(std::shared_ptr<ImageDocument> document);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    void captionChanged(const QString& text);
    void showHover(bool inside);

    std::shared_ptr<ImageDocument> m_document;
    CombineItemView* m_view = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_image = nullptr;
    QLineEdit* m_caption = nullptr;
    QToolButton* m_close = nullptr;
    bool m_removable = true;
    bool m_hovered = false;
};
