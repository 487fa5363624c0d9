#include "Libraries/KorvaneKit/KRKIssueWindow.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPathRole = Qt::UserRole + 1;
}

KRKIssueWindow::KRKIssueWindow(QWidget* parent) : QDialog(parent) {
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_header = new QWidget(this);
    m_header->setAutoFillBackground(true);
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::Window,
                           KRKThemeManager::sharedInstance().vistrelBrightColor());
    headerPalette.setColor(QPalette::WindowText, Qt::white);
    m_header->setPalette(headerPalette);
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(12, 8, 8, 8);
    m_headerText = new QLabel(m_header);
    m_headerText->setWordWrap(true);
    headerLayout->addWidget(m_headerText, 1);
    m_help = new QPushButton(QStringLiteral("?"), m_header);
    m_help->setToolTip(tr("Help"));
    m_help->setFixedWidth(28);
    connect(m_help, &QPushButton::clicked, this, &KRKIssueWindow::helpRequested);
    headerLayout->addWidget(m_help, 0, Qt::AlignTop);
    layout->addWidget(m_header);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    // Files with their pictures; the lines under them keep small marks.
    m_tree->setIconSize(kThumbnailSize);
    layout->addWidget(m_tree, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString path = item->data(0, kPathRole).toString();
        if (!path.isEmpty())
            emit issueClicked(path);
    });
}

void KRKIssueWindow::setHeaderText(const QString& text) {
    m_headerText->setText(text);
}

void KRKIssueWindow::setIssueList(std::shared_ptr<KRKIssueList> list) {
    m_list = std::move(list);
    reloadList();
}

void KRKIssueWindow::reloadList() {
    m_tree->clear();
    if (!m_list)
        return;
    QStyle* style = this->style();
    for (const auto& [url, issue] : m_list->issues()) {
        auto* row = new QTreeWidgetItem(m_tree, {QFileInfo(url).fileName()});
        row->setData(0, kPathRole, url);
        row->setToolTip(0, url);
        if (!issue->thumbnail().isNull())
            row->setIcon(0, QIcon(QPixmap::fromImage(issue->thumbnail())));
        if (issue->details().isEmpty() && !m_noIssuesText.isEmpty())
            new QTreeWidgetItem(row, {m_noIssuesText});
        for (const auto& detail : issue->details()) {
            auto* line = new QTreeWidgetItem(row, {detail.text});
            line->setData(0, kPathRole, detail.url.isEmpty() ? url : detail.url);
            const auto icon = detail.kind == KRKIssue::Kind::Error ? QStyle::SP_MessageBoxCritical
                              : detail.kind == KRKIssue::Kind::Warning
                                  ? QStyle::SP_MessageBoxWarning
                                  : QStyle::SP_MessageBoxInformation;
            line->setIcon(0, style->standardIcon(icon));
        }
    }
    m_tree->expandAll();
}

void KRKIssueWindow::closeEvent(QCloseEvent* event) {
    // Not QDialog's own, which rejects, and rejecting closes here.
    if (!m_shouldClose || m_shouldClose())
        event->accept();
    else
        event->ignore();
}
