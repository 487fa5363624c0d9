#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ShapeGraphic;

// Stand-in for the favourite styles' manager until it exists: the favourite chosen in the
// Favorites tool's gallery, as the style object it carries.
class FavoriteStylesManagerStandIn {
public:
    static FavoriteStylesManagerStandIn& shared();
    std::shared_ptr<ShapeGraphic> selectedItemObject() const { return m_selected; }
    void setSelectedItemObject(std::shared_ptr<ShapeGraphic> object) { m_selected = std::move(object); }

private:
    std::shared_ptr<ShapeGraphic> m_selected;
};

// Stand-in for the quick-style gallery's manager until the gallery exists: what the tool
// controller tells it and asks of it as its data source.
class GalleryManagerStandIn {
public:
    bool refreshOnSelection() const { return m_refreshOnSelection; }
    void setRefreshOnSelection(bool on) { m_refreshOnSelection = on; }
    void propertyChanged() { ++m_propertyChanges; }
    int propertyChanges() const { return m_propertyChanges; }

private:
    bool m_refreshOnSelection = true;
    int m_propertyChanges = 0;
};
