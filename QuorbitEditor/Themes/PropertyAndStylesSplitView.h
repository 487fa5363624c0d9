#pragma once

#include "QuorbitEditor/Controls/VistrelSplitView.h"

#include <functional>

// The sidebar's split between the quick styles (top) and the tool's properties (bottom). It keeps
// the height the user gives the styles under "toolStylesExpandedSize" (275 until then), stays
// collapsed for a tool without a gallery, and its help button opens the current tool's help.
class PropertyAndStylesSplitView : public VistrelSplitView {
    Q_OBJECT
public:
    static constexpr const char* kExpandedSizeKey = "toolStylesExpandedSize";
    static constexpr double kDefaultExpandedSize = 275.0;

    explicit PropertyAndStylesSplitView(QWidget* parent = nullptr);
    static void registerDefaults();
    // A drag: 0 without a gallery (nothing stored), else stored and answered unchanged.
    double constrainSplitPosition(double proposed) override;
    // The help target of the tool in use at the moment of the press; none keeps the last one.
    void setHelpTargetQuery(std::function<QString()> query) { m_helpTarget = std::move(query); }
    void helpButtonPressed() override;
    // The gallery pane on or off, at the stored height.
    void updateSplitViewPosition(bool hasGallery);

private:
    std::function<QString()> m_helpTarget;
};
