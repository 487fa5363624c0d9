#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

// The Favorites tool: draws with a favourite quick style of any tool. It has no objects of its
// own: it works on a copy of the chosen favourite's style object and hands creation and
// finishing to the tool that owns that object's kind.
class FavoritesTool : public BaseTool {
public:
    FavoritesTool();
    QString className() const override { return QStringLiteral("FavoritesTool"); }
    QString tooltip() const override;
    QString helpRedirectTarget() const override { return QStringLiteral("HELP_FAVORITES"); }
    QImage toolImageWithSize(const QSizeF& size) const override;
    bool hasProperties() const override { return false; }
    bool allowsQuickStyleReset() const override { return false; }
    QSet<QString> observableKeyPaths() const override { return setOfToolCapabilityKeys(); }

    // The chosen favourite's object: the private copy while it is of the same tool.
    std::shared_ptr<ShapeGraphic> storedObject() const override;
    // The tool that owns the style object's kind; none without a favourite.
    BaseTool* owningTool() const;
    QVariant settingForKey(const QString& key) const override;
    void setSetting(const QVariant& value, const QString& key) override;
    QVariant capabilityValue(const QString& key) const override;
    bool allowsShape() const override;
    bool allowsOutline() const override;
    bool shouldDrawOnClick() const override;
    bool resizeGraphicWhileCreating() const override;
    CanvasCursor cursor() const override;
    void saveSettings() override {}

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;

private:
    mutable std::shared_ptr<ShapeGraphic> m_storedSettings;
};
