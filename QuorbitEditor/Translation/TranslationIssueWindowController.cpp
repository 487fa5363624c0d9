#include "QuorbitEditor/Translation/TranslationIssueWindowController.h"

#include <QApplication>
#include <QDialog>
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
} // namespace

TranslationIssueWindowController& TranslationIssueWindowController::shared() {
    static TranslationIssueWindowController controller;
    return controller;
}

QString TranslationIssueWindowController::windowTitle() { return tr("Review Imported Translations"); }

bool TranslationIssueWindowController::canTranslate() const { return !m_window || !m_window->isVisible(); }

void TranslationIssueWindowController::closeTranslationIssueWindow() {
    if (m_window)
        m_window->close();
}

void TranslationIssueWindowController::showIssueList(const std::shared_ptr<KRKIssueList>& list,
                                                     QWidget* parent) {
    m_list = list;
    if (!m_window) {
        m_window = new QDialog(parent);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setObjectName(QStringLiteral("TranslationIssueWindow"));
        m_window->setWindowTitle(windowTitle());
        m_window->resize(560, 420);
        auto* layout = new QVBoxLayout(m_window);
        auto* header = new QLabel(tr("Review the translated files. Click a file to open it."), m_window);
        header->setWordWrap(true);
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
