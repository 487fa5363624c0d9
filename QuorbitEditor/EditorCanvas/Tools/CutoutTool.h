#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

#include <QWidget>

#include <functional>
#include <memory>

class CutoutStyle;

// The Cut Out tool: takes a horizontal or vertical strip out of the image and joins the two
// pieces, in the style it holds (the first built-in style until one is chosen).
class CutoutTool : public BaseTool {
public:
    CutoutTool();
    QString className() const override { return QStringLiteral("CutoutTool"); }
    QString tooltip() const override;
    QString helpRedirectTarget() const override { return QStringLiteral("HELP_CUTOUT"); }
    QImage toolImageWithSize(const QSizeF& size) const override;
    bool canBeSelected() const override { return false; }
    bool hasProperties() const override { return false; }
    QString preferencesKey() const override { return QStringLiteral("CutoutToolSettingsKey"); }

    std::shared_ptr<CutoutStyle> style() const { return m_style; }
    // Another style is kept and written under the tool's key.
    void setStyle(const std::shared_ptr<CutoutStyle>& style);

private:
    std::shared_ptr<CutoutStyle> m_style;
};
