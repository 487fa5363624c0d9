#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

#include <functional>

// A drawing tool that keeps a style object (an annotation object whose style new objects
// take) as a keyed archive in the editor's defaults, and keeps a new object only when the
// drag that made it reached the tool's threshold.
class StyleObjectTool : public BaseTool {
public:
    // The tool's fixed description.
    struct Description {
        qint64 toolType;
        QString nonLocalizedName;
        QString shortName;
        QString fullName;
        QString settingsKey;
        // The class of the objects made and of the stored style.
        QString graphicClass;
        QString toolImage;
        QString helpTag;
        QString tooltip;
        QString cursorImage;
        QPointF cursorHotSpot;
        int pixelThreshold = 2;
        std::function<std::shared_ptr<ShapeGraphic>(const QPointF&)> makeGraphic;
        // The fewest points a stored style may hold: an object drawn between its points needs
        // two; one the tool sizes from its centre (Simplify) is stored with none.
        int storedStyleLeastPoints = 2;
    };

    explicit StyleObjectTool(Description description);

    QString className() const override { return m_className; }
    const Description& description() const { return m_description; }
    QString tooltip() const override;
    QString helpRedirectTarget() const override { return m_description.helpTag; }
    QImage toolImageWithSize(const QSizeF& size) const override;
    CanvasCursor cursor() const override;
    int pixelThreshold() const override { return m_description.pixelThreshold; }

    std::shared_ptr<ShapeGraphic> storedObject() const override { return m_storedSettings; }
    // Stores the style and writes it to the defaults at once.
    void setStoredObject(const std::shared_ptr<ShapeGraphic>& object) override;
    QVariant settingForKey(const QString& key) const override;
    void setSetting(const QVariant& value, const QString& key) override;
    QSet<QString> observableKeyPaths() const override;
    QString preferencesKey() const override { return m_description.settingsKey; }
    void loadSettings() override;
    void takeStyleFromObject(const ShapeGraphic& object) override;
    // The theme's first quick style of the tool's class, when there is one, is the style read
    // while nothing is stored.
    void selectDefaultToolGraphic() override;

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;

    // Whether the object's first two points are at least the threshold apart along an axis.
    bool passesDragTest(const ShapeGraphic& object) const;

    // The style stored under `key` when it is a readable archive of exactly `graphicClass`,
    // with finite numbers and at least `leastPoints` points; otherwise none, and the reason is
    // logged.
    static std::shared_ptr<ShapeGraphic>
    readStoredStyle(const QString& key, const QString& graphicClass, int leastPoints = 2);

protected:
    void setClassName(const QString& name) { m_className = name; }
    // The style new objects take: the stored one, else the theme's or the class's own.
    const std::shared_ptr<ShapeGraphic>& currentStyle() const {
        return m_storedSettings ? m_storedSettings : classDefault();
    }
    // A style put in place without writing it (a default the next save keeps).
    void setStoredObjectWithoutSaving(std::shared_ptr<ShapeGraphic> object) {
        m_storedSettings = std::move(object);
    }

private:
    // The theme's first style of the class, else the class's own: read while no style is
    // stored.
    const std::shared_ptr<ShapeGraphic>& classDefault() const;
    // A copy of the current theme's first style of the class; none without one.
    std::shared_ptr<ShapeGraphic> themeDefault() const;

    Description m_description;
    mutable std::shared_ptr<ShapeGraphic> m_classDefault;
    QString m_className = QStringLiteral("StyleObjectTool");
    std::shared_ptr<ShapeGraphic> m_storedSettings;
};
