#pragma once

#include <QWidget>

#include <functional>

class KRKPopUpButton;
class QPushButton;

// Asked by the options pop-over's content to close the pop-over.
class CapturePreferencesViewControllerDelegate {
public:
    virtual ~CapturePreferencesViewControllerDelegate() = default;
    virtual void shouldDismissPrefencesView() = 0;
};

// The capture window's options pop-over: the capture delay (stored at once as the shared
// "delayCaptureTime"; the pop-over stays open), the editor's capture preferences and help
// (each closes the pop-over), and quitting the helper.
class CapturePreferencesViewController : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<void()> showCapturePreferences;
        std::function<void(const QString& tag)> launchHelp;
        // Quits the helper; asks first during a recording.
        std::function<void()> quit;
    };
    // The delays offered, in seconds (the items' tags).
    static QList<int> delayTags();

    explicit CapturePreferencesViewController(Services services, QWidget* parent = nullptr);

    void setCapturePreferenceDelegate(CapturePreferencesViewControllerDelegate* delegate) {
        m_delegate = delegate;
    }

    void showVistrelsCapturePreferences();
    void quit();
    void showHelp();
    void menuSelectionChanged(int index);

    KRKPopUpButton* delayButton() const { return m_delay; }
    QPushButton* preferencesButton() const { return m_preferences; }
    QPushButton* helpButton() const { return m_help; }
    QPushButton* quitButton() const { return m_quit; }

private:
    Services m_services;
    CapturePreferencesViewControllerDelegate* m_delegate = nullptr;
    KRKPopUpButton* m_delay = nullptr;
    QPushButton* m_preferences = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_quit = nullptr;
};
