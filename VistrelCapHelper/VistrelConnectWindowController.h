#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"

#include <QWidget>

class EditlessLinkTextView;
class QLabel;
class QPushButton;
class QStackedWidget;
class VistrelConnectController;

// The window for connecting a mobile device: the pairing code with the instructions, or,
// when the server could not start, the help for why. It follows the "krvConnect" switch and
// the server's start error, a second after each change.
class VistrelConnectWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCodeWidth = 280;

    VistrelConnectWindowController(VistrelConnectController& controller, Platform::Clock& clock);
    ~VistrelConnectWindowController() override;

    void updateControls();
    // Shows the line saying that pairings last the run, while the keyring keeps none.
    void updateKeyringNote();
    // Closes the window without telling the controller (it already let go of it).
    void closeWithoutRelease();

    // What the tests look at.
    int selectedTab() const;
    QImage codeImage() const;
    QString errorInstructionsResource() const { return m_errorResource; }
    bool keyringNoteShown() const;
    QString keyringNote() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static QString keyringNoteFor(const Platform::Error& refusal);
    void scheduleUpdate();
    void setErrorInstructionsForError();

    VistrelConnectController& m_controller;
    Platform::Clock& m_clock;
    QStackedWidget* m_tabs = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_keyringNote = nullptr;
    QPushButton* m_forget = nullptr;
    EditlessLinkTextView* m_companionInstructions = nullptr;
    EditlessLinkTextView* m_errorInstructions = nullptr;
    QString m_errorResource;
    Platform::ObserverToken m_connectObserver;
    Platform::Timer m_update;
    // Looks again every half minute: a code no phone used ends after ten minutes, and the
    // window then shows a new one instead of one that no longer pairs.
    Platform::Timer m_codeCheck;
    bool m_released = false;
};
