#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

class QAbstractButton;
class QHBoxLayout;

// A row of buttons of which one is chosen, like tabs: the library's sort control and the
// two-way switches of other panels. A segment without a title is hidden, and a segment keeps
// its index while others hide, so the index a caller gives is the index it gets back.
// The chosen segment can show a direction arrow. Segments named in the configuration map are
// shown or hidden by their boolean preference, which the control's context menu switches.
class KRKSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit KRKSegmentedControl(QWidget* parent = nullptr);

    // The two-segment form.
    void setButtontitle1(const QString& title) { setLabel(title, 0); }
    void setButtontitle2(const QString& title) { setLabel(title, 1); }

    int segmentCount() const { return int(m_segments.size()); }
    void setSegmentCount(int count);
    // An empty title hides the segment.
    void setLabel(const QString& title, int segment);
    QString labelForSegment(int segment) const;
    bool isSegmentShown(int segment) const;
    // Every title in order: one segment each; the first is never configurable.
    void setAllButtonsOrdered(const QStringList& titles);
    // Title -> preference key of the segments a person may switch on and off.
    void setConfigurationMenuItems(const QList<std::pair<QString, QString>>& titlesToKeys);
    QList<std::pair<QString, QString>> configurationMenuItems() const { return m_configuration; }
    // Hides or shows each configurable segment by its preference.
    void applyConfiguration();

    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);
    // The segment's index among all titles given, shown or not (what a sort group is).
    int adjustedSelectedSegment() const { return m_selected; }
    // Takes the last click: the clicked segment becomes the chosen one.
    void segmentSelected();

    // True shows the arrow pointing down (newest, largest or Z first), false up.
    void setSortArrowState(bool down);
    bool sortArrowState() const { return m_arrowDown; }
    void setShowsSortArrow(bool shows);

    void setTextColorWhenSelected(const QColor& color);
    void setTextColorWhenUnSelected(const QColor& color);
    QColor backgroundColorWhenSelected() const { return m_selectedBackground; }
    void setBackgroundColorWhenSelected(const QColor& color);
    QColor backgroundColorWhenUnSelected() const { return m_unselectedBackground; }
    void setBackgroundColorWhenUnSelected(const QColor& color);
    void setBorderColor(const QColor& color);
    void setDrawsBorderOutline(bool draws);

    // The context menu of the configurable segments (built each time it is asked for).
    QList<QAction*> configurationActions(QObject* parent);

signals:
    // A segment was clicked (its index); the receiver calls segmentSelected to take it.
    void segmentSwitch(int segment);
    // A configurable segment was switched on or off through the menu.
    void configurationChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class KRKSegment;
    void restyle();

    QHBoxLayout* m_layout = nullptr;
    QList<QAbstractButton*> m_segments;
    QList<std::pair<QString, QString>> m_configuration;
    QStringList m_titles;
    int m_selected = 0;
    int m_clicked = -1;
    bool m_arrowDown = true;
    bool m_showsArrow = false;
    bool m_drawsBorder = true;
    QColor m_selectedText = Qt::white;
    QColor m_unselectedText = Qt::black;
    QColor m_selectedBackground = QColor(20, 120, 220);
    QColor m_unselectedBackground = QColor(235, 235, 235);
    QColor m_border = QColor(190, 190, 190);
};
