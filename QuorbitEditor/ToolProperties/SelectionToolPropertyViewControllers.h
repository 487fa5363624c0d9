#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"

#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"

#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QToolButton>

class BaseSelectionTool;

// The common part of the Selection and Magic Wand panels: the fill-type control (a click on
// the segment already chosen explains it in a pop-over instead), the tolerance slider, which
// stores while dragged and makes the tool recompute its selections on release or on a key,
// and the low-tolerance warning the tool controller raises. The panel keeps no state of its
// own: it shows the defaults and the tool again each time it is about to show.
class SelectionBasePropertyViewController : public ToolPropertyViewController {
    Q_OBJECT
public:
    // A warning longer than this many characters sits on the large box.
    static constexpr int kLongWarningLength = 100;

    SelectionBasePropertyViewController(std::shared_ptr<ToolController> toolController,
                                        QString layoutName, QObject* parent = nullptr);
    ~SelectionBasePropertyViewController() override;

    KRKSegmentedControl* segmentedAutoFillControl() const { return m_autoFill; }
    QSlider* toleranceSlider() const { return m_tolerance; }
    QLabel* selectionToleranceWarningText() const { return m_warningText; }
    QWidget* orangeWarningBoxSmall() const { return m_smallBox; }
    QWidget* orangeWarningBoxLarge() const { return m_largeBox; }
    KRKPopover* messagePopover() const { return m_messagePopover; }

    // Shows the warning, the fill type of the current tool and the tolerance again.
    virtual void viewWillAppear();
    virtual void themeDidChange();
    // The warning box for the flag: a long text moves to the large box.
    virtual void updateShapeSelectionPropertiesHeightForSnapSetting(bool showWarning);
    bool isLowToleranceWarningOn() const;
    // The segment control was clicked on `segment`.
    void autoFillTypeSelected(int segment);
    // The slider was let go (or a key moved it): the tool recomputes at the stored value.
    void selectionToleranceSliderUpdated();
    void showMessageHowToAutoFill(QWidget* sender);

protected:
    // The fill-type row, the tolerance row inside `section` (the form when none) and the
    // warning below it.
    void addSelectionRows(QWidget* section);
    BaseSelectionTool* currentSelectionTool() const;
    void showWarning(bool show);

private:
    void toleranceMoved(int value);

    QPointer<KRKSegmentedControl> m_autoFill;
    QPointer<QSlider> m_tolerance;
    QPointer<QLabel> m_warningText;
    QPointer<QWidget> m_smallBox;
    QPointer<QWidget> m_largeBox;
    QPointer<KRKPopover> m_messagePopover;
    Platform::ObserverToken m_warningObservation;
    Platform::ObserverToken m_themeObservation;
};

// The Selection tool's panel: the four shape buttons ("SelectionShapeKey"), the edge-snapping
// switch ("SnappingEnabledKey") and the snapping section, whose height follows the switch and
// the warning.
class ShapeSelectionToolPropertyViewController : public SelectionBasePropertyViewController {
    Q_OBJECT
public:
    // The snapping section's heights: off; on without and with the warning.
    static constexpr int kSnappingOffHeight = 49;
    static constexpr int kSnappingOnHeight = 86;
    static constexpr int kSnappingWarningHeight = 151;

    explicit ShapeSelectionToolPropertyViewController(
        std::shared_ptr<ToolController> toolController, QObject* parent = nullptr);

    KRKSwitch* snappingModeSwitch() const { return m_snapping; }
    QWidget* snappingSection() const { return m_section; }
    // The button and highlight of a shape (0 rectangle, 1 ellipse, 3 freehand, 4 polygon).
    QToolButton* shapeButton(quint32 shape) const;
    QWidget* shapeHighlight(quint32 shape) const;

    void viewWillAppear() override;
    void themeDidChange() override;
    void updateShapeSelectionPropertiesHeightForSnapSetting(bool showWarning) override;
    void snappingModeToggled();
    void selectShape(quint32 shape);
    void resetSelectionButtons();

private:
    void buildRows();

    QPointer<KRKSwitch> m_snapping;
    QPointer<QWidget> m_section;
    QList<std::pair<quint32, std::pair<QPointer<QToolButton>, QPointer<QWidget>>>> m_shapes;
};

// The Magic Wand panel: the global colour switch ("WandGlobalColorKey") beside the shared rows.
class WandToolPropertyViewController : public SelectionBasePropertyViewController {
    Q_OBJECT
public:
    explicit WandToolPropertyViewController(std::shared_ptr<ToolController> toolController,
                                            QObject* parent = nullptr);

    KRKSwitch* globalColorSwitch() const { return m_globalColor; }
    void viewWillAppear() override;
    void themeDidChange() override;

private:
    QPointer<KRKSwitch> m_globalColor;
};
