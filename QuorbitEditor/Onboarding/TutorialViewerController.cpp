#include "QuorbitEditor/Onboarding/TutorialViewerController.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Onboarding/OnboardingTasks.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPalette>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kWindowWidth = 560;
constexpr int kSmallestHeight = 160;
} // namespace

class TutorialViewerWindow : public QWidget {
public:
    explicit TutorialViewerWindow(TutorialViewerController& owner) : m_owner(owner) {
        setObjectName(QStringLiteral("TutorialViewer"));
        resize(kWindowWidth, 600);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted())
            m_owner.windowWillClose();
    }

private:
    TutorialViewerController& m_owner;
};

TutorialBrowser::TutorialBrowser(RequestHook hook, QWidget* parent)
    : QTextBrowser(parent), m_hook(std::move(hook)) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        const QUrl url = source().resolved(link);
        // A link to another page of the tutorials is loaded here, and its load passes the
        // hook; every other link only passes the hook.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            setSource(url);
        else if (m_hook)
            m_hook(url);
    });
}

QVariant TutorialBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = source().isValid() ? source().resolved(name) : name;
    if (m_hook)
        m_hook(url);
    if (type != QTextDocument::ImageResource)
        return QTextBrowser::loadResource(type, name);
    // Decoding the pictures is most of a showing's time, and the document lets go of them at
    // each page: each is decoded once, for every later showing.
    const auto kept = m_pictures.constFind(url);
    if (kept != m_pictures.constEnd())
        return *kept;
    const QVariant loaded = QTextBrowser::loadResource(type, name);
    QImage picture;
    if (loaded.metaType().id() == QMetaType::QByteArray)
        picture.loadFromData(loaded.toByteArray());
    else if (loaded.canConvert<QImage>())
        picture = loaded.value<QImage>();
    if (picture.isNull())
        return loaded;
    return *m_pictures.insert(url, QVariant(picture));
}

TutorialViewerController& TutorialViewerController::sharedTutorialController() {
    // Kept to the end of the process: its window must not outlive the application object in
    // a static destructor.
    static auto* controller = new TutorialViewerController(
        Platform::Bundle::main().resourcePath(QStringLiteral("onboarding")));
    return *controller;
}

TutorialViewerController::TutorialViewerController(QString onboardingFolder)
    : m_onboardingFolder(std::move(onboardingFolder)),
      m_window(std::make_unique<TutorialViewerWindow>(*this)) {
    m_webView =
        new TutorialBrowser([this](const QUrl& url) { handleRequest(url); }, m_window.get());
    m_webView->setObjectName(QStringLiteral("TutorialWebView"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);
    // A page reached by one of its links fits the window too.
    QObject::connect(m_webView, &QTextBrowser::sourceChanged, m_window.get(),
                     [this] { fitWindowToPage(); });
}

void TutorialViewerController::fitWindowToPage() {
    // The pages are short: a window of one fixed height stood mostly empty below them. It
    // takes the page's height at its width, up to most of the screen; a longer page scrolls.
    const int frame = 2 * m_webView->frameWidth();
    QTextDocument* page = m_webView->document();
    page->setTextWidth(kWindowWidth - frame);
    int height = int(std::ceil(page->size().height())) + frame;
    if (const QScreen* screen =
            m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen())
        height = std::min(height, screen->availableGeometry().height() * 4 / 5);
    m_window->resize(kWindowWidth, std::max(height, kSmallestHeight));
}

TutorialViewerController::~TutorialViewerController() = default;

QWidget* TutorialViewerController::window() const {
    return m_window.get();
}

void TutorialViewerController::loadHTMLTutorial(const QString& tutorialName,
                                                const QString& learnMoreRedirectName,
                                                const QString& prefKey, bool isShared,
                                                CloseHandler onClose) {
    m_completionHandler = std::move(onClose);
    if (!QFileInfo(m_onboardingFolder).isDir()) {
        Platform::log("The tutorials cannot be shown: no onboarding folder at %@",
                      m_onboardingFolder);
        return;
    }
    const QString page = QDir(m_onboardingFolder)
                             .filePath(QStringLiteral("tutorials/%1/index.html").arg(tutorialName));
    m_tutorialURL = QUrl::fromLocalFile(page);
    m_learnMoreRedirectName = learnMoreRedirectName;
    m_hasLearnMore = !learnMoreRedirectName.isNull();
    m_prefKey = prefKey;
    m_isSharedPref = isShared;
    // The pages name no colours: they take the theme's, read at each showing.
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QPalette colours = m_webView->palette();
    colours.setColor(QPalette::Base, theme.mainPanelColor());
    colours.setColor(QPalette::Window, theme.mainPanelColor());
    colours.setColor(QPalette::Text, theme.textColor());
    colours.setColor(QPalette::WindowText, theme.textColor());
    colours.setColor(QPalette::Link, theme.vistrelBrightColor());
    m_webView->setPalette(colours);
    if (QFileInfo(page).isFile()) {
        m_webView->setSource(m_tutorialURL);
    } else {
        Platform::log("No tutorial page at %@", page);
        m_webView->clear();
    }
    fitWindowToPage();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

int TutorialViewerController::handleRequest(const QUrl& url) {
    const QString last = url.path().section(QLatin1Char('/'), -1);
    const bool gotIt = last == QLatin1String("got_it");
    const bool learnMore = last == QLatin1String("learn_more");
    const bool showAgain = last == QLatin1String("got_it_show_again");
    if (learnMore && m_hasLearnMore) {
        if (const auto& openHelp = OnboardingServices::current().openHelp)
            openHelp(m_learnMoreRedirectName);
    }
    if (gotIt || learnMore)
        markDone();
    if (gotIt || learnMore || showAgain) {
        // Closed as the close button would, after the browser's own handling of the click.
        QMetaObject::invokeMethod(
            m_window.get(), [window = m_window.get()] { window->close(); }, Qt::QueuedConnection);
    }
    return ++m_resourcesLoaded;
}

void TutorialViewerController::markDone() {
    Onboarding::markTaskComplete(OnboardingServices::current(), m_prefKey, m_isSharedPref);
}

void TutorialViewerController::windowWillClose() {
    if (m_completionHandler)
        m_completionHandler();
}
