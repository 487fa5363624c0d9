#include "QuorbitEditor/Translation/TranslationIssueWindowController.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QScreen>
#include <QWindow>

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("TranslationIssueWindowController", text);
}
constexpr int kPathRole = Qt::UserRole + 1;

// The review window asks its controller before it closes, whether by its close button or by
// Escape.
class IssueWindow : public QDialog {
public:
    IssueWindow(QWidget* parent, std::function<bool()> shouldClose)
        : QDialog(parent), m_shouldClose(std::move(shouldClose)) {}
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Not QDialog's own, which rejects, and rejecting closes here.
        if (m_shouldClose())
            event->accept();
        else
            event->ignore();
    }

private:
    std::function<bool()> m_shouldClose;
};
} // namespace

TranslationIssueWindowController& TranslationIssueWindowController::shared() {
    static TranslationIssueWindowController controller;
    return controller;
}

QString TranslationIssueWindowController::windowTitle() { return tr("Review Imported Translations"); }

QString TranslationIssueWindowController::headerText() {
    return tr("The files below require your attention. Click an error, warning, or info below to open the file "
              "in Vistrel Editor for review.");
}

bool TranslationIssueWindowController::canTranslate() const { return !m_window || !m_window->isVisible(); }

void TranslationIssueWindowController::closeTranslationIssueWindow() {
    if (!m_window)
        return;
    m_closeApproved = true;
    m_window->close();
}

std::shared_ptr<Platform::Alert> TranslationIssueWindowController::canNotTranslateAlert() {
    auto alert = std::make_shared<Platform::Alert>();
    alert->buttons = {tr("Discard"), tr("Cancel")};
    alert->messageText = tr("The Review Imported Translations panel is still open.");
    alert->informativeText = tr("Do you want to close and discard the current list to import a new file?");
    alert->style = Platform::Alert::Style::Warning;
    return alert;
}

bool TranslationIssueWindowController::windowShouldClose() {
    if (m_closeApproved || !m_list || !m_list->containsErrorsOrWarnings() ||
        Platform::UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kSuppressDiscardAlertKey)))
        return true;
    if (m_discardAsked)
        return false;
    m_discardAsked = true;
    auto alert = std::make_shared<Platform::Alert>();
    alert->showsSuppressionButton = true;
    alert->buttons = {tr("Discard"), tr("Cancel")};
    alert->messageText = tr("Do you want to discard the current list?");
    alert->informativeText = tr("The list contains issues that may require you to review or edit the translated files.");
    alert->style = Platform::Alert::Style::Warning;
    QPointer<QDialog> window = m_window;
    alert->beginSheet(m_window, [this, alert, window](int response, bool suppressed) {
        m_discardAsked = false;
        if (response != Platform::Alert::kFirstButtonReturn || !window)
            return;
        Platform::UserDefaults::standardUserDefaults().setBool(suppressed, QString::fromLatin1(kSuppressDiscardAlertKey));
        m_closeApproved = true;
        // Not from inside the close being refused: a close within a close is ignored.
        QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
    });
    return false;
}

void TranslationIssueWindowController::helpMe() {
    HelpLauncher::shared().launchHelpWithRedirect(QString::fromLatin1(kVistrelTranslationIssuesRedirect));
}

void TranslationIssueWindowController::showIssueList(const std::shared_ptr<KRKIssueList>& list,
                                                     QWidget* parent) {
    m_list = list;
    // A window closed earlier may still wait for its deletion: never show that one again.
    if (m_window && !m_window->isVisible()) {
        m_window->deleteLater();
        m_window = nullptr;
    }
    if (!m_window) {
        m_window = new IssueWindow(parent, [this] { return windowShouldClose(); });
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setObjectName(QStringLiteral("TranslationIssueWindow"));
        m_window->setWindowTitle(windowTitle());
        m_window->resize(560, 420);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The header: white text on the brand's bright colour, the help button at its end.
        auto* header = new QWidget(m_window);
        header->setObjectName(QStringLiteral("TranslationIssueHeader"));
        header->setAutoFillBackground(true);
        QPalette headerPalette = header->palette();
        headerPalette.setColor(QPalette::Window, KRKThemeManager::sharedInstance().vistrelBrightColor());
        headerPalette.setColor(QPalette::WindowText, Qt::white);
        header->setPalette(headerPalette);
        auto* headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(12, 8, 8, 8);
        auto* text = new QLabel(headerText(), header);
        text->setWordWrap(true);
        headerLayout->addWidget(text, 1);
        auto* help = new QPushButton(QStringLiteral("?"), header);
        help->setObjectName(QStringLiteral("TranslationIssueHelp"));
        help->setToolTip(tr("Help"));
        help->setFixedWidth(28);
        QObject::connect(help, &QPushButton::clicked, m_window, [this] { helpMe(); });
        headerLayout->addWidget(help, 0, Qt::AlignTop);
        layout->addWidget(header);
        auto* tree = new QTreeWidget(m_window);
        tree->setObjectName(QStringLiteral("TranslationIssueList"));
        tree->setHeaderHidden(true);
        // Files with their pictures; the lines under them keep small marks.
        tree->setIconSize(QSize(99, 76));
        layout->addWidget(tree, 1);
        QObject::connect(tree, &QTreeWidget::itemClicked, m_window, [this](QTreeWidgetItem* item) {
            const QString path = item->data(0, kPathRole).toString();
            if (!path.isEmpty() && m_open)
                m_open(path);
        });
    }
    m_scale = 0;
    m_closeApproved = false;
    m_window->show();
    scaleFactorDidChange();
    if (QWindow* handle = m_window->windowHandle())
        QObject::connect(handle, &QWindow::screenChanged, m_window, [this] { scaleFactorDidChange(); },
                         Qt::UniqueConnection);
    m_window->raise();
}

void TranslationIssueWindowController::scaleFactorDidChange() {
    if (!m_window || !m_list)
        return;
    const qreal scale = m_window->devicePixelRatioF();
    if (scale == m_scale)
        return;
    m_scale = scale;
    if (m_refreshThumbnails)
        m_refreshThumbnails(*m_list, scale);
    fillTree();
}

void TranslationIssueWindowController::fillTree() {
    auto* tree = m_window->findChild<QTreeWidget*>(QStringLiteral("TranslationIssueList"));
    tree->clear();
    QStyle* style = m_window->style();
    for (const auto& [url, issue] : m_list->issues()) {
        auto* row = new QTreeWidgetItem(tree, {QFileInfo(url).fileName()});
        row->setData(0, kPathRole, url);
        row->setToolTip(0, url);
        if (!issue->thumbnail().isNull())
            row->setIcon(0, QIcon(QPixmap::fromImage(issue->thumbnail())));
        if (issue->details().isEmpty())
            new QTreeWidgetItem(row, {tr("Translation imported.")});
        for (const auto& detail : issue->details()) {
            auto* line = new QTreeWidgetItem(row, {detail.text});
            line->setData(0, kPathRole, detail.url.isEmpty() ? url : detail.url);
            const auto icon = detail.kind == KRKIssue::Kind::Error   ? QStyle::SP_MessageBoxCritical
                              : detail.kind == KRKIssue::Kind::Warning ? QStyle::SP_MessageBoxWarning
                                                                       : QStyle::SP_MessageBoxInformation;
            line->setIcon(0, style->standardIcon(icon));
        }
    }
    tree->expandAll();
}
