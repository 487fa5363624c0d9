#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

// The notice shown in place of the how-to-capture onboarding when the desktop hides its top
// bar (the onboarding points at the capture helper's item there).
class MenubarHiddenWindowController : public QDialog {
public:
    // What the modal run answers when the notice is closed.
    static constexpr int kStopResponse = -1000;

    // Shows the notice and returns when it is closed, by its button or by the window.
    static int runModal();

    MenubarHiddenWindowController();
    void okPressed();
};

// Asks once whether usage data and crash reports may be sent. The buttons carry tags: 1 is
// consent; any other button, and closing the window, count as refusal.
class UsageDataPromptController : public QDialog {
public:
    static constexpr int kConsentTag = 1;
    static constexpr int kRefuseTag = 0;

    using Completion = std::function<void(unsigned result)>;
    using Opener = std::function<bool(const QUrl& url)>;

    // Shows the prompt modally, then calls `completion` (when given) with the result.
    static void promptWithCompletionHandler(const Completion& completion);
    // What the More Info button opens; the system's default handler unless a test sets another.
    static void setOpener(Opener opener);

    UsageDataPromptController();
    unsigned result() const { return m_result; }
    // The button's tag becomes the result; the prompt closes.
    void finishPrompt(int tag);
    // The usage-data programme's explanation.
    void help();

private:
    unsigned m_result = kRefuseTag;
};
