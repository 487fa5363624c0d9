/*
 * Builds the Simplify tool's property panel and keeps its controls in step with the tool and the
 * document. loadView adds this panel's rows to the base panel's form, and bindTool then registers
 * observers and fills in the first values. An edit goes from a control to the tool or the document
 * data, and showDocumentValues reads the stored state back into the controls. During that read
 * m_updating is set, so the signals it causes are not taken for edits. Actions that remake or
 * remove objects go through a prompt of the tool, and a refusal puts the control back.
 */
#include "QuorbitEditor/ToolProperties/SimplifyToolPropertyViewController.h"

#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/ToolProperties/SimplifyGalleryManager.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The text is the lookup key in the Localizable table and is read as Latin-1, so a key with other
// characters would be garbled before the lookup. The tool tips here use Qt's tr() instead.
QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

// The slider and the spin box share these bounds. Qt clamps a value to a control's range, so with
// different bounds the two could show different levels for one stored value.
constexpr int kMinimumDetail = 1;
constexpr int kMaximumDetail = 10;

// Hands the inner label back through the reference, so the caller can set its text later. The box
// belongs to parent, and the label to the box.
QFrame* warningBox(QWidget* parent, const QString& name, QLabel*& label) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // The selector carries the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would draw the border and background around the inner label too. The name must therefore be
    // unique among the boxes.
    box->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: rgba(255, 149, 0, 40); border: 1px solid "
                       "rgb(255, 149, 0); border-radius: 4px; }")
            .arg(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 6);
    label = new QLabel(box);
    label->setObjectName(QStringLiteral("noObjectsWarningLabel"));
    label->setWordWrap(true);
    layout->addWidget(label);
    return box;
}

} // namespace

// Always returns exactly kColorCountForUI entries. Special-case colours, when set, replace the
// tool's colours altogether; with neither a special list nor a tool, what is left is the optional
// transparent entry and empty slots.
QVector<KRKColorWell::PresetEntry> SimplifyColorWell::overrideColors() const {
    QVector<PresetEntry> list;
    if (specialCaseColors()) {
        for (const QColor& c : *specialCaseColors())
            list << c;
    } else if (m_tool) {
        for (const Platform::Color& c : m_tool->colors())
            list << c.toQColor();
    }
    if (allowsTransparentOption())
        list << QColor(Qt::transparent);
    // Padding to 12 is what makes the fixed indices below valid, the highest being 11. Entries
    // past the twelfth are dropped.
    while (list.size() < kColorCountForUI)
        list << std::nullopt;
    // Rearranges the slots for display. With eight colours plus transparent, transparent sits at
    // index 8 and comes out fifth, index 10 gives an empty sixth slot, and colours 4 to 7 follow
    // as the seventh to tenth.
    QVector<PresetEntry> ordered;
    for (int i : {0, 1, 2, 3, 8, 10, 4, 5, 6, 7, 9, 11})
        ordered << list[i];
    return ordered;
}

// The base gets a null tool controller because virtual calls made from a base constructor do not
// reach this class's loadView and makeColorWell. The real controller is set in the body, and
// bindTool comes last since it reads toolController().
SimplifyToolPropertyViewController::SimplifyToolPropertyViewController(
    SimplifyTool& tool, std::shared_ptr<ToolController> toolController, QObject* parent)
    : ToolPropertyViewController(
          nullptr, QStringLiteral("SimplifyToolProperties"),
          {QStringLiteral("simplifyFillColor"), QStringLiteral("simplifyGraphicType")}, parent),
      m_tool(tool) {
    // Bound here, once this class's view and wells are the ones made.
    setToolController(toolController);
    bindTool();
}

// The observers go first, since their callbacks capture this and didEditProperties could otherwise
// send a notice into a panel that is being torn down. The timer is stopped for the same reason.
SimplifyToolPropertyViewController::~SimplifyToolPropertyViewController() {
    m_observations.clear();
    if (m_refreshColorTimer)
        m_refreshColorTimer->stop();
    m_tool.didEditProperties();
}

// The key is ignored: every well the base panel asks for is a SimplifyColorWell tied to this tool.
// fillColorWell relies on that, as its cast gives null for any other type.
StyleColorWell* SimplifyToolPropertyViewController::makeColorWell(const QString&) {
    auto* well = new SimplifyColorWell(m_view);
    well->setSimplifyTool(&m_tool);
    return well;
}

SimplifyColorWell* SimplifyToolPropertyViewController::fillColorWell() const {
    return qobject_cast<SimplifyColorWell*>(controlForKey(QStringLiteral("simplifyFillColor")));
}

// The base must run first: addRows needs the view and the form, and it looks up the fill row that
// the base made.
void SimplifyToolPropertyViewController::loadView() {
    ToolPropertyViewController::loadView();
    addRows();
}

// Does nothing without a view, or when the rows already exist, for which m_autoSwitch serves as
// the mark. The rows are inserted from index 0, so they push the base panel's rows down.
void SimplifyToolPropertyViewController::addRows() {
    if (!m_view || m_autoSwitch)
        return;
    int row = 0;
    // The palette: four wells, the reset and the spinner while the colours are computed.
    auto* palette = new QWidget(m_view);
    auto* paletteRow = new QHBoxLayout(palette);
    paletteRow->setContentsMargins(0, 0, 0, 0);
    paletteRow->setSpacing(3);
    for (int i = 0; i < 4; ++i) {
        auto* well = new SimplifyColorWell(palette);
        well->setObjectName(QStringLiteral("paletteColorWell%1").arg(i + 1));
        well->setDrawingStyle(6);
        well->setSimplifyTool(&m_tool);
        well->setFixedSize(22, 22);
        well->setToolTip(tr("Palette colour %1").arg(i + 1));
        paletteRow->addWidget(well);
        m_paletteWells.append(well);
        // The lambda keeps the zero-based index, which is also the index of the colour in the
        // tool. The object name and the tool tip count from 1.
        connect(well, &KRKColorWell::colorChanged, this,
                [this, i](const QColor& color) { paletteWellChanged(i, color); });
    }
    m_resetButton = new KRKButton(localized("Reset"), palette);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setToolTip(tr("Take the palette from the picture again"));
    m_resetButton->setSyncImageColorWithText(true);
    m_resetButton->setButtonType(KRKButton::ButtonType::Momentary);
    m_resetButton->setMargin(3);
    paletteRow->addWidget(m_resetButton);
    m_progress = new QProgressBar(palette);
    m_progress->setObjectName(QStringLiteral("progressIndicator"));
    // An empty range turns a QProgressBar into a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(18, 18);
    paletteRow->addWidget(m_progress);
    paletteRow->addStretch(1);
    connect(m_resetButton, &QPushButton::clicked, this, [this] { resetDominantColors(); });
    auto* paletteLabel = new QLabel(localized("Palette"), m_view);
    m_form->insertRow(row++, paletteLabel, palette);
    m_labels.insert(QStringLiteral("palette"), paletteLabel);

    // Opacity over the original, and whether the original shows.
    auto* opacity = new QWidget(m_view);
    auto* opacityRow = new QHBoxLayout(opacity);
    opacityRow->setContentsMargins(0, 0, 0, 0);
    m_opacitySlider = new QSlider(Qt::Horizontal, opacity);
    m_opacitySlider->setObjectName(QStringLiteral("opacitySlider"));
    m_opacitySlider->setRange(0, 100);
    m_opacitySlider->setMinimumWidth(30);
    m_opacityField = new QSpinBox(opacity);
    m_opacityField->setObjectName(QStringLiteral("opacityField"));
    m_opacityField->setRange(0, 100);
    m_opacityField->setSuffix(QStringLiteral("%"));
    m_opacityField->setButtonSymbols(QAbstractSpinBox::NoButtons);
    opacityRow->addWidget(m_opacitySlider, 1);
    opacityRow->addWidget(m_opacityField);
    // setValue emits valueChanged as well, so without the m_updating test each refresh from the
    // document would be written back as if the user had moved the slider. The field below needs
    // the same test.
    connect(m_opacitySlider, &QSlider::valueChanged, this, [this](int v) {
        if (!m_updating)
            setOpacity(v);
    });
    connect(m_opacityField, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_updating)
            setOpacity(v);
    });
    auto* opacityLabel = new QLabel(localized("Opacity"), m_view);
    opacityLabel->setBuddy(m_opacityField);
    m_form->insertRow(row++, opacityLabel, opacity);
    m_showOriginalButton = new KRKButton(localized("Show Original"), m_view);
    m_showOriginalButton->setObjectName(QStringLiteral("showOriginalButton"));
    m_showOriginalButton->setButtonType(KRKButton::ButtonType::Toggle);
    m_showOriginalButton->setToolTip(tr("Let the capture show through the placeholders"));
    // State 1 alone counts as on; any other state turns the original off.
    connect(m_showOriginalButton, &KRKButton::stateChanged, this, [this](int state) {
        if (!m_updating)
            setShowOriginal(state == 1);
    });
    m_form->insertRow(row++, QString(), m_showOriginalButton);

    // Auto Simplify and its detail level.
    m_autoSwitch = new KRKSwitch(m_view);
    m_autoSwitch->setObjectName(QStringLiteral("AutoSimplifySwitch"));
    // Set before onChanged is connected, so showing the document's present state does not start or
    // remove Auto Simplify.
    m_autoSwitch->setOn(m_tool.documentHasAutoSimplifications());
    m_autoSwitch->setEnabled(!m_tool.isAutoSimplifyRunning());
    m_autoSwitch->setOffStateBackgroundColor(
        KRKThemeManager::sharedInstance().inputSecondaryColor());
    auto* label = new QLabel(localized("Auto Simplify"), m_view);
    label->setBuddy(m_autoSwitch);
    m_form->insertRow(row++, label, m_autoSwitch);
    m_labels.insert(QStringLiteral("autoSimplify"), label);
    connect(m_autoSwitch, &KRKSwitch::onChanged, this,
            [this](bool on) { autoSimplifySwitchChanged(on); });
    auto* detail = new QWidget(m_view);
    detail->setObjectName(QStringLiteral("detailStack"));
    auto* detailRow = new QHBoxLayout(detail);
    detailRow->setContentsMargins(0, 0, 0, 0);
    m_detailSlider = new QSlider(Qt::Horizontal, detail);
    m_detailSlider->setObjectName(QStringLiteral("detailSlider"));
    m_detailSlider->setRange(kMinimumDetail, kMaximumDetail);
    // Qt's default page step of 10 would jump across the whole range of 1 to 10 in one go.
    m_detailSlider->setPageStep(1);
    m_detailSlider->setMinimumWidth(30);
    m_detailField = new QSpinBox(detail);
    m_detailField->setObjectName(QStringLiteral("detailField"));
    m_detailField->setRange(kMinimumDetail, kMaximumDetail);
    m_detailField->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_resetDetailButton = new KRKButton(localized("Reset"), detail);
    m_resetDetailButton->setObjectName(QStringLiteral("resetDetailButton"));
    m_resetDetailButton->setSyncImageColorWithText(true);
    m_resetDetailButton->setButtonType(KRKButton::ButtonType::Momentary);
    m_resetDetailButton->setMargin(3);
    detailRow->addWidget(m_detailSlider, 1);
    detailRow->addWidget(m_detailField);
    detailRow->addWidget(m_resetDetailButton);
    // One question per choice: when the slider is let go, or the field's typing is done.
    connect(m_detailSlider, &QSlider::valueChanged, this, [this](int v) {
        if (!m_updating && !m_detailSlider->isSliderDown())
            setDetailLevel(v);
    });
    connect(m_detailSlider, &QSlider::sliderReleased, this,
            [this] { setDetailLevel(m_detailSlider->value()); });
    // editingFinished also fires when the field merely loses focus. The comparison with the stored
    // level keeps that from raising a question when nothing was changed.
    connect(m_detailField, &QSpinBox::editingFinished, this, [this] {
        if (!m_updating && m_detailField->value() != detailLevel())
            setDetailLevel(m_detailField->value());
    });
    connect(m_resetDetailButton, &QPushButton::clicked, this,
            [this] { resetDefaultDetailLevel(); });
    auto* detailLabel = new QLabel(localized("Detail"), m_view);
    detailLabel->setBuddy(m_detailField);
    m_form->insertRow(row++, detailLabel, detail);

    // The warning when there is nothing to simplify, in a small or a large box by its length.
    m_warningArea = new QWidget(m_view);
    m_warningArea->setObjectName(QStringLiteral("warningArea"));
    auto* warning = new QVBoxLayout(m_warningArea);
    warning->setContentsMargins(0, 6, 0, 0);
    // warningBox fills a plain QLabel reference, which cannot bind to the QPointer members, so the
    // labels pass through these locals.
    QLabel* small = nullptr;
    QLabel* large = nullptr;
    m_warningSmall = warningBox(m_warningArea, QStringLiteral("orangeWarningBoxSmall"), small);
    m_warningLarge = warningBox(m_warningArea, QStringLiteral("orangeWarningBoxLarge"), large);
    m_warningLabelSmall = small;
    m_warningLabelLarge = large;
    m_warningLarge->setMinimumHeight(72);
    warning->addWidget(m_warningSmall);
    warning->addWidget(m_warningLarge);
    m_form->insertRow(row++, m_warningArea);

    // The selected placeholders' own colours, in a group that opens and closes.
    m_objectColorsButton = new KRKButton(localized("Object Colors"), m_view);
    m_objectColorsButton->setObjectName(QStringLiteral("simplfyObjectColorsButton"));
    m_objectColorsButton->setButtonType(KRKButton::ButtonType::Momentary);
    connect(m_objectColorsButton, &QPushButton::clicked, this, [this] { toggleGlobalColors(); });
    m_form->insertRow(row++, QString(), m_objectColorsButton);
    m_backgroundWell = new StyleColorWell(m_view);
    m_backgroundWell->setObjectName(QStringLiteral("backgroundTextColor"));
    m_backgroundWell->setDrawingStyle(4);
    m_backgroundWell->setAllowsTransparentOption(true);
    auto* backgroundLabel = new QLabel(localized("Text Background"), m_view);
    backgroundLabel->setBuddy(m_backgroundWell);
    // Right under the fill row, which the base panel made.
    int fillRow = -1;
    // Looked up only now, because the seven rows inserted above have moved the fill row: if it was
    // row 0 it is now row 7, and the background goes in at 8. If there is no fill row, the
    // background follows the Object Colors button.
    if (QWidget* fill = controlForKey(QStringLiteral("simplifyFillColor")))
        m_form->getWidgetPosition(fill, &fillRow, nullptr);
    m_form->insertRow(fillRow >= 0 ? fillRow + 1 : row, backgroundLabel, m_backgroundWell);
    m_labels.insert(QStringLiteral("backgroundTextColor"), backgroundLabel);
    if (auto* fill = fillColorWell())
        fill->setDrawingStyle(4);

    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            [this] { themeDidChange(); });
    // Opens or closes the group as the stored preference says, and gives the buttons their first
    // theme colours on the way.
    layOutGlobalColors(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(kShowGlobalColorsPref)));
    // The untranslated text is 105 characters long and so fits the small box. A longer translation
    // can move it to the large one.
    setWarningText(
        localized("There is nothing to simplify yet: capture or paste a picture first, and the "
                  "palette will be taken from it."));
    showFlattenWarning(false);
}

// Connects the panel to the tool and the canvas. The observers are registered before
// refreshDominantColorState runs at the end, so notices sent from that call already find their
// handlers. The tokens are kept in m_observations until the destructor clears them.
void SimplifyToolPropertyViewController::bindTool() {
    const auto tools = toolController();
    if (tools)
        m_tool.willEditPropertiesUsingImageController(tools->imageController());
    if (tools && m_backgroundWell)
        new StyleControlBinding(m_backgroundWell, tools, QStringLiteral("backgroundTextColor"));
    auto& center = Platform::NotificationCenter::defaultCenter();
    // The notice names count from 1 to 4. Each of them refreshes all the controls, not just the
    // well concerned.
    for (int i = 0; i < 4; ++i)
        m_observations.push_back(
            center.addObserver(QStringLiteral("paletteColor%1").arg(i + 1), &m_tool,
                               [this](const Platform::Notification&) { showDocumentValues(); }));
    // Both notices lead to the same handler, which asks the tool for its present state, so it does
    // not matter which arrived or in what order.
    for (const char* key : {"animateProgressIndicator", "hideProgressIndicator"})
        m_observations.push_back(
            center.addObserver(QString::fromLatin1(key), &m_tool,
                               [this](const Platform::Notification&) { showProgress(); }));
    m_observations.push_back(center.addObserver(
        QString::fromLatin1(SimplifyTool::kShowFlattenWarning), nullptr,
        [this](const Platform::Notification& n) {
            // Only the tool's notice says what to show.
            const QString key = QString::fromLatin1(SimplifyTool::kShowWarningKey);
            // The type is tested because toBool() turns a missing value into false, which would
            // hide the warning on a notice that says nothing about it.
            if (n.userInfo.value(key).metaType() == QMetaType::fromType<bool>())
                showFlattenWarning(n.userInfo.value(key).toBool());
        }));
    m_observations.push_back(center.addObserver(
        QString::fromLatin1(SimplifyTool::kSyncUINotification), nullptr,
        [this](const Platform::Notification& n) {
            // A notice without the state it reports is not one of the tool's.
            if (n.userInfo.isEmpty())
                return;
            // The values are read again on any notice with content; the enabled and on/off states
            // change only if their keys are present.
            showDocumentValues();
            const QString enabled = QString::fromLatin1(SimplifyTool::kEnableStateKey);
            if (n.userInfo.contains(enabled)) {
                const bool on = n.userInfo.value(enabled).toBool();
                // The palette wells are not in this list because showProgress decides whether they
                // are enabled.
                for (QWidget* control : {static_cast<QWidget*>(m_autoSwitch.data()),
                                         static_cast<QWidget*>(m_detailSlider.data()),
                                         static_cast<QWidget*>(m_detailField.data()),
                                         static_cast<QWidget*>(m_showOriginalButton.data()),
                                         static_cast<QWidget*>(m_opacitySlider.data()),
                                         static_cast<QWidget*>(m_opacityField.data())})
                    if (control)
                        control->setEnabled(on);
            }
            const QString onOff = QString::fromLatin1(SimplifyTool::kOnOffStateKey);
            // The tool is reporting a state here, not asking for one. An ordinary setOn could emit
            // onChanged and start or remove the simplification again.
            if (n.userInfo.contains(onOff))
                setSwitchQuietly(n.userInfo.value(onOff).toBool());
        }));
    // A new selection, or a kind changed by the shape picker or a gallery tile (the tool
    // controller reads its kind again then), may change which rows mean something.
    if (tools) {
        // Tied to this canvas's own array controller, so selection changes in another document's
        // canvas do not touch these rows.
        if (const auto canvas = tools->imageController())
            m_observations.push_back(center.addObserver(
                QString::fromLatin1(SelectionNotifyingArrayController::kDidChangeNotification),
                &canvas->graphicsArrayController(),
                [this](const Platform::Notification&) { hidePropertiesIfNecessary(); }));
        m_observations.push_back(tools->observe(
            QStringLiteral("simplifyGraphicType"), Platform::KeyValueObservingNew,
            [this](const Platform::KeyValueChange&) { hidePropertiesIfNecessary(); }));
    }
    showDocumentValues();
    showProgress();
    hidePropertiesIfNecessary();
    m_tool.refreshDominantColorState();
}

// Copies the stored state into whichever controls exist. The previous m_updating is restored
// instead of being set to false, so a nested call does not lift the guard of the outer one.
void SimplifyToolPropertyViewController::showDocumentValues() {
    const bool wasUpdating = m_updating;
    m_updating = true;
    for (int i = 0; i < m_paletteWells.size(); ++i)
        if (SimplifyColorWell* well = m_paletteWells.at(i))
            well->setColor(m_tool.paletteColor(i).toQColor());
    if (m_opacitySlider)
        m_opacitySlider->setValue(opacity());
    if (m_opacityField)
        m_opacityField->setValue(opacity());
    if (m_showOriginalButton)
        m_showOriginalButton->setState(showOriginal() ? 1 : 0);
    if (m_detailSlider)
        m_detailSlider->setValue(detailLevel());
    if (m_detailField)
        m_detailField->setValue(detailLevel());
    m_updating = wasUpdating;
}

// One flag of the tool drives both: the spinner shows exactly when the wells are disabled.
void SimplifyToolPropertyViewController::showProgress() {
    if (m_progress)
        m_progress->setVisible(!m_tool.hideProgressIndicator());
    // The palette cannot be edited while it is being computed.
    for (SimplifyColorWell* well : std::as_const(m_paletteWells))
        if (well)
            well->setEnabled(m_tool.hideProgressIndicator());
}

// Runs for the user's edits and for colours set from the document; only the former are written to
// the tool. The index must be 0 to 3, as it also indexes the four entries of m_shownColors.
void SimplifyToolPropertyViewController::paletteWellChanged(int index, const QColor& color) {
    const QColor stored = m_tool.paletteColor(index).toQColor();
    if (!m_updating && stored != color)
        m_tool.setPaletteColor(index, Platform::Color::fromQColor(color));
    // Shown after a change from either side; the same colour again changes nothing.
    if (m_shownColors.size() != 4)
        m_shownColors = QList<QColor>(4);
    if (m_shownColors[index] == color)
        return;
    // The list starts with invalid colours, which mark wells that have shown nothing yet. Red as a
    // well's first colour is only noted, blue after it schedules a refresh, and blue again has
    // already returned above.
    const bool first = !m_shownColors[index].isValid();
    m_shownColors[index] = color;
    if (first)
        return;
    schedulePaletteRefresh();
}

void SimplifyToolPropertyViewController::schedulePaletteRefresh() {
    // Created on first use and owned by the panel.
    if (!m_refreshColorTimer) {
        m_refreshColorTimer = new QTimer(this);
        m_refreshColorTimer->setSingleShot(true);
        m_refreshColorTimer->setInterval(kRefreshDelayMs);
        connect(m_refreshColorTimer, &QTimer::timeout, this,
                [this] { refreshGalleryManagerKeepingSelection(); });
    }
    // A burst of changes refreshes the gallery once, after the last.
    m_refreshColorTimer->start();
}

// The counter goes up on every run, even if no gallery is found. The cast leaves the gallery alone
// when it belongs to another tool.
void SimplifyToolPropertyViewController::refreshGalleryManagerKeepingSelection() {
    ++m_galleryRefreshes;
    const auto tools = toolController();
    if (auto* gallery =
            tools ? dynamic_cast<SimplifyGalleryManager*>(tools->galleryManager()) : nullptr)
        gallery->refreshKeepingSelection();
}

// The tool holds a fraction, and the percentage is cut off, not rounded: 0.509 shows as 50.
int SimplifyToolPropertyViewController::opacity() const {
    return int(std::trunc(m_tool.simplifyOpacity() * 100));
}

void SimplifyToolPropertyViewController::setOpacity(int percent) {
    // Compared in whole percent, so asking for 50 while 0.509 is stored leaves the stored value
    // alone. This also ends the echo between slider and field.
    if (percent == opacity())
        return;
    m_tool.setSimplifyOpacity(double(float(percent) / 100.0f));
    showDocumentValues();
}

bool SimplifyToolPropertyViewController::showOriginal() const {
    return m_tool.simplifyShowOriginal();
}

void SimplifyToolPropertyViewController::setShowOriginal(bool on) {
    m_tool.setSimplifyShowOriginal(on);
    showDocumentValues();
}

// Gives the default when there is no document, no document data or no level saved in it, so
// callers need not handle a missing value.
int SimplifyToolPropertyViewController::detailLevel() const {
    const auto document = m_tool.paletteDocument();
    if (!document || !document->docData())
        return SimplifyTool::kDefaultDetailLevel;
    return document->docData()->autoSimplifyDetailLevel().value_or(
        SimplifyTool::kDefaultDetailLevel);
}

// Nothing is stored until the prompt is answered. The answer may come after the panel has gone, so
// alive is tested before any member is touched.
void SimplifyToolPropertyViewController::setDetailLevel(int level) {
    const QPointer<SimplifyToolPropertyViewController> alive(this);
    m_tool.promptToRegenerate([this, alive, level](bool regenerate) {
        if (!alive)
            return;
        // Compared when the answer arrives, against the level stored at that moment; an equal
        // level neither marks the document as changed nor remakes its objects.
        if (regenerate && level != detailLevel()) {
            if (const auto document = m_tool.paletteDocument(); document && document->docData()) {
                document->docData()->setAutoSimplifyDetailLevel(level);
                document->updateChangeCount(Platform::Document::ChangeDone);
            }
            // The level is Auto Simplify's: its objects are made again at the new one.
            if (m_autoSwitch && m_autoSwitch->isOn())
                m_tool.regenerateAutoSimplify();
        }
        // Runs for either answer. If the slider went from 4 to 7 and the user declined, the
        // document still holds 4, and this puts slider and field back to it.
        showDocumentValues();
    });
}

void SimplifyToolPropertyViewController::resetDefaultDetailLevel() {
    setDetailLevel(SimplifyTool::kDefaultDetailLevel);
}

void SimplifyToolPropertyViewController::resetDominantColors() {
    m_tool.resetDominantColors();
}

// isHidden tells whether the row itself was hidden. isVisible would also be false whenever the
// whole panel is off screen.
bool SimplifyToolPropertyViewController::objectColorsShown() const {
    const QWidget* fill = fillColorWell();
    return fill && !fill->isHidden();
}

bool SimplifyToolPropertyViewController::textPropertiesShown() const {
    return m_backgroundWell && !m_backgroundWell->isHidden();
}

bool SimplifyToolPropertyViewController::shapeSwitcherShown() const {
    const QWidget* shapes = controlForKey(QStringLiteral("simplifyGraphicType"));
    return shapes && !shapes->isHidden();
}

// The colour rows need the group to be open; the text background also needs a selection it applies
// to. With the group open and hideTextProperties() true, only the fill shows. The shape picker
// does not depend on the group.
void SimplifyToolPropertyViewController::hidePropertiesIfNecessary() {
    if (!m_form)
        return;
    if (QWidget* fill = fillColorWell())
        m_form->setRowVisible(fill, m_globalColorsExpanded);
    if (m_backgroundWell)
        m_form->setRowVisible(m_backgroundWell,
                              m_globalColorsExpanded && !m_tool.hideTextProperties());
    if (QWidget* shapes = controlForKey(QStringLiteral("simplifyGraphicType")))
        m_form->setRowVisible(shapes, !m_tool.hideShapeSwitcherProperty());
}

// Flips the stored preference, not m_globalColorsExpanded, and saves it before the layout changes,
// so the next panel built opens in the same state.
void SimplifyToolPropertyViewController::toggleGlobalColors() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(kShowGlobalColorsPref);
    const bool expanded = !defaults.boolForKey(key);
    defaults.setBool(expanded, key);
    layOutGlobalColors(expanded);
}

void SimplifyToolPropertyViewController::layOutGlobalColors(bool expanded) {
    themeDidChange();
    if (m_objectColorsButton)
        m_objectColorsButton->setText(expanded ? localized("Hide Object Colors")
                                               : localized("Object Colors"));
    // Must be set before the call below, which reads it to decide on the rows.
    m_globalColorsExpanded = expanded;
    hidePropertiesIfNecessary();
}

void SimplifyToolPropertyViewController::themeDidChange() {
    const QColor text = KRKThemeManager::sharedInstance().textColor();
    for (KRKButton* button : {m_objectColorsButton.data(), m_showOriginalButton.data()})
        if (button) {
            button->setTextColor(text);
            button->setTextAlternateColor(text);
        }
    if (m_autoSwitch)
        m_autoSwitch->setOffStateBackgroundColor(
            KRKThemeManager::sharedInstance().inputSecondaryColor());
}

// Both labels get the text because its length decides which box is used. The last call chooses the
// box again without changing whether the warning is shown.
void SimplifyToolPropertyViewController::setWarningText(const QString& text) {
    m_warningText = text;
    if (m_warningLabelSmall)
        m_warningLabelSmall->setText(text);
    if (m_warningLabelLarge)
        m_warningLabelLarge->setText(text);
    showFlattenWarning(m_warningShown);
}

void SimplifyToolPropertyViewController::showFlattenWarning(bool show) {
    m_warningShown = show;
    if (!m_warningArea)
        return;
    if (show) {
        // The limit itself still fits the small box: 120 characters use the small one, 121 the
        // large one.
        const bool large = m_warningText.size() > kWarningLengthForLargeBox;
        m_warningSmall->setHidden(large);
        m_warningLarge->setHidden(!large);
    }
    m_warningArea->setVisible(show);
    m_form->setRowVisible(m_warningArea, show);
}

// Moves the switch without emitting onChanged, so autoSimplifySwitchChanged does not run. The
// blocker ends with the function.
void SimplifyToolPropertyViewController::setSwitchQuietly(bool on) {
    if (!m_autoSwitch)
        return;
    const QSignalBlocker quiet(m_autoSwitch);
    m_autoSwitch->setOn(on);
}

// Turning on takes effect at once, while turning off asks first. By then the switch already shows
// off, so a refusal must set it back to on, quietly, or it would call enableAutoSimplify. If the
// switch has gone before the answer comes, the answer is dropped.
void SimplifyToolPropertyViewController::autoSimplifySwitchChanged(bool on) {
    if (on) {
        m_tool.enableAutoSimplify();
        return;
    }
    const QPointer<KRKSwitch> autoSwitch = m_autoSwitch;
    m_tool.promptToRemoveAutoSimplifyObjects([this, autoSwitch](bool remove) {
        if (!autoSwitch)
            return;
        if (remove)
            m_tool.disableAutoSimplify();
        else
            setSwitchQuietly(true);
    });
}
