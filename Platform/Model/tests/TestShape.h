/*
 * Supplies the model objects that the key-value and undo tests work on. Each class publishes its
 * properties through a table that maps a key to a getter and setter, and access by key goes
 * through that table. The setters themselves only store, so a change is reported when it comes in
 * by key or inside changeValueForKey, as moveBy does.
 */
#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Core/PropertyTable.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariantMap>

#include <algorithm>

// A shape-like model object as annotation objects will be: points, rotation, a stroke
// width, tool data held in a dictionary, a child object, and bounds that follow the points.
class TestShape : public Platform::Object {
public:
    QString className() const override { return QStringLiteral("TestShape"); }
    // Accepts its own name and whatever names the base class accepts.
    bool isKindOfClass(const QString& name) const override {
        return name == className() || Object::isKindOfClass(name);
    }

    // The table is built on the first call and shared by all instances. It starts as a copy of the
    // base class's table, so inherited keys stay available. Bounds has no setter, and its
    // dependency on points is what makes a points change reach observers of bounds.
    const Platform::PropertyTable& propertyTable() const override {
        static const Platform::PropertyTable table =
            Platform::PropertyTable(Object::propertyTable())
                .add(QStringLiteral("points"), &TestShape::points, &TestShape::setPoints)
                .add(QStringLiteral("rotation"), &TestShape::rotation, &TestShape::setRotation)
                .add(QStringLiteral("strokeWidth"), &TestShape::strokeWidth,
                     &TestShape::setStrokeWidth)
                .add(QStringLiteral("visible"), &TestShape::visible, &TestShape::setVisible)
                .add(QStringLiteral("name"), &TestShape::name, &TestShape::setName)
                .add(QStringLiteral("toolData"), &TestShape::toolData, &TestShape::setToolData)
                .add(QStringLiteral("child"), &TestShape::child, &TestShape::setChild)
                .addReadOnly(QStringLiteral("bounds"), &TestShape::bounds)
                .addDependency(QStringLiteral("bounds"), {QStringLiteral("points")});
        return table;
    }

    QList<QPointF> points() const { return m_points; }
    void setPoints(const QList<QPointF>& points) { m_points = points; }
    double rotation() const { return m_rotation; }
    void setRotation(double rotation) { m_rotation = rotation; }
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width) {
        m_strokeWidth = width;
        // Counts each call, including one that stores an equal width.
        ++strokeWidthSets;
    }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QVariantMap toolData() const { return m_toolData; }
    void setToolData(const QVariantMap& data) { m_toolData = data; }
    std::shared_ptr<TestShape> child() const { return m_child; }
    void setChild(const std::shared_ptr<TestShape>& child) { m_child = child; }
    // Gives the smallest rectangle around the points: (0, 0) and (10, 20) give 10 by 20 at the
    // origin. No points give an empty rectangle.
    QRectF bounds() const {
        if (m_points.isEmpty())
            return {};
        // Both corners start at the first point and not at the origin, so points lying far from
        // the origin do not stretch the rectangle towards it.
        QPointF low = m_points.first(), high = low;
        for (const QPointF& p : m_points) {
            low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
            high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
        }
        return QRectF(low, high);
    }

    // What a move on the canvas does: an observed change of the points.
    void moveBy(QPointF delta) {
        // The points are edited in place inside the bracket, so old values are taken before the
        // shift and new ones after it.
        changeValueForKey(QStringLiteral("points"), [&] {
            for (QPointF& p : m_points)
                p += delta;
        });
    }

    int strokeWidthSets = 0;

private:
    QList<QPointF> m_points;
    double m_rotation = 0;
    double m_strokeWidth = 1;
    bool m_visible = true;
    QString m_name;
    QVariantMap m_toolData;
    // A shared owner; null means there is no child.
    std::shared_ptr<TestShape> m_child;
};

// Another class, for objects that lack a key.
class TestLabel : public Platform::Object {
public:
    QString className() const override { return QStringLiteral("TestLabel"); }
    // Has a name but none of the shape's other keys, and as a different class it is refused where
    // a TestShape is expected.
    const Platform::PropertyTable& propertyTable() const override {
        static const Platform::PropertyTable table =
            Platform::PropertyTable(Object::propertyTable())
                .add(QStringLiteral("name"), &TestLabel::name, &TestLabel::setName);
        return table;
    }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

private:
    QString m_name;
};
