#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"

#include <QWidget>

class CaptureProfileTableCellView;
class QLabel;
class QLineEdit;
class QToolButton;
class ShortcutRecorder;

// What a preset row tells the preset list.
class CaptureProfileTableCellViewDelegate {
public:
    virtual ~CaptureProfileTableCellViewDelegate() = default;
    virtual void captureProfileCellBackgroundButtonClicked(CaptureProfileTableCellView* cell) = 0;
    virtual void captureProfileCellSettingsButtonClicked(CaptureProfileTableCellView* cell,
                                                         QWidget* sender) = 0;
    virtual void captureProfileCellCaptureButtonClicked(CaptureProfileTableCellView* cell) = 0;
    // A preset's hot key may have changed.
    virtual void captureProfileCellNewHotkeyRegistered(CaptureProfileTableCellView* cell,
                                                       ShortcutRecorder* recorder,
                                                       const QString& identifier) = 0;
    // The row's own rename field ended editing.
    virtual void captureProfileCellTextFieldDidEndRenaming(CaptureProfileTableCellView* cell,
                                                           const QString& text) = 0;
    // The row's recorder ended a recording.
    virtual void captureProfileCellRecordingEnded(CaptureProfileTableCellView* cell,
                                                  ShortcutRecorder* recorder) = 0;
    // The pointer rested on the row; `location` in global coordinates.
    virtual void captureProfileCellShowTooltipAtGlobalLocation(CaptureProfileTableCellView* cell,
                                                               const QPoint& location) = 0;
    virtual void hideTooltipForCaptureProfileCell(CaptureProfileTableCellView* cell) = 0;
};

// One row of the preset list: the preset's icon (the capture button takes its place while the
// pointer is over the row), its name, its hot-key recorder and its settings button; the whole
// row is a button that loads the preset. It also carries the rename field.
class CaptureProfileTableCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr const char* kTooltipTimerStartedNotification =
        "CaptureProfileTooltipTimerStarted";
    static constexpr std::chrono::milliseconds kTooltipDelay{800};

    CaptureProfileTableCellView(CaptureProfileTableCellViewDelegate& delegate,
                                Platform::Clock& clock, QWidget* parent = nullptr);
    ~CaptureProfileTableCellView() override;

    // Shows the preset: its name, or its generated title when it has none, its icon, and its
    // hot key in the recorder.
    void setObjectValue(const CaptureProfileRef& profile);
    const CaptureProfileRef& profile() const { return m_profile; }

    void showRenameView();
    bool isRenaming() const;
    QString currentRenameText() const;
    void endRename();
    void showCaptureButton(bool show);
    void resetUI();
    void updateUIColors();
    // Whether the row may ask for its tooltip; off also stops a wait and drops the tooltip.
    void setShouldShowTooltip(bool show);
    bool tooltipIsShowing() const { return m_tooltipIsShowing; }
    bool isWaitingForTooltip() const { return m_tooltipTimerStarted; }

    QLabel* profileLabel() const { return m_label; }
    QLineEdit* renameTextField() const { return m_renameField; }
    ShortcutRecorder* profileHotkeyRecorder() const { return m_recorder; }
    QToolButton* settingsButton() const { return m_settingsButton; }
    QToolButton* captureButton() const { return m_captureButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startTooltipTimer();
    void stopTooltipTimer();
    void requestToShowTooltip();
    void requestToHideTooltip();

    CaptureProfileTableCellViewDelegate& m_delegate;
    Platform::Clock& m_clock;
    Platform::Timer m_tooltipTimer;
    // A wait was started and not stopped: one hover asks for at most one tooltip.
    bool m_tooltipTimerStarted = false;
    bool m_shouldShowTooltip = true;
    bool m_tooltipIsShowing = false;
    QPoint m_lastGlobalMousePosition;
    Platform::ObserverToken m_tooltipObservation;
    CaptureProfileRef m_profile;
    QLabel* m_icon = nullptr;
    QToolButton* m_captureButton = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_renameField = nullptr;
    ShortcutRecorder* m_recorder = nullptr;
    QToolButton* m_settingsButton = nullptr;
    bool m_hovered = false;
    Platform::ObserverToken m_hotkeyObservation;
};
