#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"

#include <QPointer>

#include <functional>

class KRKButton;
class KRKSwitch;
class QLabel;
class QSlider;
class VectorSelectionTool;

// The Move tool's panel: the Smart Move switch, and while Smart Move is on the tolerance
// slider (applied when it is let go or moved by a key) with its reset button. Both follow
// the tool both ways: a cancelled detection turns the switch off.
class MoveToolPropertyViewController : public ToolPropertyViewController {
    Q_OBJECT
public:
    MoveToolPropertyViewController(VectorSelectionTool& tool,
                                   std::shared_ptr<ToolController> toolController,
                                   QObject* parent = nullptr);
    ~MoveToolPropertyViewController() override;

    // How each panel made is told to the in-app messages ("Editor: Move Tool").
    using TriggerInAppMessage = std::function<void(const QString& trigger)>;
    static void setTriggerInAppMessage(TriggerInAppMessage trigger);

    KRKSwitch* smartMoveSwitch() const { return m_switch; }
    QSlider* toleranceSlider() const { return m_slider; }
    KRKButton* resetButton() const { return m_reset; }

protected:
    void loadView() override;

private:
    void addRows();
    void showToolState();

    VectorSelectionTool& m_tool;
    QPointer<KRKSwitch> m_switch;
    QPointer<QSlider> m_slider;
    QPointer<QLabel> m_toleranceLabel;
    QPointer<KRKButton> m_reset;
    Platform::ObserverToken m_enabledObservation;
    Platform::ObserverToken m_toleranceObservation;
};
