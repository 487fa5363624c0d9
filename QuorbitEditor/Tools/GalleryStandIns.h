#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ShapeGraphic;

// Stand-in for the tool themes' manager until tool themes exist: the current theme's quick
// styles (style objects of every tool) and their saving.
class ToolThemeManagerStandIn {
public:
    struct Theme {
        QString name;
        QList<std::shared_ptr<ShapeGraphic>> toolStyles;
    };
    static ToolThemeManagerStandIn& shared();
    // The theme the editor starts with: one quick style for each drawing tool whose class's
    // own values are not what a person expects of it first (the arrow with its head, shapes
    // drawn as outlines that leave what is beneath them visible).
    static Theme defaultTheme();

    std::optional<Theme>& currentTheme() { return m_currentTheme; }
    void saveCurrentTheme() { ++m_saves; }
    int saveCount() const { return m_saves; }
    // The first quick style whose object is exactly of the class; none without a theme.
    std::shared_ptr<ShapeGraphic> firstGraphicForGalleryType(const QString& className) const;

private:
    ToolThemeManagerStandIn();

    std::optional<Theme> m_currentTheme;
    int m_saves = 0;
};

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
