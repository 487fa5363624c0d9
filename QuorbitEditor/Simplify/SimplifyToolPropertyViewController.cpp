/*
 * Adds one switch row to the tool's property form and keeps it in step with SimplifyTool in both
 * directions. A user's flip goes through autoSimplifySwitchChanged to the tool, and the tool's
 * state comes back as a notification that moves the switch with its signals blocked. The tool is
 * held by reference and is still called in the destructor, so it must outlive the controller.
 */
#include "QuorbitEditor/Simplify/SimplifyToolPropertyViewController.h"

#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Simplify/SimplifyTool.h"
#include "QuorbitEditor/Tools/ToolController.h"

#include <QFormLayout>
#include <QLabel>

SimplifyToolPropertyViewController::SimplifyToolPropertyViewController(
    SimplifyTool& tool, std::shared_ptr<ToolController> toolController, QObject* parent)
    : ToolPropertyViewController(toolController, QStringLiteral("SimplifyToolProperties"), {}, parent),
      m_tool(tool) {
    if (toolController)
        m_tool.willEditPropertiesUsingImageController(toolController->imageController());
    m_tool.refreshDominantColorState();
    // The base made its view while binding, before this class could add its rows.
    addAutoSimplifyRow();
    m_syncObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(SimplifyTool::kSyncUINotification), nullptr,
        [this](const Platform::Notification& n) {
            // A notice without the state it reports is not one of the tool's.
            if (!m_autoSwitch || !n.userInfo.contains(QString::fromLatin1(SimplifyTool::kEnableStateKey)))
                return;
            m_autoSwitch->setEnabled(n.userInfo.value(QString::fromLatin1(SimplifyTool::kEnableStateKey)).toBool());
            const QString on = QString::fromLatin1(SimplifyTool::kOnOffStateKey);
            if (n.userInfo.contains(on))
                setSwitchQuietly(n.userInfo.value(on).toBool());
        });
}

SimplifyToolPropertyViewController::~SimplifyToolPropertyViewController() {
    // The token is let go first, so that a sync notice posted during didEditProperties does not
    // reach a controller that is being destroyed.
    m_syncObservation = {};
    m_tool.didEditProperties();
}

void SimplifyToolPropertyViewController::loadView() {
    ToolPropertyViewController::loadView();
    addAutoSimplifyRow();
}

void SimplifyToolPropertyViewController::addAutoSimplifyRow() {
    // Both the constructor and loadView come here, and the second call for the same view must not
    // add a second row. Once a view and its switch are deleted, the QPointer is null again and a
    // new view gets its own row.
    if (!m_view || m_autoSwitch)
        return;
    m_autoSwitch = new KRKSwitch(m_view);
    m_autoSwitch->setObjectName(QStringLiteral("AutoSimplifySwitch"));
    // The starting state is set before onChanged is connected, so showing it does not call the
    // tool.
    m_autoSwitch->setOn(m_tool.documentHasAutoSimplifications());
    m_autoSwitch->setEnabled(!m_tool.isAutoSimplifyRunning());
    auto* label = new QLabel(Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Auto Simplify")), m_view);
    label->setBuddy(m_autoSwitch);
    m_form->addRow(label, m_autoSwitch);
    m_labels.insert(QStringLiteral("autoSimplify"), label);
    QObject::connect(m_autoSwitch, &KRKSwitch::onChanged, this,
                     [this](bool on) { autoSimplifySwitchChanged(on); });
}

void SimplifyToolPropertyViewController::setSwitchQuietly(bool on) {
    if (!m_autoSwitch)
        return;
    // Unblocked, setting the switch on would run enableAutoSimplify, and setting it off would
    // bring up the removal prompt.
    const QSignalBlocker quiet(m_autoSwitch);
    m_autoSwitch->setOn(on);
}

void SimplifyToolPropertyViewController::autoSimplifySwitchChanged(bool on) {
    if (on) {
        m_tool.enableAutoSimplify();
        return;
    }
    // The answer may come after the panel's view is gone, so the callback tests this guard before
    // it uses anything else.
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
