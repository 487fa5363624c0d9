#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"

#include <QPointer>

class KRKSwitch;
class SimplifyTool;

// The Simplify tool's panel: while it is shown the tool may write the document's palette
// (and computes it from the image the first time); its Auto Simplify switch covers the
// document's text and, switched off after the removal prompt, takes the objects away again.
class SimplifyToolPropertyViewController : public ToolPropertyViewController {
    Q_OBJECT
public:
    SimplifyToolPropertyViewController(SimplifyTool& tool,
                                       std::shared_ptr<ToolController> toolController,
                                       QObject* parent = nullptr);
    ~SimplifyToolPropertyViewController() override;

    KRKSwitch* autoSimplifySwitch() const { return m_autoSwitch; }

protected:
    void loadView() override;

private:
    void addAutoSimplifyRow();
    void autoSimplifySwitchChanged(bool on);
    void setSwitchQuietly(bool on);

    SimplifyTool& m_tool;
    QPointer<KRKSwitch> m_autoSwitch;
    Platform::ObserverToken m_syncObservation;
};
