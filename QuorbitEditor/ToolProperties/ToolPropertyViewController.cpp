/*
 * Builds the property panel for a tool, binds its controls to the tool controller and picks which
 * panel a tool gets. loadView() makes one control for each offered style key and then adds the
 * rows special to the layout; installBindingsWithKeys() gives each usable control a
 * StyleControlBinding. Font, alignment, eyedropper and switch rows lie outside those bindings and
 * have their own paths. setToolController() drops the old bindings before making new ones, which
 * lets SparePanels keep a built panel unbound and hand it out again later.
 */
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "QuorbitEditor/ToolProperties/MoveToolPropertyViewController.h"

#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Libraries/KorvaneKit/KRKColorWell.h"
#include "Libraries/KorvaneKit/KRKFontPropertiesDelegate.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Model/KeyValueMarker.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleLists.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/ToolProperties/SelectionToolPropertyViewControllers.h"
#include "QuorbitEditor/ToolProperties/SimplifyToolPropertyViewController.h"
#include "QuorbitEditor/ToolProperties/StyleControls.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <typeinfo>

namespace {

// The label of each control; the letter after "&" moves the keyboard focus to the control.
QString labelForKey(const QString& key) {
    // The table holds untranslated text and is built once; the translation is looked up at each
    // call, so it follows the translator installed at that time.
    static const QHash<QString, const char*> labels = {
        {QStringLiteral("fillColor"), QT_TRANSLATE_NOOP("ToolProperties", "F&ill")},
        {QStringLiteral("strokeColor"), QT_TRANSLATE_NOOP("ToolProperties", "&Outline")},
        {QStringLiteral("shadow"), QT_TRANSLATE_NOOP("ToolProperties", "S&hadow")},
        {QStringLiteral("bodyStyleNum"), QT_TRANSLATE_NOOP("ToolProperties", "Callout")},
        {QStringLiteral("style"), QT_TRANSLATE_NOOP("ToolProperties", "Shape")},
        {QStringLiteral("stepStyle"), QT_TRANSLATE_NOOP("ToolProperties", "Badge")},
        {QStringLiteral("strokeWidth"), QT_TRANSLATE_NOOP("ToolProperties", "Line Wi&dth")},
        {QStringLiteral("blurType"), QT_TRANSLATE_NOOP("ToolProperties", "Type")},
        {QStringLiteral("blurStyle"), QT_TRANSLATE_NOOP("ToolProperties", "Shape")},
        {QStringLiteral("blurRadius"), QT_TRANSLATE_NOOP("ToolProperties", "Intensity")},
        {QStringLiteral("secondHeadStyle"), QT_TRANSLATE_NOOP("ToolProperties", "Start")},
        {QStringLiteral("firstHeadStyle"), QT_TRANSLATE_NOOP("ToolProperties", "End")},
        {QStringLiteral("fontSize"), QT_TRANSLATE_NOOP("ToolProperties", "Size")},
        {QStringLiteral("fontColor"), QT_TRANSLATE_NOOP("ToolProperties", "Text")},
        {QStringLiteral("fontStrokeColor"), QT_TRANSLATE_NOOP("ToolProperties", "Text Outline")},
        {QStringLiteral("fontStrokeWidth"),
         QT_TRANSLATE_NOOP("ToolProperties", "Text Outline Width")},
        {QStringLiteral("simplifyFillColor"), QT_TRANSLATE_NOOP("ToolProperties", "Fill")},
        {QStringLiteral("simplifyGraphicType"), QT_TRANSLATE_NOOP("ToolProperties", "Shape")},
        {QStringLiteral("magnifyShape"), QT_TRANSLATE_NOOP("ToolProperties", "Shape")},
    };
    return QCoreApplication::translate("ToolProperties", labels.value(key, ""));
}

constexpr int kShadowPickerSide = 60;

// Decides by suffix: "fontStrokeColor" gets a colour well and "fontStrokeWidth" does not. A new
// key ending in "Color" becomes a well without further code.
bool isColorKey(const QString& key) {
    return key.endsWith(QLatin1String("Color"));
}

} // namespace

// The font menu's property source: the tool controller's font (the selection's or the tool's).
class ToolFontProperties : public KRKFontPropertiesDelegate {
public:
    // The weak pointer keeps the font menu from holding the controller alive. Once the controller
    // is gone, reads give an empty name or size 14, and setting a font does nothing.
    explicit ToolFontProperties(std::weak_ptr<ToolController> tools) : m_tools(std::move(tools)) {}
    QString getFontName() const override {
        const auto tools = m_tools.lock();
        return tools ? tools->getFontName() : QString();
    }
    // One choice in the menu is one undo step, however many objects take the font.
    void setFontName(const QString& name) override {
        const auto tools = m_tools.lock();
        if (!tools)
            return;
        const auto canvas = tools->imageController();
        const auto document = canvas ? canvas->document() : nullptr;
        Platform::UndoManager* undo = document ? document->undoManager() : nullptr;
        // The group must be open before setFontName() so that the changes of all objects fall
        // inside it. With no document there is no undo manager, and the font is still set.
        if (undo)
            undo->beginUndoGrouping();
        tools->setFontName(name);
        if (undo) {
            undo->endUndoGrouping();
            undo->setActionName(QObject::tr("Font"));
        }
    }
    double getFontSize() const override {
        const auto tools = m_tools.lock();
        return tools ? tools->getFontSize() : 14.0;
    }
    // Points the existing source at another controller, so the font menu can keep the raw pointer
    // it was given.
    void setTools(std::weak_ptr<ToolController> tools) { m_tools = std::move(tools); }

private:
    std::weak_ptr<ToolController> m_tools;
};

ToolPropertyViewController::ToolPropertyViewController(
    std::shared_ptr<ToolController> toolController, QString layoutName, QStringList layoutKeys,
    QObject* parent)
    : QObject(parent), m_layoutName(std::move(layoutName)), m_layoutKeys(std::move(layoutKeys)) {
    // Runs after the layout name and keys are stored, because a non-null controller builds the
    // view at once and loadView() reads both. With a null controller the view waits for the first
    // call of view().
    setToolController(toolController);
}

ToolPropertyViewController::~ToolPropertyViewController() {
    // Bindings go first, while their controls still exist. The view is held by a guarded pointer,
    // so if its parent widget has already deleted it, the delete acts on null.
    removeBindings();
    delete m_view.data();
}

// Swaps the two arrow ends: the row labelled "Start" has the panel key secondHeadStyle but shows
// and sets firstHeadStyle. Controls are looked up by panel key and controller values by value key,
// so the two must not be mixed. Applying the swap twice gives the first key back.
QString ToolPropertyViewController::valueKeyForPanelKey(const QString& key) {
    if (key == QLatin1String("secondHeadStyle"))
        return QStringLiteral("firstHeadStyle");
    if (key == QLatin1String("firstHeadStyle"))
        return QStringLiteral("secondHeadStyle");
    return key;
}

// Gives the lowest and highest number a field accepts. A strokeWidth runs from 0 to 10 for the
// text tool, so it can be none, and from 1 to 50 for the others; fontSize runs from 1 to 150
// whatever the tool.
std::pair<double, double> ToolPropertyViewController::sliderRange(const QString& key,
                                                                  int toolType) {
    if (key == QLatin1String("fontSize"))
        return {1, 150};
    if ((key == QLatin1String("strokeWidth") || key == QLatin1String("fontStrokeWidth")) &&
        toolType == ShapeGraphic::ToolText)
        return {0, 10};
    return {1, 50};
}

QWidget* ToolPropertyViewController::view() {
    if (!m_view)
        loadView();
    return m_view;
}

StyleColorWell* ToolPropertyViewController::makeColorWell(const QString&) {
    return new StyleColorWell(m_view);
}

// Chooses the control from the key alone and makes it a child of m_view, which must exist by then.
// Null means the panel has no control for the key, and loadView() then leaves the whole row out.
QWidget* ToolPropertyViewController::makeControl(const QString& key) {
    if (isColorKey(key)) {
        StyleColorWell* well = makeColorWell(key);
        // Outline colours are drawn as an outline, fills as a filled swatch.
        well->setDrawingStyle(
            key == QLatin1String("strokeColor") || key == QLatin1String("fontStrokeColor") ? 5 : 4);
        // A label's shortcut moves the focus to its buddy only if that widget accepts focus; this
        // also lets Tab reach the well.
        well->setFocusPolicy(Qt::StrongFocus);
        return well;
    }
    if (key == QLatin1String("shadow")) {
        auto* picker =
            new ShadowPickerView(QRect(0, 0, kShadowPickerSide, kShadowPickerSide), m_view);
        picker->setFixedSize(kShadowPickerSide, kShadowPickerSide);
        picker->setToolTip(
            tr("Drop shadow: click a side to cast the shadow there, click it again for none"));
        return picker;
    }
    if (key == QLatin1String("strokeWidth") || key == QLatin1String("fontStrokeWidth") ||
        key == QLatin1String("blurRadius") || key == QLatin1String("fontSize"))
        return new StyleNumberField(m_view);
    QList<QImage> pictures;
    // Stays empty for all keys but bodyStyleNum, which makes the picker use positions as values.
    // The order of those picture lists is therefore part of the stored meaning.
    QList<int> values;
    if (key == QLatin1String("style"))
        pictures = StyleLists::polygonStyleItemsBlack();
    else if (key == QLatin1String("stepStyle"))
        pictures = StyleLists::stepStyleItemsBlack();
    else if (key == QLatin1String("blurType"))
        pictures = StyleLists::blurTypeItemsBlack();
    else if (key == QLatin1String("blurStyle"))
        pictures = StyleLists::blurStyleItemsBlack();
    else if (key == QLatin1String("secondHeadStyle"))
        pictures = StyleLists::arrowTailItems();
    else if (key == QLatin1String("firstHeadStyle"))
        pictures = StyleLists::arrowHeadItems();
    else if (key == QLatin1String("simplifyGraphicType"))
        pictures = StyleLists::simplifyShapeItemsBlack();
    else if (key == QLatin1String("magnifyShape"))
        pictures = StyleLists::magnifyShapeItemsBlack();
    else if (key == QLatin1String("bodyStyleNum")) {
        // A callout's body style is not its place in the menu, so each picture is added together
        // with its number. Choosing the third picture sends the third item's bodyStyle, not 2.
        for (const StyleLists::CalloutBodyItem& item : StyleLists::calloutBodyItems()) {
            pictures.append(StyleLists::calloutBodyPicture(item));
            values.append(item.bodyStyle);
        }
    } else
        return nullptr; // a key whose control is not offered (the font menus)
    auto* picker = new StyleImagePicker(m_view);
    picker->setItems(pictures, values);
    picker->setPopupOpensFromPanelTop(key == QLatin1String("bodyStyleNum"));
    return picker;
}

// Adds the rows that no style key describes. They are chosen by layout name, so the names here
// must match those in layouts(); a layout with another name gets no extra rows.
void ToolPropertyViewController::addToolRows() {
    const QString name = m_layoutName;
    if (name == QLatin1String("TextToolProperties") ||
        name == QLatin1String("CalloutToolProperties")) {
        m_fontFamily = new KRKPopUpButton(m_view);
        m_fontFamily->setObjectName(QStringLiteral("fontFamily"));
        m_typeface = new KRKPopUpButton(m_view);
        m_typeface->setObjectName(QStringLiteral("fontTypeface"));
        // A long family name is elided rather than widening the sidebar.
        for (KRKPopUpButton* popUp : {m_fontFamily.data(), m_typeface.data()}) {
            popUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            popUp->setMinimumContentsLength(8);
        }
        // Inserted at the top, above the style rows that loadView() has already added; the other
        // extra rows are appended below them.
        m_form->insertRow(0, tr("Font"), m_fontFamily);
        m_form->insertRow(1, tr("Typeface"), m_typeface);
        // The source is made before the menu because the menu receives its raw pointer, and it has
        // to stay alive as long as the menu uses it.
        m_fontSource = std::make_unique<ToolFontProperties>(m_toolController);
        m_fontMenu =
            std::make_unique<KRKFontMenuController>(m_fontFamily, m_typeface, m_fontSource.get());
        addAdvancedTextArea();
    } else if (name == QLatin1String("BrushToolProperties")) {
        m_vectorSwitch = new KRKSwitch(m_view);
        m_vectorSwitch->setObjectName(QStringLiteral("BrushCreateAsVectorKey"));
        m_vectorSwitch->setToolTip(tr("Keep pen strokes as objects you can move and edit"));
        // The stored state is set before the signal is connected, so restoring it does not write
        // it back.
        m_vectorSwitch->setOn(Platform::UserDefaults::standardUserDefaults().boolForKey(
            QStringLiteral("BrushCreateAsVectorKey")));
        // This switch goes straight to the user defaults: it has no style key, no binding and no
        // part in undo here.
        connect(m_vectorSwitch, &KRKSwitch::onChanged, this, [](bool on) {
            Platform::UserDefaults::standardUserDefaults().setBool(
                on, QStringLiteral("BrushCreateAsVectorKey"));
        });
        m_form->addRow(tr("Create as Vector"), m_vectorSwitch);
    } else if (name == QLatin1String("StepToolProperties")) {
        m_restartButton = new KRKButton(tr("Restart"), m_view);
        m_restartButton->setObjectName(QStringLiteral("StepRestartButton"));
        m_restartButton->setToolTip(tr("Start the numbering again"));
        // The button can outlive the controller it was made for, or belong to a panel kept
        // unbound, so the controller is looked up at each click.
        connect(m_restartButton, &QPushButton::clicked, this, [this] {
            if (const auto tools = m_toolController.lock())
                tools->resetStepSequence();
        });
        m_form->addRow(tr("Sequence"), m_restartButton);
    } else if (name == QLatin1String("FillToolProperties")) {
        m_eyedropperButton = new KRKButton(tr("Pick from Screen"), m_view);
        m_eyedropperButton->setObjectName(QStringLiteral("eyedropperButton"));
        m_eyedropperButton->setToolTip(tr("Pick the fill colour from anywhere on the screen"));
        m_eyedropperButton->setCornerRadius(3.0);
        connect(m_eyedropperButton, &QPushButton::clicked, this,
                &ToolPropertyViewController::eyedropperPressed);
        m_form->addRow(tr("Eyedropper"), m_eyedropperButton);
    }
}

namespace {

// The disclosure triangle pointing right, turned by `degrees` (-90 points down), in the
// theme's text colour.
QIcon triangleIcon(double degrees) {
    constexpr int kSide = 12;
    // A picture of 24 by 24 device pixels at ratio 2 is drawn in 12 by 12 coordinates, whose
    // centre is (6, 6). The ratio has to be set before the painter starts.
    QPixmap picture(kSide * 2, kSide * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kSide / 2.0, kSide / 2.0);
    // Turned the other way round than the screen's y: -90 degrees turns right into down.
    painter.rotate(-degrees);
    QPainterPath path;
    path.moveTo(-2.5, -4);
    path.lineTo(3.5, 0);
    path.lineTo(-2.5, 4);
    path.closeSubpath();
    painter.fillPath(path, KRKThemeManager::sharedInstance().textColor());
    return QIcon(picture);
}

// One alignment choice: its texts, marked for translation, and the number exchanged with the tool
// controller. The same number is sent on a click and compared when the checks are drawn.
struct AlignmentButton {
    const char* title;
    const char* tooltip;
    quint64 value;
};

// In the order the rows show them; the values are the tool controller's.
const AlignmentButton kHorizontalAlignments[] = {
    {QT_TRANSLATE_NOOP("ToolProperties", "Left"),
     QT_TRANSLATE_NOOP("ToolProperties", "Align text left"), 0},
    {QT_TRANSLATE_NOOP("ToolProperties", "Center"),
     QT_TRANSLATE_NOOP("ToolProperties", "Center text"), 2},
    {QT_TRANSLATE_NOOP("ToolProperties", "Right"),
     QT_TRANSLATE_NOOP("ToolProperties", "Align text right"), 1},
    {QT_TRANSLATE_NOOP("ToolProperties", "Justify"),
     QT_TRANSLATE_NOOP("ToolProperties", "Justify text"), 3},
};
// Position and value differ: "Middle" is the second button and has the value 0. showAlignments()
// pairs button i with entry i, so the buttons must be created in table order.
const AlignmentButton kVerticalAlignments[] = {
    {QT_TRANSLATE_NOOP("ToolProperties", "Top"),
     QT_TRANSLATE_NOOP("ToolProperties", "Align text to the top"), 1},
    {QT_TRANSLATE_NOOP("ToolProperties", "Middle"),
     QT_TRANSLATE_NOOP("ToolProperties", "Align text to the middle"), 0},
    {QT_TRANSLATE_NOOP("ToolProperties", "Bottom"),
     QT_TRANSLATE_NOOP("ToolProperties", "Align text to the bottom"), 2},
};

} // namespace

// Builds the disclosure row and the area under it with one button per alignment, then opens or
// hides the area as the user last left it. The buttons show no state until bindAlignments() or an
// opening reads it from the controller.
void ToolPropertyViewController::addAdvancedTextArea() {
    m_triangle = new QToolButton(m_view);
    m_triangle->setObjectName(QStringLiteral("propertiesTriangle"));
    m_triangle->setAutoRaise(true);
    m_triangle->setText(tr("Alignment"));
    m_triangle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_triangle->setToolTip(tr("Show or hide the text alignment"));
    connect(m_triangle, &QToolButton::clicked, this,
            &ToolPropertyViewController::toggleAdvancedPropertiesCollapse);
    m_form->addRow(m_triangle);

    m_advancedArea = new QWidget(m_view);
    m_advancedArea->setObjectName(QStringLiteral("advancedTextPropertiesView"));
    // Each row's title above its buttons, which share the sidebar's width: beside a title
    // they were too narrow for their names.
    auto* rows = new QVBoxLayout(m_advancedArea);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // Both tables go through this one function; the table is taken by reference so that its length
    // stays known to the loop. The flag picks which controller method a click calls.
    const auto addRow = [&](const QString& title, const auto& buttons,
                            QList<QPointer<QToolButton>>& into, bool horizontal) {
        auto* row = new QWidget(m_advancedArea);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        for (const AlignmentButton& each : buttons) {
            auto* button = new QToolButton(row);
            button->setText(tr(each.title));
            button->setToolTip(tr(each.tooltip));
            button->setCheckable(true);
            // Exclusive buttons could not all be unchecked, which is what differing alignments in
            // a selection need. showAlignments() takes over the job of checking one at most.
            button->setAutoExclusive(false);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setMinimumWidth(0);
            const quint64 value = each.value;
            connect(button, &QToolButton::clicked, this, [this, value, horizontal] {
                if (const auto tools = m_toolController.lock()) {
                    if (horizontal)
                        tools->setHorizontalAlignment(value);
                    else
                        tools->alignTextWithVerticalAlignment(value);
                }
                // A click has already flipped the button's own check. Reading the state again puts
                // it right: clicking the chosen "Left" would otherwise leave it unchecked.
                showAlignments();
            });
            line->addWidget(button);
            into.append(button);
        }
        rows->addWidget(new QLabel(title, m_advancedArea));
        rows->addWidget(row);
    };
    addRow(tr("Horizontal"), kHorizontalAlignments, m_horizontalButtons, true);
    addRow(tr("Vertical"), kVerticalAlignments, m_verticalButtons, false);
    m_form->addRow(m_advancedArea);

    // Gives the triangle its icon and m_triangleAngle a known start before an opening below uses
    // it as the angle to turn from.
    setTriangleAngle(0);
    if (Platform::UserDefaults::standardUserDefaults().boolForKey(
            QLatin1String(kShowAdvancedPropertiesKey))) {
        openAdvancedPropertiesAnimated(false);
    } else {
        m_advancedArea->hide();
        // The starting state is set directly, with no animation and without writing the preference
        // it was just read from.
        m_propertiesCollapsed = true;
    }
}

// Null on a panel without the text alignment area.
QAbstractButton* ToolPropertyViewController::propertiesTriangle() const {
    return m_triangle;
}

QList<QAbstractButton*> ToolPropertyViewController::horizontalAlignmentButtons() const {
    QList<QAbstractButton*> buttons;
    // A button that has been deleted appears as null, so the other entries keep their positions.
    for (const auto& button : m_horizontalButtons)
        buttons.append(button);
    return buttons;
}

QList<QAbstractButton*> ToolPropertyViewController::verticalAlignmentButtons() const {
    QList<QAbstractButton*> buttons;
    for (const auto& button : m_verticalButtons)
        buttons.append(button);
    return buttons;
}

// The collapsed flag is what decides the direction. Animated changes set it when they finish, not
// when they start.
void ToolPropertyViewController::toggleAdvancedPropertiesCollapse() {
    if (!m_advancedArea)
        return;
    if (m_propertiesCollapsed)
        openAdvancedPropertiesAnimated(true);
    else
        closeAdvancedProperties();
}

// Shows the alignment area, either at once when the panel is built or by growing its maximum
// height after a click. The preference is stored at the start of both ways.
void ToolPropertyViewController::openAdvancedPropertiesAnimated(bool animated) {
    if (!m_advancedArea)
        return;
    // Only one animation may drive the area's maximum height; the stopped one deletes itself.
    if (m_areaAnimation)
        m_areaAnimation->stop();
    animateTriangleFromValue(m_triangleAngle, -90);
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QLatin1String(kShowAdvancedPropertiesKey));
    if (!animated) {
        // Lifts any height limit left by an animation that was stopped partway.
        m_advancedArea->setMaximumHeight(QWIDGETSIZE_MAX);
        m_advancedArea->show();
        m_propertiesCollapsed = false;
        // The turn started above has to be stopped before the final angle is set, or its next step
        // would turn the triangle back.
        if (m_triangleAnimation)
            m_triangleAnimation->stop();
        setTriangleAngle(-90);
        showAlignments();
        return;
    }
    // Limited to zero before it is shown, so the area does not appear at full height for a moment.
    m_advancedArea->setMaximumHeight(0);
    m_advancedArea->show();
    auto* grow = new QVariantAnimation(this);
    m_areaAnimation = grow;
    grow->setDuration(kAdvancedPropertiesAnimationMs);
    grow->setEasingCurve(QEasingCurve::InOutQuad);
    grow->setStartValue(0);
    // The limit grows to the height the area's contents ask for: with a hint of 100 it runs from 0
    // to 100.
    grow->setEndValue(m_advancedArea->sizeHint().height());
    // The animation belongs to the panel object and the area to the view, which can be deleted
    // earlier. The copied guarded pointer then reads as null.
    QPointer<QWidget> area = m_advancedArea;
    connect(grow, &QVariantAnimation::valueChanged, this, [area](const QVariant& height) {
        if (area)
            area->setMaximumHeight(height.toInt());
    });
    connect(grow, &QVariantAnimation::finished, this, [this, area] {
        if (area) {
            // The limit is removed once the area is open, so that it can grow later with its
            // contents. Scrolling comes after this, when the full height is allowed.
            area->setMaximumHeight(QWIDGETSIZE_MAX);
            // The panel's last rows: a sidebar that scrolls brings what was opened into view.
            for (QWidget* up = area->parentWidget(); up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    scroll->ensureWidgetVisible(area, 0, 0);
                    break;
                }
        }
        m_propertiesCollapsed = false;
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    showAlignments();
}

// Shrinks the area and hides it when it reaches zero. The flag and the preference change at the
// end, so a closing cut short leaves the stored preference at open.
void ToolPropertyViewController::closeAdvancedProperties() {
    if (!m_advancedArea)
        return;
    if (m_areaAnimation)
        m_areaAnimation->stop();
    animateTriangleFromValue(m_triangleAngle, 0);
    auto* shrink = new QVariantAnimation(this);
    m_areaAnimation = shrink;
    shrink->setDuration(kAdvancedPropertiesAnimationMs);
    shrink->setEasingCurve(QEasingCurve::InOutQuad);
    // Starts from the present height rather than the hint, so the area does not jump at the first
    // step.
    shrink->setStartValue(m_advancedArea->height());
    shrink->setEndValue(0);
    QPointer<QWidget> area = m_advancedArea;
    connect(shrink, &QVariantAnimation::valueChanged, this, [area](const QVariant& height) {
        if (area)
            area->setMaximumHeight(height.toInt());
    });
    connect(shrink, &QVariantAnimation::finished, this, [this, area] {
        if (area) {
            // Hidden before the limit is lifted, otherwise the area would spring back to full size
            // for a moment.
            area->hide();
            area->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        m_propertiesCollapsed = true;
        Platform::UserDefaults::standardUserDefaults().setBool(
            false, QLatin1String(kShowAdvancedPropertiesKey));
    });
    shrink->start(QAbstractAnimation::DeleteWhenStopped);
}

// Turns the triangle from the angle it has now: if it stands at -40 when told to close, it goes
// from -40 to 0 without a jump. Both ends are doubles because QVariantAnimation needs start and
// end values of one type.
void ToolPropertyViewController::animateTriangleFromValue(double from, double to) {
    if (m_triangleAnimation)
        m_triangleAnimation->stop();
    auto* turn = new QVariantAnimation(this);
    m_triangleAnimation = turn;
    turn->setDuration(kTriangleAnimationMs);
    turn->setEasingCurve(QEasingCurve::Linear);
    turn->setStartValue(from);
    turn->setEndValue(to);
    connect(turn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& degrees) { setTriangleAngle(degrees.toDouble()); });
    // Left where it ends, as a forwards fill would.
    connect(turn, &QVariantAnimation::finished, this, [this, to] { setTriangleAngle(to); });
    turn->start(QAbstractAnimation::DeleteWhenStopped);
}

// The one place where the angle changes; the stored value is where the next turn starts.
void ToolPropertyViewController::setTriangleAngle(double degrees) {
    m_triangleAngle = degrees;
    if (m_triangle)
        m_triangle->setIcon(triangleIcon(degrees));
}

// Does nothing on a panel without an alignment area or without a controller. The observers ask for
// new values only, so the present state is shown by the direct call at the end.
void ToolPropertyViewController::bindAlignments() {
    const auto tools = m_toolController.lock();
    if (!m_advancedArea || !tools)
        return;
    const auto follow = [this](const Platform::KeyValueChange&) { showAlignments(); };
    m_horizontalAlignment = tools->observe(QStringLiteral("horizontalTextAlignment"),
                                           Platform::KeyValueObservingNew, follow);
    m_verticalAlignment =
        tools->observe(QStringLiteral("verticalAlignment"), Platform::KeyValueObservingNew, follow);
    showAlignments();
}

// Makes the buttons match the controller. The value 2 for horizontalTextAlignment checks "Center"
// and unchecks the rest. Differing values check none but leave the buttons usable; a value that
// does not apply, or a missing controller, disables them all.
void ToolPropertyViewController::showAlignments() {
    const auto tools = m_toolController.lock();
    const auto show = [&](const QList<QPointer<QToolButton>>& buttons, const auto& table,
                          const char* key) {
        Platform::Error ignored;
        const QVariant value =
            tools ? tools->valueForKey(QLatin1String(key), &ignored) : QVariant();
        const bool known = value.isValid() && !Platform::isMarker(value);
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i]) {
                // Both conditions are needed: a marker or an invalid variant could convert to 0,
                // which is the number of "Left" and "Middle".
                buttons[i]->setChecked(known && value.toULongLong() == table[i].value);
                buttons[i]->setEnabled(
                    tools && !Platform::isMarker(value, Platform::KeyValueMarker::NotApplicable));
            }
    };
    show(m_horizontalButtons, kHorizontalAlignments, "horizontalTextAlignment");
    show(m_verticalButtons, kVerticalAlignments, "verticalAlignment");
}

// The eyedropper is made on first use and kept for later picks. Its result comes back through
// magnifierColorSelected(), as the panel is its delegate.
void ToolPropertyViewController::eyedropperPressed() {
    if (m_eyedropperButton)
        m_eyedropperButton->setState(0);
    if (!m_eyedropper)
        m_eyedropper = std::make_unique<CPEyedropper>();
    m_eyedropper->showEyedropperWithDelegate(this);
}

// Colours the magnifier merely passes over are dropped, so moving it changes nothing in the
// document.
void ToolPropertyViewController::magnifierColorPolled(const std::optional<QColor>&) {}

void ToolPropertyViewController::magnifierColorSelected(const std::optional<QColor>& color) {
    // The Fill tool's colour is its outline key; the well's binding makes the change.
    if (color)
        if (auto* well =
                qobject_cast<KRKColorWell*>(m_controls.value(QStringLiteral("strokeColor")).data()))
            well->setColor(*color);
    // Runs with or without a colour, so a pick that ends with none closes the magnifiers too.
    if (m_eyedropper)
        m_eyedropper->closeMagnifiers();
}

// The source gets the current controller before the menu reads from it; in the other order the
// menu would show the previous controller's font. Panels without font rows have neither object and
// skip this.
void ToolPropertyViewController::updateFontMenu() {
    if (m_fontMenu && m_fontSource) {
        m_fontSource->setTools(m_toolController);
        m_fontMenu->updateFontMenu();
    }
}

// Refreshes only the font menu, because the style controls follow the selection through their own
// observations of the tool controller.
void ToolPropertyViewController::setSelectedObjects(const QList<Platform::ObjectRef>& objects) {
    m_selectedObjects = objects;
    updateFontMenu();
}

// Builds the widgets once, without values or connections to a controller. Each key that gets a
// control is recorded in m_validOrderedKeys, which is what the binding step works from.
void ToolPropertyViewController::loadView() {
    m_view = new QWidget;
    m_view->setObjectName(m_layoutName);
    m_form = new QFormLayout(m_view);
    m_form->setContentsMargins(12, 12, 12, 12);
    m_form->setVerticalSpacing(8);
    m_validOrderedKeys.clear();
    // Key order, not layout order.
    for (const QString& key : StyleLists::orderedKeys()) {
        if (!m_layoutKeys.contains(key))
            continue;
        QWidget* control = makeControl(key);
        if (!control)
            continue;
        // The key doubles as the widget's object name, so a control can be found by its panel key.
        control->setObjectName(key);
        auto* label = new QLabel(labelForKey(key), m_view);
        label->setBuddy(control);
        m_form->addRow(label, control);
        m_labels.insert(key, label);
        m_controls.insert(key, control);
        m_validOrderedKeys.append(key);
    }
    // Has to follow the loop, because the font rows are inserted above the rows already there.
    addToolRows();
    // The panel fits the sidebar beside its widest label ("Text Outline Width"): a field may
    // narrow below its own wish (a spin box's widest number, a pop-up's longest name), which
    // it elides, rather than the panel growing a horizontal scroll bar.
    constexpr int kNarrowestField = 64;
    // An explicit minimum width takes the place of the widget's own hint in the layout. A field
    // asking for 120 may now shrink to 64; one asking for 40, or one of fixed width, is left
    // alone.
    for (int row = 0; row < m_form->rowCount(); ++row)
        if (QLayoutItem* field = m_form->itemAt(row, QFormLayout::FieldRole))
            if (QWidget* control = field->widget();
                control && control->minimumSizeHint().width() > kNarrowestField &&
                control->sizePolicy().horizontalPolicy() != QSizePolicy::Fixed)
                control->setMinimumWidth(kNarrowestField);
}

// Gives the controls in the order of their rows, without the extra rows of addToolRows().
QList<QWidget*> ToolPropertyViewController::validOrderedControls() const {
    QList<QWidget*> controls;
    for (const QString& key : m_validOrderedKeys)
        controls.append(m_controls.value(key));
    return controls;
}

// Moves the panel to another controller, or to none. With null the widgets stay but nothing is
// bound, which is how a spare panel is stored.
void ToolPropertyViewController::setToolController(
    const std::shared_ptr<ToolController>& toolController) {
    if (!m_boundKeys.isEmpty())
        removeBindings();
    m_toolController = toolController;
    if (toolController) {
        // Must run before the next line, because building the view is what fills
        // m_validOrderedKeys.
        view();
        installBindingsWithKeys(m_validOrderedKeys);
    }
    // Also needed for a null controller, so that the font source lets go of the old one.
    updateFontMenu();
}

// Binds the given keys, or all of the panel's keys when the list is empty. The bound keys are
// remembered because removeBindings() visits no others. Callers remove existing bindings first, as
// a second binding on a control would send each change twice.
void ToolPropertyViewController::installBindingsWithKeys(QStringList keys) {
    const auto tools = m_toolController.lock();
    if (!tools)
        return;
    view();
    if (keys.isEmpty())
        keys = m_validOrderedKeys;
    m_boundKeys = keys;
    for (const QString& key : keys) {
        QWidget* control = m_controls.value(key);
        // Only a panel showing a text colour well, for a tool or selection that holds text, fills
        // the text outline in: a text panel bound while an arrow was the tool wrote the outline
        // into the arrow's stored style, which then outlived a theme switch.
        if (control &&
            (key == QLatin1String("fontStrokeColor") || key == QLatin1String("fontColor")) &&
            tools->isStyleKey(key) && !tools->hasStyleValueForKey(key) &&
            tools->hasStyleValueForKey(QStringLiteral("fontName")))
            checkForLegacyGraphicMissingFontColorProperties(*tools);
        // A key no tool of the table offers has nothing to show.
        if (!control || !tools->isStyleKey(valueKeyForPanelKey(key))) {
            // The test above uses the value key, so an arrow row depends on the key it really
            // sets. An unsupported control stays visible but disabled, and gets no binding.
            if (control)
                control->setEnabled(false);
            continue;
        }
        if (auto* field = qobject_cast<StyleNumberField*>(control)) {
            // Set before the binding is made, because the binding's first value is clamped to the
            // range in force. Under Qt's default range a font size of 120 would show as about 100.
            const auto [minimum, maximum] = sliderRange(key, tools->toolType());
            field->setRange(minimum, maximum);
        }
        // Whether "no colour" is offered is read once for each binding and not observed; an answer
        // that is missing counts as no.
        if (auto* well = qobject_cast<StyleColorWell*>(control)) {
            Platform::Error ignored;
            well->setAllowsTransparentOption(
                tools->valueForKey(QStringLiteral("allowsNoneColor"), &ignored).toBool());
        }
        // Not stored anywhere: the control owns it as a child, and it ends in removeBindings() or
        // with the control.
        new StyleControlBinding(control, tools, key, valueKeyForPanelKey(key));
    }
    bindAlignments();
}

// Writes a text outline colour into a style that has a font but lacks one of the text colours. It
// is called before the key's own binding is made, so that binding already shows the filled-in
// value. A selection whose outline colours differ, or that has none, gets opaque black.
void ToolPropertyViewController::checkForLegacyGraphicMissingFontColorProperties(
    ToolController& tools) {
    // Objects from before text had colours of its own outline their text in their outline
    // colour; only the text outline is filled in, the text colour reads as black.
    Platform::Error ignored;
    QVariant outline;
    if (tools.hasStyleValueForKey(QStringLiteral("strokeColor")))
        outline = tools.valueForKey(QStringLiteral("strokeColor"), &ignored);
    if (!outline.isValid() || Platform::isMarker(outline))
        outline = QVariant::fromValue(Platform::Color::rgb(0, 0, 0, 1));
    tools.setValue(outline, QStringLiteral("fontStrokeColor"), &ignored);
}

// Deletes the bindings but keeps the controls, so the panel can be bound again. Deleting a binding
// also ends its signal connections, since it is their receiver. findChildren() returns a separate
// list, which makes deleting inside the loop possible.
void ToolPropertyViewController::removeBindings() {
    for (const QString& key : m_boundKeys) {
        QWidget* control = m_controls.value(key);
        if (!control)
            continue;
        for (StyleControlBinding* binding :
             control->findChildren<StyleControlBinding*>(Qt::FindDirectChildrenOnly))
            delete binding;
    }
    m_boundKeys.clear();
    // The alignment observers belong to the panel and not to a control, so they have to be ended
    // separately.
    m_horizontalAlignment.remove();
    m_verticalAlignment.remove();
}

namespace ToolPropertyPanels {

// Ties each tool to a layout name and the style keys its panel offers. The order of keys here does
// not affect the rows, which follow StyleLists::orderedKeys(). The name also selects the extra
// rows in addToolRows() and is the key under which a spare panel is stored.
const QList<Layout>& layouts() {
    static const QList<Layout> table = {
        {ShapeGraphic::ToolCallout,
         QStringLiteral("CalloutToolProperties"),
         {"fillColor", "strokeColor", "shadow", "bodyStyleNum", "strokeWidth", "fontSize",
          "fontColor"}},
        {ShapeGraphic::ToolArrow,
         QStringLiteral("LineToolProperties"),
         {"strokeColor", "strokeWidth", "secondHeadStyle", "firstHeadStyle"}},
        {ShapeGraphic::ToolStamp, QStringLiteral("StampToolProperties"), {"shadow"}},
        {ShapeGraphic::ToolPen,
         QStringLiteral("BrushToolProperties"),
         {"strokeColor", "strokeWidth"}},
        {ShapeGraphic::ToolHighlight, QStringLiteral("HighlightToolProperties"), {"fillColor"}},
        {ShapeGraphic::ToolMove, QStringLiteral("MoveToolProperties"), {}},
        {ShapeGraphic::ToolBlur,
         QStringLiteral("FilterToolProperties"),
         {"blurType", "blurStyle", "blurRadius"}},
        {ShapeGraphic::ToolStep,
         QStringLiteral("StepToolProperties"),
         {"fillColor", "strokeColor", "stepStyle"}},
        {ShapeGraphic::ToolShape,
         QStringLiteral("PolygonToolProperties"),
         {"fillColor", "strokeColor", "style", "strokeWidth"}},
        {ShapeGraphic::ToolFill, QStringLiteral("FillToolProperties"), {"strokeColor"}},
        {ShapeGraphic::ToolEraser, QStringLiteral("EraserToolProperties"), {"strokeWidth"}},
        {ShapeGraphic::ToolText,
         QStringLiteral("TextToolProperties"),
         {"shadow", "fontSize", "fontColor", "fontStrokeColor", "fontStrokeWidth"}},
        {ShapeGraphic::ToolMagnify,
         QStringLiteral("MagnifyToolProperties"),
         {"strokeColor", "strokeWidth", "magnifyShape"}},
        {ShapeGraphic::ToolSelection, QStringLiteral("ShapeSelectionToolProperties"), {}},
        {ShapeGraphic::ToolMagicWand, QStringLiteral("WandSelectionToolProperties"), {}},
    };
    return table;
}

// Takes ownership and stores the panel unbound. The exact type is compared, so a derived panel is
// not kept and is destroyed on return; such panels are built for their tool and take() looks up by
// layout name alone.
void SparePanels::keep(std::unique_ptr<ToolPropertyViewController> panel) {
    if (!panel || typeid(*panel) != typeid(ToolPropertyViewController))
        return;
    panel->setToolController(nullptr);
    // No object of a document that may close stays held by a panel out of use.
    panel->setSelectedObjects({});
    // Copied before the panel is moved away. One spare is held per layout, and a newer one
    // replaces and destroys the older.
    const QString layout = panel->layoutName();
    m_panels[layout] = std::move(panel);
}

// Hands the panel over and forgets it, so the same panel cannot be given out twice. It comes back
// without a controller, which the caller has to set.
std::unique_ptr<ToolPropertyViewController> SparePanels::take(const QString& layoutName) {
    const auto found = m_panels.find(layoutName);
    if (found == m_panels.end())
        return nullptr;
    auto panel = std::move(found->second);
    m_panels.erase(found);
    return panel;
}

// Picks the panel for a tool, from the most specific test to the general table, and returns null
// when the tool has none. The order matters: the selection, wand and move tools also have table
// entries with no keys, which would give them empty panels.
std::unique_ptr<ToolPropertyViewController>
propertiesViewController(const BaseTool* tool,
                         const std::shared_ptr<ToolController>& toolController,
                         SparePanels* spares) {
    if (!tool)
        return nullptr;
    // The Simplify panel, except while the Favorites tool draws with a Simplify style.
    if (auto* simplify = dynamic_cast<SimplifyTool*>(const_cast<BaseTool*>(tool)))
        return toolController && toolController->toolType() == ShapeGraphic::ToolFavorites
                   ? nullptr
                   : std::make_unique<SimplifyToolPropertyViewController>(*simplify,
                                                                          toolController);
    if (tool->toolType() == ShapeGraphic::ToolSelection)
        return std::make_unique<ShapeSelectionToolPropertyViewController>(toolController);
    if (tool->toolType() == ShapeGraphic::ToolMagicWand)
        return std::make_unique<WandToolPropertyViewController>(toolController);
    if (auto* move = dynamic_cast<VectorSelectionTool*>(const_cast<BaseTool*>(tool)))
        return std::make_unique<MoveToolPropertyViewController>(*move, toolController);
    for (const Layout& layout : layouts()) {
        if (layout.toolType != tool->toolType())
            continue;
        // A spare saves building the widgets again; setting the controller binds all its keys
        // anew. Without a spare list, or without a match in it, a new panel is made from the table
        // entry.
        if (auto kept = spares ? spares->take(layout.layoutName) : nullptr) {
            kept->setToolController(toolController);
            return kept;
        }
        return std::make_unique<ToolPropertyViewController>(toolController, layout.layoutName,
                                                            layout.keys);
    }
    return nullptr;
}

} // namespace ToolPropertyPanels
