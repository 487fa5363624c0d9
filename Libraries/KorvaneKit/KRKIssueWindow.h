#pragma once

#include "Libraries/KorvaneKit/KRKIssueList.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

// A window listing an issue list: a header (white text on the brand's bright colour with a
// help button at its end) above one row per file, its thumbnail beside it, and the file's
// lines beneath, each marked as error, warning or information. A single click on a row or a
// line reports the file it names. Closing, by the close button or Escape, asks first.
class KRKIssueWindow : public QDialog {
    Q_OBJECT
public:
    explicit KRKIssueWindow(QWidget* parent = nullptr);

    void setHeaderText(const QString& text);
    // The line under a file without issues; none when empty.
    void setNoIssuesText(const QString& text) { m_noIssuesText = text; }
    // Shows the list; `reloadList` draws it again after its thumbnails changed.
    void setIssueList(std::shared_ptr<KRKIssueList> list);
    const std::shared_ptr<KRKIssueList>& issueList() const { return m_list; }
    void reloadList();
    // Asked before the window closes; without one it always may.
    void setShouldClose(std::function<bool()> shouldClose) {
        m_shouldClose = std::move(shouldClose);
    }

    QPushButton* helpButton() const { return m_help; }
    QWidget* header() const { return m_header; }
    QTreeWidget* issueTree() const { return m_tree; }

    void reject() override { close(); }

    // The size a file's thumbnail is drawn at in the list.
    static constexpr QSize kThumbnailSize{99, 76};

signals:
    // The file of the row, or the file a line points to (its row's file when it points to none).
    void issueClicked(const QString& path);
    void helpRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_header = nullptr;
    QLabel* m_headerText = nullptr;
    QPushButton* m_help = nullptr;
    QTreeWidget* m_tree = nullptr;
    QString m_noIssuesText;
    std::shared_ptr<KRKIssueList> m_list;
    std::function<bool()> m_shouldClose;
};
