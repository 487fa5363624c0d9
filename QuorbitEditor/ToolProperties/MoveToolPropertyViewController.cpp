/*
 * Adds the rows of one panel and keeps them in step with a VectorSelectionTool. What the user does
 * goes from the widgets straight to m_tool; changes made elsewhere come back through two
 * observations on the tool controller that share one callback, showToolState. That method reads
 * the tool afresh and sets the widgets with their signals blocked, so the two directions cannot
 * feed each other. It does nothing until addRows has made the rows.
 */
#include "QuorbitEditor/ToolProperties/MoveToolPropertyViewController.h"

#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"

#include <QFormLayout>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace {
QString localized(const char* english) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(english));
}
} // namespace

namespace {

// The static sits inside a function so that it is made on first use, whatever the order in which
// other statics start. All panels share this one hook, which is empty until it is set.
MoveToolPropertyViewController::TriggerInAppMessage& inAppTrigger() {
    static MoveToolPropertyViewController::TriggerInAppMessage trigger;
    return trigger;
}

} // namespace

void MoveToolPropertyViewController::setTriggerInAppMessage(TriggerInAppMessage trigger) {
    inAppTrigger() = std::move(trigger);
}

MoveToolPropertyViewController::MoveToolPropertyViewController(
    VectorSelectionTool& tool, std::shared_ptr<ToolController> toolController, QObject* parent)
    : ToolPropertyViewController(toolController, QStringLiteral("MoveToolProperties"), {}, parent),
      m_tool(tool) {
    if (inAppTrigger())
        inAppTrigger()(QStringLiteral("Editor: Move Tool"));
    // The base made its view while binding, before this class could add its rows.
    addRows();
    if (toolController) {
        const auto follow = [this](const Platform::KeyValueChange&) { showToolState(); };
        m_enabledObservation = toolController->observe(QStringLiteral("smartMoveEnabled"),
                                                       Platform::KeyValueObservingNew, follow);
        m_toleranceObservation = toolController->observe(QStringLiteral("euiTolerance"),
                                                         Platform::KeyValueObservingNew, follow);
    }
}

// Members are destroyed in reverse order of declaration, so the two observation tokens go before
// the widget pointers their callback reads.
MoveToolPropertyViewController::~MoveToolPropertyViewController() = default;

void MoveToolPropertyViewController::loadView() {
    ToolPropertyViewController::loadView();
    addRows();
}

void MoveToolPropertyViewController::addRows() {
    // Both the constructor and loadView come here, so the rows are made by whichever first finds a
    // view, and a second call adds nothing.
    if (!m_view || m_switch)
        return;
    m_switch = new KRKSwitch(m_view);
    m_switch->setObjectName(QStringLiteral("smartMoveSwitch"));
    m_switch->setToolTip(
        localized("Find the buttons, icons and text of a screenshot so you can move them"));
    m_form->addRow(localized("Smart Move"), m_switch);
    m_labels.insert(QStringLiteral("smartMoveEnabled"), m_form->labelForField(m_switch));
    connect(m_switch, &KRKSwitch::onChanged, this, [this](bool on) {
        if (on != m_tool.smartMoveEnabled())
            m_tool.setSmartMoveEnabled(on);
    });

    m_slider = new QSlider(Qt::Horizontal, m_view);
    m_slider->setObjectName(QStringLiteral("euiToleranceSlider"));
    m_slider->setRange(0, 100);
    m_slider->setToolTip(localized("How different neighbouring colours must be to part objects"));
    m_form->addRow(localized("Tolerance"), m_slider);
    m_toleranceLabel = qobject_cast<QLabel*>(m_form->labelForField(m_slider));
    m_labels.insert(QStringLiteral("euiTolerance"), m_toleranceLabel);
    // A drag applies once, when the slider is let go; keys and clicks apply at once.
    connect(m_slider, &QSlider::sliderReleased, this,
            [this] { m_tool.setEuiTolerance(m_slider->value()); });
    // Dragging from 20 to 55 passes many values with the slider down, and none is applied here;
    // the release then sends 55 once.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_slider->isSliderDown())
            m_tool.setEuiTolerance(value);
    });

    m_reset = new KRKButton(localized("Reset"), m_view);
    m_reset->setObjectName(QStringLiteral("euiToleranceResetButton"));
    m_reset->setToolTip(localized("Go back to the tolerance that suits this picture"));
    m_form->addRow(QString(), m_reset);
    // The slider is not touched here: the tool picks the value, and the euiTolerance observation
    // brings it back.
    connect(m_reset, &QPushButton::clicked, this, [this] { m_tool.resetEUITolerance(); });
    showToolState();
}

void MoveToolPropertyViewController::showToolState() {
    if (!m_switch)
        return;
    const bool on = m_tool.smartMoveEnabled();
    {
        const QSignalBlocker quiet(m_switch);
        m_switch->setOn(on);
    }
    {
        // Unblocked, a tolerance of 12.6 would show as 13 and valueChanged would write that 13
        // back, so merely showing the tool's state would change it.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(std::lround(m_tool.euiTolerance())));
    }
    // The tolerance shows only while Smart Move is on.
    m_slider->setVisible(on);
    if (m_toleranceLabel)
        m_toleranceLabel->setVisible(on);
    m_reset->setVisible(on);
}
