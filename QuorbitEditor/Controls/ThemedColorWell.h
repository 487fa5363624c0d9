#pragma once

#include "Libraries/KorvaneKit/KRKColorWell.h"
#include "Platform/Core/ObserverToken.h"

#include <QColor>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class UndoManager;
}

// The editor's colour well: twelve preset colours (white, black, two slates, then the
// special-case or current tool theme's colours) and one undo step of the current document
// for a run of colour changes made while the shared colour picker is open.
class ThemedColorWell : public KRKColorWell {
    Q_OBJECT
public:
    // The colours of the current tool theme: none without a current theme.
    using ThemeColorsProvider = std::function<std::optional<QList<QColor>>()>;
    // The undo manager of the current canvas controller, if there is one.
    using UndoManagerProvider = std::function<std::shared_ptr<Platform::UndoManager>()>;

    explicit ThemedColorWell(QWidget* parent = nullptr);
    ~ThemedColorWell() override;

    const std::optional<QList<QColor>>& specialCaseColors() const { return m_specialCaseColors; }
    void setSpecialCaseColors(std::optional<QList<QColor>> colors) {
        m_specialCaseColors = std::move(colors);
    }
    bool beganUndoGroup() const { return m_beganUndoGroup; }
    std::optional<QColor> lastColor() const { return m_lastColor; }

    QVector<PresetEntry> overrideColors() const override;
    void setColor(const QColor& color) override;
    void colorPickerClosed();

    // Installed by the tool theme manager and the editor; empty until then.
    static void setThemeColorsProvider(ThemeColorsProvider provider);
    static void setUndoManagerProvider(UndoManagerProvider provider);

private:
    std::optional<QList<QColor>> m_specialCaseColors;
    bool m_beganUndoGroup = false;
    std::optional<QColor> m_lastColor;
    // Where the open group began, so that it ends there even when another document has
    // become current in the meantime.
    std::weak_ptr<Platform::UndoManager> m_groupManager;
    bool m_groupManagerGroupedByEvent = false;
    Platform::ObserverToken m_closeObservation;
};
