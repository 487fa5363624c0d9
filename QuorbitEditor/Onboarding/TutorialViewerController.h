#pragma once

#include <QHash>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class TutorialViewerWindow;

// The browser of the tutorial window: every request it makes, the page itself, each picture
// and each link clicked, passes the hook before anything else happens. It follows no link by
// itself.
class TutorialBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using RequestHook = std::function<void(const QUrl& url)>;
    explicit TutorialBrowser(RequestHook hook, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    RequestHook m_hook;
    // The decoded pictures by address.
    QHash<QUrl, QVariant> m_pictures;
};

// The one window that shows the program's short HTML tutorials and reacts to their three
// buttons: "got_it" marks the task done and closes, "learn_more" opens the task's help link,
// marks it done and closes, "got_it_show_again" only closes. Main thread.
class TutorialViewerController {
public:
    using CloseHandler = std::function<void()>;

    // The one viewer, made on first use over the bundle's "onboarding" resources.
    static TutorialViewerController& sharedTutorialController();
    // A viewer over another tutorials folder (the folder that holds "tutorials").
    explicit TutorialViewerController(QString onboardingFolder);
    ~TutorialViewerController();
    TutorialViewerController(const TutorialViewerController&) = delete;
    TutorialViewerController& operator=(const TutorialViewerController&) = delete;

    // Shows tutorials/<name>/index.html. Every show replaces the close handler, so a handler
    // given for one tutorial never runs when another closes. Without the onboarding folder
    // nothing opens (logged); a missing tutorial shows an empty page.
    void loadHTMLTutorial(const QString& tutorialName, const QString& learnMoreRedirectName,
                          const QString& prefKey, bool isShared, CloseHandler onClose = {});

    QWidget* window() const;
    TutorialBrowser* webView() const { return m_webView; }
    QUrl tutorialURL() const { return m_tutorialURL; }
    int resourcesLoaded() const { return m_resourcesLoaded; }

    // What every request of the browser passes; returns the request's number.
    int handleRequest(const QUrl& url);

private:
    friend class TutorialViewerWindow;
    void windowWillClose();
    void markDone();
    // The window as high as the page shown, within the screen.
    void fitWindowToPage();

    QString m_onboardingFolder;
    std::unique_ptr<TutorialViewerWindow> m_window;
    TutorialBrowser* m_webView = nullptr;
    QUrl m_tutorialURL;
    QString m_learnMoreRedirectName;
    bool m_hasLearnMore = false;
    int m_resourcesLoaded = 0;
    QString m_prefKey;
    bool m_isSharedPref = false;
    CloseHandler m_completionHandler;
};
