/*
 * Shows the issues found while importing translations and keeps at most one current window for
 * them. showIssueList stores the list, builds or reuses the window, and lets scaleFactorDidChange
 * refresh the thumbnails and fill the tree. Each close request passes through windowShouldClose,
 * which either agrees or puts a discard question on the window and closes it later from the
 * answer. The flags m_closeApproved and m_discardAsked carry that decision between the two close
 * attempts. The window deletes itself on close, so the code reaches it through a QPointer and
 * tests it before use.
 */
#include "QuorbitEditor/Translation/TranslationIssueWindowController.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Libraries/KorvaneKit/KRKIssueWindow.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QWindow>

namespace {
// The controller is not a QObject and so has no tr() of its own. The context string is what
// translation catalogues look the texts up by, so changing it detaches the existing translations.
QString tr(const char* text) {
    return QCoreApplication::translate("TranslationIssueWindowController", text);
}
} // namespace

TranslationIssueWindowController& TranslationIssueWindowController::shared() {
    static TranslationIssueWindowController controller;
    return controller;
}

QString TranslationIssueWindowController::windowTitle() {
    return tr("Review Imported Translations");
}

QString TranslationIssueWindowController::headerText() {
    return tr("The files below require your attention. Click an error, warning, or info below to "
              "open the file "
              "in Vistrel Editor for review.");
}

// A window that was closed but still waits for its deletion is not visible and does not block an
// import.
bool TranslationIssueWindowController::canTranslate() const {
    return !m_window || !m_window->isVisible();
}

void TranslationIssueWindowController::closeTranslationIssueWindow() {
    if (!m_window)
        return;
    // Set before close(), so that windowShouldClose agrees at once and no discard question
    // appears. showIssueList clears it again for the next list.
    m_closeApproved = true;
    m_window->close();
}

std::shared_ptr<Platform::Alert> TranslationIssueWindowController::canNotTranslateAlert() {
    auto alert = std::make_shared<Platform::Alert>();
    alert->buttons = {tr("Discard"), tr("Cancel")};
    alert->messageText = tr("The Review Imported Translations panel is still open.");
    alert->informativeText =
        tr("Do you want to close and discard the current list to import a new file?");
    alert->style = Platform::Alert::Style::Warning;
    return alert;
}

bool TranslationIssueWindowController::windowShouldClose() {
    // Any one of these lets the window go without a question: the close was already approved,
    // there is no list, the list holds neither errors nor warnings, or the person has turned the
    // question off.
    if (m_closeApproved || !m_list || !m_list->containsErrorsOrWarnings() ||
        Platform::UserDefaults::standardUserDefaults().boolForKey(
            QString::fromLatin1(kSuppressDiscardAlertKey)))
        return true;
    // A second close attempt while the question is still up is refused without stacking another
    // sheet.
    if (m_discardAsked)
        return false;
    m_discardAsked = true;
    auto alert = std::make_shared<Platform::Alert>();
    alert->showsSuppressionButton = true;
    alert->buttons = {tr("Discard"), tr("Cancel")};
    alert->messageText = tr("Do you want to discard the current list?");
    alert->informativeText =
        tr("The list contains issues that may require you to review or edit the translated files.");
    alert->style = Platform::Alert::Style::Warning;
    QPointer<KRKIssueWindow> window = m_window;
    alert->beginSheet(m_window, [this, alert, window](int response, bool suppressed) {
        // Cleared for either answer, so after Cancel the next close attempt asks again.
        m_discardAsked = false;
        if (response != Platform::Alert::kFirstButtonReturn || !window)
            return;
        // Reached only on Discard: ticking the suppression box and then choosing Cancel stores
        // nothing.
        Platform::UserDefaults::standardUserDefaults().setBool(
            suppressed, QString::fromLatin1(kSuppressDiscardAlertKey));
        // The queued close() runs windowShouldClose again, and this flag makes that second pass
        // return true.
        m_closeApproved = true;
        // Not from inside the close being refused: a close within a close is ignored.
        QMetaObject::invokeMethod(
            window, [window] { window->close(); }, Qt::QueuedConnection);
    });
    return false;
}

void TranslationIssueWindowController::helpMe() {
    HelpLauncher::shared().launchHelpWithRedirect(
        QString::fromLatin1(kVistrelTranslationIssuesRedirect));
}

void TranslationIssueWindowController::showIssueList(const std::shared_ptr<KRKIssueList>& list,
                                                     QWidget* parent) {
    m_list = list;
    // A window closed earlier may still wait for its deletion: never show that one again.
    if (m_window && !m_window->isVisible()) {
        m_window->deleteLater();
        m_window = nullptr;
    }
    // A window that is still visible is kept with its connections, and only its list is replaced.
    if (!m_window) {
        auto* window = new KRKIssueWindow(parent);
        m_window = window;
        window->setShouldClose([this] { return windowShouldClose(); });
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("TranslationIssueWindow"));
        window->header()->setObjectName(QStringLiteral("TranslationIssueHeader"));
        window->helpButton()->setObjectName(QStringLiteral("TranslationIssueHelp"));
        window->issueTree()->setObjectName(QStringLiteral("TranslationIssueList"));
        window->setWindowTitle(windowTitle());
        window->setHeaderText(headerText());
        window->setNoIssuesText(tr("Translation imported."));
        // The window is the context object of these connections, so they end with it. m_open is
        // read at the click, so a handler set after the window was built still works.
        QObject::connect(window, &KRKIssueWindow::helpRequested, window, [this] { helpMe(); });
        QObject::connect(window, &KRKIssueWindow::issueClicked, window,
                         [this](const QString& path) {
                             if (m_open)
                                 m_open(path);
                         });
    }
    // No real scale is 0, so the comparison in scaleFactorDidChange fails and the new list is
    // drawn even in a reused window on the same screen.
    m_scale = 0;
    m_closeApproved = false;
    m_window->show();
    scaleFactorDidChange();
    if (QWindow* handle = m_window->windowHandle())
        QObject::connect(
            handle, &QWindow::screenChanged, m_window, [this] { scaleFactorDidChange(); },
            Qt::UniqueConnection);
    m_window->raise();
}

void TranslationIssueWindowController::scaleFactorDidChange() {
    if (!m_window || !m_list)
        return;
    const qreal scale = m_window->devicePixelRatioF();
    // Moving from a 1.0 screen to a 2.0 one passes on and refreshes with 2.0; moving between two
    // 2.0 screens stops here and leaves the tree as it is.
    if (scale == m_scale)
        return;
    m_scale = scale;
    // Runs before fillTree so that the tree receives the new thumbnails. Without a refresher the
    // tree is still filled.
    if (m_refreshThumbnails)
        m_refreshThumbnails(*m_list, scale);
    fillTree();
}

void TranslationIssueWindowController::fillTree() {
    if (m_window)
        m_window->setIssueList(m_list);
}
