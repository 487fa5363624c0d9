#pragma once

#include "Common/CapturePresets/CaptureProfile.h"

#include <QWidget>

class QLabel;
class QStackedLayout;

// What a preset tooltip shows of one kind of preset: labelled lines filled from the preset
// descriptions (selection, effects, destinations, options, as the kind has them).
class CaptureProfileTooltipViewController : public QWidget {
    Q_OBJECT
public:
    enum class Kind { AllInOne, Image, Video };
    explicit CaptureProfileTooltipViewController(Kind kind, QWidget* parent = nullptr);
    void updateWithProfile(const CaptureProfileRef& profile);
    const CaptureProfileRef& profile() const { return m_profile; }

    QLabel* selectionLabel() const { return m_selection; }
    QLabel* effectsLabel() const { return m_effects; }
    QLabel* shareLabel() const { return m_share; }
    QLabel* optionsLabel() const { return m_options; }

private:
    Kind m_kind;
    CaptureProfileRef m_profile;
    QLabel* m_selection = nullptr;
    QLabel* m_effects = nullptr;
    QLabel* m_share = nullptr;
    QLabel* m_options = nullptr;
};

// The floating window that describes the preset the pointer rests on in the preset list;
// made once and reused, its content swapped by the preset's capture type.
class CaptureProfileTooltipWindowController : public QWidget {
    Q_OBJECT
public:
    CaptureProfileTooltipWindowController();
    ~CaptureProfileTooltipWindowController() override;

    // A type outside 0 to 2 leaves the window without content.
    void updateWithProfile(const CaptureProfileRef& profile);
    // The content shown; null when none is.
    CaptureProfileTooltipViewController* currentContent() const { return m_current; }

    // Where the window of `size` goes for a pointer at `pointer` (global, y down): its left
    // edge at the pointer, its top 40 points below it; when the screen holds neither the
    // whole window nor its top-right corner, moved left to end at the screen's right edge;
    // when its bottom would lie below the screen, its bottom 40 points above the pointer.
    static QPoint placement(const QSize& size, const QPoint& pointer, const QRect& screen);

private:
    CaptureProfileTooltipViewController* m_contents[3] = {};
    CaptureProfileTooltipViewController* m_current = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_empty = nullptr;
};
