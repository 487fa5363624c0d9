#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QColor>
#include <QPushButton>

// A button whose background follows its own on/off state and the theme.
class SelectableButtonCell : public QPushButton {
    Q_OBJECT
public:
    explicit SelectableButtonCell(QWidget* parent = nullptr);

    int state() const { return m_state; }
    void setState(int state);
    QColor backgroundColor() const { return m_background; }
    void setBackground();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_state = 0;
    QColor m_background;
    Platform::ObserverToken m_themeObservation;
};

// Holds the item being dragged, for its owner.
class DragDroppableItemView : public QWidget {
    Q_OBJECT
public:
    explicit DragDroppableItemView(QWidget* parent = nullptr) : QWidget(parent) {}
    std::weak_ptr<void> item;
};

// An export gallery item: unlike other gallery items, it has no context menu.
class ExportGalleryItemView : public QWidget {
    Q_OBJECT
public:
    explicit ExportGalleryItemView(QWidget* parent = nullptr) : QWidget(parent) {
        setContextMenuPolicy(Qt::NoContextMenu);
    }
};
