#include "QuorbitEditor/Translation/TranslationIssueWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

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
        tree->setIconSize(QSize(48, 36));
        layout->addWidget(tree, 1);
        QObject::connect(tree, &QTreeWidget::itemClicked, m_window, [this](QTreeWidgetItem* item) {
            const QString path = item->data(0, kPathRole).toString();
            if (!path.isEmpty() && m_open)
                m_open(path);
        });
    }
    auto* tree = m_window->findChild<QTreeWidget*>(QStringLiteral("TranslationIssueList"));
    tree->clear();
    QStyle* style = m_window->style();
    for (const auto& [url, issue] : list->issues()) {
        auto* row = new QTreeWidgetItem(tree, {QFileInfo(url).fileName()});
        row->setData(0, kPathRole, url);
        row->setToolTip(0, url);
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
    m_window->show();
    m_window->raise();
}
