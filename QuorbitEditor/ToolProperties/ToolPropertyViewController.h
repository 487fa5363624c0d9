#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Core/ObserverToken.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "Libraries/KorvaneKit/CPEyedropper.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKFontMenuController.h"
#include "Libraries/KorvaneKit/KRKPopUpButton.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"

class BaseTool;
class QAbstractButton;
class QToolButton;
class QVariantAnimation;
class StyleColorWell;
class ToolFontProperties;
class QFormLayout;
class ToolController;

// The base of every tool property panel: the style controls a layout holds, each bound to
// the tool controller under its style key, in the panels' fixed key order. A layout is the
// list of keys whose controls it connects; the panel binds exactly those. Main thread only.
class ToolPropertyViewController : public QObject, public CPEyedropperDelegate {
    Q_OBJECT
public:
    ToolPropertyViewController(std::shared_ptr<ToolController> toolController, QString layoutName,
                               QStringList layoutKeys, QObject* parent = nullptr);
    ~ToolPropertyViewController() override;

    const QString& layoutName() const { return m_layoutName; }
    // Loads the view on first use.
    QWidget* view();
    std::shared_ptr<ToolController> toolController() const { return m_toolController.lock(); }
    // Unbinds, then binds every valid key to the new controller (none: stays unbound).
    void setToolController(const std::shared_ptr<ToolController>& toolController);

    // The connected controls and their keys, in key order.
    const QStringList& validOrderedKeys() const { return m_validOrderedKeys; }
    QList<QWidget*> validOrderedControls() const;
    QWidget* controlForKey(const QString& key) const { return m_controls.value(key); }
    const QStringList& boundKeys() const { return m_boundKeys; }
    // An empty list stands for every valid key.
    void installBindingsWithKeys(QStringList keys);
    void removeBindings();
    // The key a control shows and sets: the arrow pickers are filed crosswise, the tail
    // picker under "secondHeadStyle" and the head picker under "firstHeadStyle".
    static QString valueKeyForPanelKey(const QString& key);
    // The slider's bounds for a key ("strokeWidth" 1–50, 0–10 for the Text tool).
    static std::pair<double, double> sliderRange(const QString& key, int toolType);

    const QList<Platform::ObjectRef>& selectedObjects() const { return m_selectedObjects; }
    virtual void setSelectedObjects(const QList<Platform::ObjectRef>& objects);

    // The Text and Callout panels' font family and typeface pop-ups, through the kit's font
    // menu on the tool controller; the Pen panel's create-as-vector switch
    // ("BrushCreateAsVectorKey"); the Step panel's restart button. Null where not offered.
    KRKPopUpButton* fontFamilyPopUp() const { return m_fontFamily; }
    KRKPopUpButton* typefacePopUp() const { return m_typeface; }
    KRKFontMenuController* fontMenuController() const { return m_fontMenu.get(); }
    KRKSwitch* createAsVectorSwitch() const { return m_vectorSwitch; }
    KRKButton* restartButton() const { return m_restartButton; }
    // The Fill panel's eyedropper: the button opens the screen colour picker (one per panel,
    // made on first use), whose pick becomes the fill colour.
    KRKButton* eyedropperButton() const { return m_eyedropperButton; }
    CPEyedropper* eyedropper() const { return m_eyedropper.get(); }
    void eyedropperPressed();
    void magnifierColorPolled(const std::optional<QColor>& color) override;
    void magnifierColorSelected(const std::optional<QColor>& color) override;
    // Shows the tool controller's font again (after the selection or the font changed).
    void updateFontMenu();
    // A text without a text outline colour takes its outline colour there (black without one).
    static void checkForLegacyGraphicMissingFontColorProperties(ToolController& tools);

    // The Text and Callout panels' advanced text area, the two rows of alignment buttons,
    // under a disclosure triangle: it opens (0.2 s) or closes as the triangle is pressed, and
    // a new panel starts as "showAdvancedProperties" was last left, without animation.
    static constexpr const char* kShowAdvancedPropertiesKey = "showAdvancedProperties";
    static constexpr int kAdvancedPropertiesAnimationMs = 200;
    static constexpr int kTriangleAnimationMs = 300;
    QWidget* advancedTextPropertiesView() const { return m_advancedArea; }
    QAbstractButton* propertiesTriangle() const;
    bool propertiesCollapsed() const { return m_propertiesCollapsed; }
    // The triangle's angle in degrees: 0 closed, -90 open.
    double triangleAngle() const { return m_triangleAngle; }
    void toggleAdvancedPropertiesCollapse();
    void openAdvancedPropertiesAnimated(bool animated);
    void closeAdvancedProperties();
    // Left, centre, right, justified; top, middle, bottom.
    QList<QAbstractButton*> horizontalAlignmentButtons() const;
    QList<QAbstractButton*> verticalAlignmentButtons() const;

protected:
    virtual void loadView();
    // The well a colour key's row shows.
    virtual StyleColorWell* makeColorWell(const QString& key);
    QPointer<QWidget> m_view;
    QFormLayout* m_form = nullptr;
    // The rows of the form by key, so a panel may show only some of them.
    QHash<QString, QWidget*> m_labels;

private:
    QWidget* makeControl(const QString& key);
    void addToolRows();
    void addAdvancedTextArea();
    void animateTriangleFromValue(double from, double to);
    void setTriangleAngle(double degrees);
    // The alignment buttons show the tool controller's alignments.
    void bindAlignments();
    void showAlignments();

    std::weak_ptr<ToolController> m_toolController;
    QString m_layoutName;
    QStringList m_layoutKeys;
    QStringList m_validOrderedKeys;
    QHash<QString, QPointer<QWidget>> m_controls;
    QStringList m_boundKeys;
    QList<Platform::ObjectRef> m_selectedObjects;
    QPointer<KRKPopUpButton> m_fontFamily;
    QPointer<KRKPopUpButton> m_typeface;
    QPointer<KRKSwitch> m_vectorSwitch;
    QPointer<KRKButton> m_restartButton;
    QPointer<KRKButton> m_eyedropperButton;
    std::unique_ptr<CPEyedropper> m_eyedropper;
    std::unique_ptr<ToolFontProperties> m_fontSource;
    std::unique_ptr<KRKFontMenuController> m_fontMenu;
    QPointer<QToolButton> m_triangle;
    QPointer<QWidget> m_advancedArea;
    QList<QPointer<QToolButton>> m_horizontalButtons;
    QList<QPointer<QToolButton>> m_verticalButtons;
    bool m_propertiesCollapsed = true;
    double m_triangleAngle = 0;
    QPointer<QVariantAnimation> m_areaAnimation;
    QPointer<QVariantAnimation> m_triangleAnimation;
    Platform::ObserverToken m_horizontalAlignment;
    Platform::ObserverToken m_verticalAlignment;
};

// Which panel each tool shows: its layout name and the keys the layout holds; a tool without
// a panel (Crop, Cut Out, or one not listed) gets none.
namespace ToolPropertyPanels {

struct Layout {
    qint64 toolType;
    QString layoutName;
    QStringList keys;
};
const QList<Layout>& layouts();

// Plain panels of the layout table that went out of use, unbound, each kept for the next panel
// of its layout: making a panel's controls (the callout pictures among them) again at every
// document switch was most of the switch. The tool-specific panels (Simplify, the selections,
// Move) hold their tool and are let go.
class SparePanels {
public:
    void keep(std::unique_ptr<ToolPropertyViewController> panel);
    // The kept panel of the layout, still unbound, or none.
    std::unique_ptr<ToolPropertyViewController> take(const QString& layoutName);

private:
    std::map<QString, std::unique_ptr<ToolPropertyViewController>> m_panels;
};

// The tool's panel for the tool controller: one of `spares` when it keeps one of the layout,
// else a new one; or none.
std::unique_ptr<ToolPropertyViewController>
propertiesViewController(const BaseTool* tool,
                         const std::shared_ptr<ToolController>& toolController,
                         SparePanels* spares = nullptr);

} // namespace ToolPropertyPanels
