#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/ToolProperties/StyleControls.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"

#include <QPointer>

class KRKSwitch;
class KRKButton;
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
class SimplifyTool;

// A colour well of the Simplify panel: its pop-up offers the palette and its paler variants.
class SimplifyColorWell : public StyleColorWell {
    Q_OBJECT
public:
    static constexpr int kColorCountForUI = 12;
    explicit SimplifyColorWell(QWidget* parent = nullptr) : StyleColorWell(parent) {}
    // The tool whose colours the pop-up offers; none: only special-case colours.
    void setSimplifyTool(SimplifyTool* tool) { m_tool = tool; }
    QVector<PresetEntry> overrideColors() const override;

private:
    SimplifyTool* m_tool = nullptr;
};

// The Simplify tool's panel: the document's four palette colours (reset to the picture's own
// with a spinner while they are computed), the placeholders' opacity over the original and
// whether it shows, the Auto Simplify switch and its detail level, a warning when there is
// nothing to simplify, and a collapsible group with the selected placeholders' fill and text
// background. While it is shown the tool may write the document's palette.
class SimplifyToolPropertyViewController : public ToolPropertyViewController {
    Q_OBJECT
public:
    static constexpr const char* kShowGlobalColorsPref = "showGlobalColors";
    static constexpr double kDefaultSimplifyOpacityLevel = 0.5;
    static constexpr int kWarningLengthForLargeBox = 120;
    static constexpr int kRefreshDelayMs = 100;

    SimplifyToolPropertyViewController(SimplifyTool& tool,
                                       std::shared_ptr<ToolController> toolController,
                                       QObject* parent = nullptr);
    ~SimplifyToolPropertyViewController() override;

    // The values the controls show and set.
    int opacity() const;
    void setOpacity(int percent);
    bool showOriginal() const;
    void setShowOriginal(bool on);
    int detailLevel() const;
    // Asks before the objects are made again; a declined change springs back.
    void setDetailLevel(int level);
    void resetDefaultDetailLevel();
    void resetDominantColors();
    void toggleGlobalColors();
    // How the warning area is laid out for a warning text.
    void showFlattenWarning(bool show);
    void setWarningText(const QString& text);

    KRKSwitch* autoSimplifySwitch() const { return m_autoSwitch; }
    SimplifyColorWell* paletteColorWell(int index) const { return m_paletteWells.value(index); }
    SimplifyColorWell* fillColorWell() const;
    StyleColorWell* backgroundColorWell() const { return m_backgroundWell; }
    KRKButton* resetButton() const { return m_resetButton; }
    KRKButton* objectColorsButton() const { return m_objectColorsButton; }
    KRKButton* showOriginalButton() const { return m_showOriginalButton; }
    QSlider* opacitySlider() const { return m_opacitySlider; }
    QSpinBox* opacityField() const { return m_opacityField; }
    QSlider* detailSlider() const { return m_detailSlider; }
    QSpinBox* detailField() const { return m_detailField; }
    QProgressBar* progressIndicator() const { return m_progress; }
    QFrame* smallWarningBox() const { return m_warningSmall; }
    QFrame* largeWarningBox() const { return m_warningLarge; }
    QWidget* warningArea() const { return m_warningArea; }
    bool objectColorsShown() const;
    // Whether the text-background row and the shape picker show now.
    bool textPropertiesShown() const;
    bool shapeSwitcherShown() const;
    // How many times the gallery was refreshed for palette changes (the 0.1-s timer).
    int galleryRefreshCount() const { return m_galleryRefreshes; }

protected:
    void loadView() override;
    StyleColorWell* makeColorWell(const QString& key) override;

private:
    void addRows();
    void bindTool();
    void paletteWellChanged(int index, const QColor& color);
    void schedulePaletteRefresh();
    void refreshGalleryManagerKeepingSelection();
    void layOutGlobalColors(bool expanded);
    // The rows the selection (or, with none, the tool's placeholder) has no use for are
    // hidden: read again at every selection change and every change of a kind.
    void hidePropertiesIfNecessary();
    void themeDidChange();
    void showDocumentValues();
    void showProgress();
    void autoSimplifySwitchChanged(bool on);
    void setSwitchQuietly(bool on);

    SimplifyTool& m_tool;
    QList<QPointer<SimplifyColorWell>> m_paletteWells;
    QPointer<KRKButton> m_resetButton;
    QPointer<QProgressBar> m_progress;
    QPointer<QSlider> m_opacitySlider;
    QPointer<QSpinBox> m_opacityField;
    QPointer<KRKButton> m_showOriginalButton;
    QPointer<KRKSwitch> m_autoSwitch;
    QPointer<QSlider> m_detailSlider;
    QPointer<QSpinBox> m_detailField;
    QPointer<KRKButton> m_resetDetailButton;
    QPointer<QWidget> m_warningArea;
    QPointer<QFrame> m_warningSmall;
    QPointer<QFrame> m_warningLarge;
    QPointer<QLabel> m_warningLabelSmall;
    QPointer<QLabel> m_warningLabelLarge;
    QPointer<KRKButton> m_objectColorsButton;
    QPointer<StyleColorWell> m_backgroundWell;
    QPointer<QTimer> m_refreshColorTimer;
    QList<QColor> m_shownColors;
    QString m_warningText;
    bool m_warningShown = false;
    bool m_globalColorsExpanded = false;
    int m_galleryRefreshes = 0;
    bool m_updating = false;
    std::vector<Platform::ObserverToken> m_observations;
};
