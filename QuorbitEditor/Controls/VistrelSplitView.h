#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QPointer>
#include <QSplitter>

#include "QuorbitEditor/Controls/HelpButton.h"
class QSplitterHandle;

// The editor's two-pane split view, panes stacked top and bottom. Its divider is a thick
// themed title bar carrying the bottom pane's title and a help button; with a gallery in the
// top pane a strip of the same height at the top carries the top title. The divider's
// position is kept in the user defaults under the owner's key.
class VistrelSplitView : public QSplitter {
    Q_OBJECT
public:
    explicit VistrelSplitView(QWidget* parent = nullptr);
    ~VistrelSplitView() override;

    bool hasGallery() const { return m_hasGallery; }
    void setHasGallery(bool hasGallery) { m_hasGallery = hasGallery; }
    QString topTitle() const { return m_topTitle; }
    void setTopTitle(const QString& title) { m_topTitle = title; }
    QString bottomTitle() const { return m_bottomTitle; }
    void setBottomTitle(const QString& title) { m_bottomTitle = title; }
    QString userDefaultsKey() const { return m_userDefaultsKey; }
    void setUserDefaultsKey(const QString& key) { m_userDefaultsKey = key; }
    HelpButton* helpButton() const { return m_helpButton; }
    double lastPosition() const { return m_lastPosition; }
    void setLastPosition(double position) { m_lastPosition = position; }

    virtual double dividerThickness() const { return 33.0; }
    virtual double textOffsetFromTop() const { return 7.0; }

    // After the owner set the titles, key and gallery flag.
    void awakeFromNib();
    void refreshUI();
    virtual void helpButtonPressed() {}

    // The divider position the layout asks for in a view of this height.
    int positionForHeight(double height) const;
    // A drag to `proposed`: stored and answered, raised to the minimum with a gallery.
    virtual double constrainSplitPosition(double proposed);
    double constrainMinCoordinate(double proposedMinimum) const;

    // Draws the divider into `rect` of the handle; the top strip is drawn by the view.
    void drawDividerInRect(class QPainter& painter, const QRectF& rect);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeHelpButton();
    QFont titleFont() const;

    bool m_hasGallery = false;
    QString m_topTitle;
    QString m_bottomTitle;
    QString m_userDefaultsKey;
    QPointer<HelpButton> m_helpButton;
    double m_lastPosition = 0.0;
    QPointer<QWidget> m_topStrip;
    Platform::ObserverToken m_themeObservation;
    Platform::ObserverToken m_redrawObservation;
};
