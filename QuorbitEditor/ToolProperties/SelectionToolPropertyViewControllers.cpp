/*
 * Builds the option panels of the selection tools on a common base. The base adds the fill
 * control, the tolerance slider and the warning boxes, and each derived constructor makes its
 * rows, colours them through themeDidChange and loads the values through viewWillAppear. Fill type
 * and tolerance travel by key through the tool controller, while shape, edge snapping and global
 * colour are written to the user defaults. Notices of a low tolerance arrive through an
 * observation and end in a virtual method, which lets the shape panel adjust its rows and height
 * as well.
 */
#include "QuorbitEditor/ToolProperties/SelectionToolPropertyViewControllers.h"

#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ShapeSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/WandSelectionTool.h"
#include "QuorbitEditor/Galleries/GalleryViewController.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

const QString kShowLowToleranceWarning = QStringLiteral("showLowToleranceWarning");
// This name and the next serve twice: as a key for values on the tool controller, and as the name
// under which the row's label is stored in m_labels.
const QString kVisibleTolerance = QStringLiteral("visibleTolerance");
const QString kAutoFillType = QStringLiteral("autoFillType");

// The shape buttons' pictures ("RectangleSelection", …), drawn in the theme's text colour.
QIcon shapePicture(quint32 shape) {
    // The text colour is painted into the picture, so a change of theme needs new pictures;
    // themeDidChange makes them.
    QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(KRKThemeManager::sharedInstance().textColor(), 1.6, Qt::DashLine);
    // Dash lengths count in pen widths: at a width of 1.6, a dash of 2.5 is 4 pixels long and a
    // gap of 1.8 is 2.88.
    pen.setDashPattern({2.5, 1.8});
    p.setPen(pen);
    QPainterPath path;
    switch (shape) {
    case SelectionGraphic::RectangleShape:
        path.addRect(QRectF(5, 7, 18, 14));
        break;
    case SelectionGraphic::EllipseShape:
        path.addEllipse(QRectF(5, 6, 18, 16));
        break;
    case SelectionGraphic::LassoShape:
        path.moveTo(7, 15);
        path.cubicTo(3, 6, 20, 2, 23, 10);
        path.cubicTo(26, 18, 14, 24, 10, 20);
        path.cubicTo(8, 18, 11, 16, 13, 19);
        break;
    // The polygon is drawn here, and so is any shape without a case of its own.
    default:
        path.moveTo(6, 21);
        path.lineTo(10, 6);
        path.lineTo(22, 9);
        path.lineTo(19, 22);
        path.closeSubpath();
        break;
    }
    p.drawPath(path);
    return QIcon(QPixmap::fromImage(image));
}

// The box must have its object name already, since the rule is built from it. The name also keeps
// the background off the label inside: QLabel is a QFrame too, and a rule for plain QFrame would
// match it.
void setFrameColour(QWidget* box, const QColor& colour) {
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 4px; }")
                           .arg(box->objectName(), colour.name()));
}

} // namespace

// No rows are added here, because their place differs between the panels; each derived constructor
// calls addSelectionRows itself.
SelectionBasePropertyViewController::SelectionBasePropertyViewController(
    std::shared_ptr<ToolController> toolController, QString layoutName, QObject* parent)
    : ToolPropertyViewController(toolController, std::move(layoutName), {}, parent) {}

SelectionBasePropertyViewController::~SelectionBasePropertyViewController() {
    // The observations end first, since their callbacks call methods of this object. The pop-over
    // is closed because the message in it is a child of this panel.
    m_warningObservation = {};
    m_themeObservation = {};
    if (m_messagePopover)
        m_messagePopover->close();
}

// A null section puts the tolerance and warning rows in the panel's main form. A section that is
// given must already have a QFormLayout, as the result of the cast below is used untested. The
// fill control goes to the main form either way, and a second call adds nothing.
void SelectionBasePropertyViewController::addSelectionRows(QWidget* section) {
    if (!m_view || m_autoFill)
        return;
    m_autoFill = new KRKSegmentedControl(m_view);
    m_autoFill->setObjectName(QStringLiteral("segmentedAutoFillControl"));
    m_autoFill->setSegmentCount(2);
    m_autoFill->setButtontitle1(localized("Transparent"));
    m_autoFill->setButtontitle2(localized("Auto-Fill"));
    m_autoFill->setToolTip(localized("What fills the place a moved or deleted selection leaves"));
    connect(m_autoFill, &KRKSegmentedControl::segmentSwitch, this,
            &SelectionBasePropertyViewController::autoFillTypeSelected);
    // The control spans the panel: its two titles do not fit beside a label.
    auto* fillLabel = new QLabel(localized("Background"), m_view);
    // These two rows are added as single widgets, so the form does not pair them; the buddy is
    // what ties the label to the control.
    fillLabel->setBuddy(m_autoFill);
    m_form->addRow(fillLabel);
    m_form->addRow(m_autoFill);
    m_labels.insert(kAutoFillType, fillLabel);

    m_tolerance = new QSlider(Qt::Horizontal, m_view);
    m_tolerance->setObjectName(QStringLiteral("toleranceSlider"));
    m_tolerance->setRange(0, 100);
    m_tolerance->setPageStep(10);
    m_tolerance->setMinimumWidth(60);
    connect(m_tolerance, &QSlider::valueChanged, this,
            &SelectionBasePropertyViewController::toleranceMoved);
    connect(m_tolerance, &QSlider::sliderReleased, this,
            &SelectionBasePropertyViewController::selectionToleranceSliderUpdated);
    auto* toleranceLabel = new QLabel(localized("Tolerance"), m_view);
    toleranceLabel->setBuddy(m_tolerance);

    m_warningText = new QLabel(
        localized(
            "The tolerance is too low to find an edge here. Raise it or draw the selection again."),
        m_view);
    m_warningText->setObjectName(QStringLiteral("selectionToleranceWarningText"));
    m_warningText->setWordWrap(true);
    m_smallBox = new QFrame(m_view);
    m_smallBox->setObjectName(QStringLiteral("orangeWarningBoxSmall"));
    m_largeBox = new QFrame(m_view);
    m_largeBox->setObjectName(QStringLiteral("orangeWarningBoxLarge"));
    m_largeBox->setMinimumHeight(80);
    auto* boxLayout = new QVBoxLayout(m_smallBox);
    boxLayout->setContentsMargins(8, 6, 8, 6);
    boxLayout->addWidget(m_warningText);
    // The large box starts with an empty layout. The one warning label begins in the small box and
    // is moved over when its text turns out to be long, which can depend on the language.
    m_largeBox->setLayout(new QVBoxLayout);
    m_largeBox->layout()->setContentsMargins(8, 6, 8, 6);
    m_largeBox->hide();

    if (section) {
        auto* rows = qobject_cast<QFormLayout*>(section->layout());
        rows->addRow(toleranceLabel, m_tolerance);
        rows->addRow(m_smallBox);
        rows->addRow(m_largeBox);
    } else {
        m_form->addRow(toleranceLabel, m_tolerance);
        m_form->addRow(m_smallBox);
        m_form->addRow(m_largeBox);
    }
    m_labels.insert(kVisibleTolerance, toleranceLabel);
    showWarning(false);

    if (const auto tools = toolController())
        m_warningObservation =
            tools->observe(kShowLowToleranceWarning, Platform::KeyValueObservingNew,
                           [this](const Platform::KeyValueChange& change) {
                               // A notice without a flag counts as off.
                               const bool on = change.newValue.typeId() == QMetaType::Bool &&
                                               change.newValue.toBool();
                               updateShapeSelectionPropertiesHeightForSnapSetting(on);
                           });
    // This covers later changes of theme only. The first colours come from the derived
    // constructors, which call themeDidChange once their rows exist.
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { themeDidChange(); });
}

// The result is null without a controller, and also while the active tool is not a selection tool,
// so callers have to test it.
BaseSelectionTool* SelectionBasePropertyViewController::currentSelectionTool() const {
    const auto tools = toolController();
    return tools ? dynamic_cast<BaseSelectionTool*>(tools->currentBaseTool()) : nullptr;
}

void SelectionBasePropertyViewController::viewWillAppear() {
    const auto tools = toolController();
    if (tools && tools->imageController())
        updateShapeSelectionPropertiesHeightForSnapSetting(isLowToleranceWarningOn());
    if (BaseSelectionTool* tool = currentSelectionTool()) {
        if (m_autoFill)
            m_autoFill->setSelectedSegment(int(tool->autoFillType()));
        if (m_tolerance) {
            // Without the blocker, showing a tolerance of 42.4 would set the slider to 42 and run
            // toleranceMoved, which would store the rounded value and update the current selection
            // merely because the panel appeared.
            const QSignalBlocker quiet(m_tolerance);
            m_tolerance->setValue(int(std::lround(tool->visibleTolerance())));
        }
    }
}

void SelectionBasePropertyViewController::themeDidChange() {
    if (!m_autoFill)
        return;
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    m_autoFill->setTextColorWhenSelected(Qt::white);
    m_autoFill->setTextColorWhenUnSelected(theme.textColor());
    m_autoFill->setBackgroundColorWhenSelected(theme.vistrelBlueColor());
    m_autoFill->setBackgroundColorWhenUnSelected(theme.controlColor());
    m_autoFill->setBorderColor(theme.controlOutlineColor());
    m_autoFill->update();
    // The warning colour is fixed and does not come from the theme; as a style sheet colour it
    // reads #f5a623.
    const QColor orange(245, 166, 35);
    setFrameColour(m_smallBox, orange);
    setFrameColour(m_largeBox, orange);
}

void SelectionBasePropertyViewController::showWarning(bool show) {
    if (!m_warningText)
        return;
    // The length of the translated text picks the box. Adding the label to the large box's layout
    // takes it out of the small one, and the box not chosen ends up hidden whatever show says.
    const bool large = m_warningText->text().size() > kLongWarningLength;
    QWidget* box = large ? m_largeBox.data() : m_smallBox.data();
    if (large && m_warningText->parentWidget() != m_largeBox)
        m_largeBox->layout()->addWidget(m_warningText);
    box->setVisible(show);
    (large ? m_smallBox : m_largeBox)->setVisible(false);
}

void SelectionBasePropertyViewController::updateShapeSelectionPropertiesHeightForSnapSetting(
    bool showWarning) {
    if (!m_warningText)
        return;
    if (showWarning && m_warningText->text().size() > kLongWarningLength) {
        m_largeBox->layout()->addWidget(m_warningText);
        m_largeBox->show();
        m_smallBox->hide();
    }
}

bool SelectionBasePropertyViewController::isLowToleranceWarningOn() const {
    const auto tools = toolController();
    if (!tools)
        return false;
    // A failed read is not reported: a missing value, or one that is not a bool, simply counts as
    // no warning.
    Platform::Error ignored;
    const QVariant value = tools->valueForKey(kShowLowToleranceWarning, &ignored);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void SelectionBasePropertyViewController::autoFillTypeSelected(int) {
    // The control takes over the clicked segment only in segmentSelected, so reading it before and
    // after tells a change from a repeated click. Going from 0 to 1 stores 1; clicking 1 while it
    // is selected stores nothing and opens the help message. The signal's own argument is not
    // needed.
    const int before = m_autoFill->selectedSegment();
    m_autoFill->segmentSelected();
    const int after = m_autoFill->selectedSegment();
    if (after == before) {
        showMessageHowToAutoFill(m_autoFill);
        return;
    }
    if (const auto tools = toolController()) {
        Platform::Error ignored;
        tools->setValue(after, kAutoFillType, &ignored);
    }
}

void SelectionBasePropertyViewController::toleranceMoved(int value) {
    const auto tools = toolController();
    if (!tools)
        return;
    Platform::Error ignored;
    tools->setValue(double(value), kVisibleTolerance, &ignored);
    // A drag only stores; a key or a click on the track applies at once.
    if (!m_tolerance->isSliderDown())
        selectionToleranceSliderUpdated();
}

void SelectionBasePropertyViewController::selectionToleranceSliderUpdated() {
    const auto tools = toolController();
    if (!tools)
        return;
    Platform::Error ignored;
    // The value comes from the controller, not the slider, so the selection is updated with what
    // was really stored. An invalid value ends the step before the tool is asked to do anything.
    const QVariant value = tools->valueForKey(kVisibleTolerance, &ignored);
    if (!value.isValid())
        return;
    tools->setValue(value, kVisibleTolerance, &ignored);
    if (BaseSelectionTool* tool = currentSelectionTool())
        tool->updateToleranceForCurrentSelection();
}

void SelectionBasePropertyViewController::showMessageHowToAutoFill(QWidget* sender) {
    if (!sender)
        return;
    // Clicking again while the message is up does not stack a second one; once it has closed, a
    // new one is made.
    if (m_messagePopover && m_messagePopover->isShown())
        return;
    auto* message = new MessageViewController(
        Platform::tr(
            QStringLiteral("Localizable"),
            QStringLiteral("Move or delete a selection to auto-fill the background or to make the "
                           "background transparent.")),
        10, this);
    m_messagePopover = KRKPopover::popoverForViewController(message->view());
    m_messagePopover->setObjectName(QStringLiteral("autoFillHelpPopover"));
    // To the left of the control where the window has room, else beside its right side.
    m_messagePopover->showRelativeToRect(sender->rect(), sender, KRKPopover::Edge::MaxX);
}

// The Selection panel.

ShapeSelectionToolPropertyViewController::ShapeSelectionToolPropertyViewController(
    std::shared_ptr<ToolController> toolController, QObject* parent)
    : SelectionBasePropertyViewController(std::move(toolController),
                                          QStringLiteral("ShapeSelectionToolProperties"), parent) {
    buildRows();
    // The rows have to exist by now, because selectShape marks a button. A shape without a button
    // is skipped, which also keeps selectShape from writing it to the defaults again.
    auto* tool = dynamic_cast<ShapeSelectionTool*>(currentSelectionTool());
    if (tool) {
        const quint32 shape = tool->selectionShape();
        if (shapeButton(shape))
            selectShape(shape);
    }
    viewWillAppear();
}

void ShapeSelectionToolPropertyViewController::buildRows() {
    if (!m_view || m_snapping)
        return;
    auto* shapes = new QWidget(m_view);
    shapes->setObjectName(QStringLiteral("selectionShapes"));
    auto* row = new QHBoxLayout(shapes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QList<std::pair<quint32, const char*>> table = {
        {SelectionGraphic::RectangleShape, "Rectangle"},
        {SelectionGraphic::EllipseShape, "Ellipse"},
        {SelectionGraphic::LassoShape, "Freehand"},
        {SelectionGraphic::PolygonShape, "Polygon"},
    };
    // The names run parallel to the table above and are paired with it by index, so a new shape
    // needs an entry at the same place in both lists.
    const QStringList names = {QStringLiteral("rectangleSelection"),
                               QStringLiteral("circleSelection"), QStringLiteral("lassoSelection"),
                               QStringLiteral("polygonSelection")};
    for (int i = 0; i < table.size(); ++i) {
        auto* cell = new QWidget(shapes);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        auto* button = new QToolButton(cell);
        button->setObjectName(names[i]);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(QSize(22, 22));
        button->setFixedSize(28, 28);
        button->setToolTip(localized(table[i].second));
        auto* highlight = new QFrame(cell);
        // The highlight's name is derived from its button's: rectangleSelection gives
        // rectangleHighlight.
        highlight->setObjectName(
            QString(names[i]).replace(QStringLiteral("Selection"), QStringLiteral("Highlight")));
        highlight->setFixedHeight(3);
        highlight->hide();
        column->addWidget(button);
        column->addWidget(highlight);
        row->addWidget(cell);
        // The click handler gets its own copy of the shape, as the loop index is gone by the time
        // a button is clicked.
        const quint32 shape = table[i].first;
        connect(button, &QToolButton::clicked, this, [this, shape] { selectShape(shape); });
        m_shapes.append({shape, {button, highlight}});
    }
    row->addStretch(1);
    m_form->addRow(localized("Shape"), shapes);

    // Snapping switch, tolerance and warning share one widget so that its height can be set as a
    // whole when snapping or the warning changes.
    m_section = new QWidget(m_view);
    m_section->setObjectName(QStringLiteral("snappingSection"));
    auto* rows = new QFormLayout(m_section);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setVerticalSpacing(8);
    m_snapping = new KRKSwitch(m_section);
    m_snapping->setObjectName(QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    m_snapping->setToolTip(localized("Tighten each new selection to the edges of the picture"));
    // The stored setting is put in before the switch is connected, so loading it does not run
    // snappingModeToggled and write it back.
    m_snapping->setOn(
        defaults().boolForKey(QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey)));
    rows->addRow(localized("Edge Snapping"), m_snapping);
    m_form->addRow(m_section);
    addSelectionRows(m_section);
    connect(m_snapping, &KRKSwitch::onChanged, this,
            &ShapeSelectionToolPropertyViewController::snappingModeToggled);
    // The buttons have no pictures until this call, which draws them along with setting the
    // colours.
    themeDidChange();
}

QToolButton* ShapeSelectionToolPropertyViewController::shapeButton(quint32 shape) const {
    for (const auto& [s, parts] : m_shapes)
        if (s == shape)
            return parts.first;
    return nullptr;
}

QWidget* ShapeSelectionToolPropertyViewController::shapeHighlight(quint32 shape) const {
    for (const auto& [s, parts] : m_shapes)
        if (s == shape)
            return parts.second;
    return nullptr;
}

void ShapeSelectionToolPropertyViewController::viewWillAppear() {
    // The switch is set before the base class runs, because the base calls the height method, and
    // this class's version of it reads the switch.
    if (m_snapping) {
        const QSignalBlocker quiet(m_snapping);
        m_snapping->setOn(
            defaults().boolForKey(QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey)));
    }
    SelectionBasePropertyViewController::viewWillAppear();
    // The base makes this call only when there is a controller with a canvas. Repeating it here
    // gives the section its height and visible rows in the other case too.
    updateShapeSelectionPropertiesHeightForSnapSetting(isLowToleranceWarningOn());
}

void ShapeSelectionToolPropertyViewController::themeDidChange() {
    SelectionBasePropertyViewController::themeDidChange();
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    if (m_snapping) {
        m_snapping->setOffStateBackgroundColor(theme.inputSecondaryColor());
        m_snapping->update();
    }
    for (const auto& [shape, parts] : m_shapes) {
        parts.first->setIcon(shapePicture(shape));
        parts.second->setStyleSheet(
            QStringLiteral("background: %1;").arg(theme.vistrelBlueColor().name()));
    }
}

void ShapeSelectionToolPropertyViewController::updateShapeSelectionPropertiesHeightForSnapSetting(
    bool showWarning) {
    SelectionBasePropertyViewController::updateShapeSelectionPropertiesHeightForSnapSetting(
        showWarning);
    if (!m_section || !m_snapping)
        return;
    const bool snapping = m_snapping->isOn();
    // The tolerance belongs to snapping, and the warning to a snapped selection.
    if (QWidget* label = m_labels.value(kVisibleTolerance))
        label->setVisible(snapping);
    if (toleranceSlider())
        toleranceSlider()->setVisible(snapping);
    // The parameter hides the method of the same name, so this-> is required for the call. The
    // warning appears only when snapping is on as well.
    this->showWarning(snapping && showWarning);
    // Three heights are possible: the off height whenever snapping is off, even with a warning
    // pending, and otherwise the warning height or the plain on height.
    m_section->setFixedHeight(!snapping
                                  ? kSnappingOffHeight
                                  : (showWarning ? kSnappingWarningHeight : kSnappingOnHeight));
}

void ShapeSelectionToolPropertyViewController::snappingModeToggled() {
    // The warning is read again here, because one that was held back while snapping was off has to
    // appear once it is switched on.
    updateShapeSelectionPropertiesHeightForSnapSetting(isLowToleranceWarningOn());
    defaults().setBool(m_snapping->isOn(),
                       QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
}

void ShapeSelectionToolPropertyViewController::resetSelectionButtons() {
    for (const auto& [shape, parts] : m_shapes) {
        parts.second->hide();
        parts.first->setChecked(false);
    }
}

void ShapeSelectionToolPropertyViewController::selectShape(quint32 shape) {
    // The buttons are checkable but not in an exclusive group, so Qt unchecks a checked button
    // when it is clicked. Clearing them all and checking the chosen one again keeps exactly one
    // marked: a second click on Ellipse leaves Ellipse checked.
    resetSelectionButtons();
    if (QWidget* highlight = shapeHighlight(shape))
        highlight->show();
    if (QToolButton* button = shapeButton(shape))
        button->setChecked(true);
    // The shape is not handed to the tool object here; it is left in the user defaults under the
    // tool's own key.
    defaults().setInteger(shape, QString::fromLatin1(ShapeSelectionTool::kSelectionShapeKey));
}

// The Magic Wand panel.

WandToolPropertyViewController::WandToolPropertyViewController(
    std::shared_ptr<ToolController> toolController, QObject* parent)
    : SelectionBasePropertyViewController(std::move(toolController),
                                          QStringLiteral("WandSelectionToolProperties"), parent) {
    if (m_view) {
        // Without a section the tolerance row goes straight into the main form and stays visible,
        // as this panel has no snapping switch to hide it.
        addSelectionRows(nullptr);
        m_globalColor = new KRKSwitch(m_view);
        m_globalColor->setObjectName(QString::fromLatin1(WandSelectionTool::kGlobalColorKey));
        m_globalColor->setToolTip(
            localized("Select every pixel of the clicked colour, not only the touching ones"));
        m_form->addRow(localized("Global Colour"), m_globalColor);
        // The handler captures nothing: the setting goes directly to the user defaults, with no
        // call to the tool.
        connect(m_globalColor, &KRKSwitch::onChanged, this, [](bool on) {
            defaults().setBool(on, QString::fromLatin1(WandSelectionTool::kGlobalColorKey));
        });
        themeDidChange();
    }
    // This runs even when there is no view, which is fine because each step tests its own widget
    // first.
    viewWillAppear();
}

void WandToolPropertyViewController::viewWillAppear() {
    if (m_globalColor) {
        // The blocker keeps the value just read from the defaults from being written straight back
        // by the switch's handler.
        const QSignalBlocker quiet(m_globalColor);
        m_globalColor->setOn(
            defaults().boolForKey(QString::fromLatin1(WandSelectionTool::kGlobalColorKey)));
    }
    SelectionBasePropertyViewController::viewWillAppear();
}

void WandToolPropertyViewController::themeDidChange() {
    SelectionBasePropertyViewController::themeDidChange();
    if (m_globalColor) {
        m_globalColor->setOffStateBackgroundColor(
            KRKThemeManager::sharedInstance().inputSecondaryColor());
        m_globalColor->update();
    }
}
