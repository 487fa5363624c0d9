#pragma once

#include "Common/CapturePresets/CaptureProfile.h"

#include <QWidget>

#include <functional>
#include <memory>

class MoreCapturesMenuButton;
class QScrollArea;

// The other-captures menu beside the capture window's strip: one entry per kind of capture,
// each starting it at once with a preset of its own made from the shared capture settings.
// It stays open after a capture starts; the capture window closes it.
class CaptureOtherViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 158;

    struct Services {
        // Runs a preset (the executor takes its own copy).
        std::function<void(const CaptureProfile& profile)> startCaptureProfile;
        // The menu capture's waiting panel and the web-page capture window.
        std::function<void()> showMenuCaptureHUD;
        std::function<void()> showWebPageCaptureHUD;
    };

    explicit CaptureOtherViewController(Services services, QWidget* parent = nullptr);

    // A new preset of that type and selection with the shared settings of the older capture
    // window (pointer, clipboard, editor, delay when delayed capture is on, audio).
    static std::shared_ptr<CaptureProfile> captureProfileForCaptureType(qint32 type,
                                                                        qint32 selection);
    // Counts "Tray Start" in "Initiate Capture", then runs it.
    void startCaptureProfile(const CaptureProfile& profile);

    void startImageCapture();
    void startPanoramicCapture();
    void startVideoCapture();
    void startWindowCapture();
    void startFullscreenCapture();
    void startWebcamCapture();
    void startGrabTextCapture();
    void startMenuCapture();
    void startWebPageCapture();

    QScrollArea* scrollView() const { return m_scrollView; }
    // The entry of that title; null when there is none.
    MoreCapturesMenuButton* entry(const QString& title) const;

private:
    Services m_services;
    QScrollArea* m_scrollView = nullptr;
    QList<MoreCapturesMenuButton*> m_entries;
};
