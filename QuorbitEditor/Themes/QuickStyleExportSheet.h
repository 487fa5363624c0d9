#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>

class QButtonGroup;
class QListWidget;
class QPushButton;

// The sheet that chooses quick styles to export: one tool's styles at a time, any of them
// selected, the choice kept per tool while the user switches, then the selected styles of every
// tool or all of them. It ends with 1000 (selected), 1001 (all) or 1002 (cancelled).
class QuickStyleExportSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kExportSelected = 1000;
    static constexpr int kExportAll = 1001;
    static constexpr int kCancelled = 1002;
    // The tools whose styles the sheet offers, each a cell of its tool row.
    static QList<qint64> toolTypes();

    QuickStyleExportSheet(const QList<GalleryItemRef>& contents, QWidget* parent = nullptr);

    qint64 toolType() const { return m_toolType; }
    void setToolType(qint64 toolType);
    // The styles of the tool shown, in the given order.
    QList<GalleryItemRef> arrangedObjects() const;
    QList<GalleryItemRef> selection() const;
    void setSelection(const QList<GalleryItemRef>& items);

    void exportThese();
    void exportAll();
    void cancel();
    QList<GalleryItemRef> allStyles() const { return m_contents; }
    QList<GalleryItemRef> selectedStyles() const;
    // The code the sheet ended with; 0 while it is open.
    int endCode() const { return m_endCode; }

signals:
    void ended(int code);

private:
    void storeSelection();
    void end(int code);
    void reloadList();

    QList<GalleryItemRef> m_contents;
    qint64 m_toolType = 0;
    QHash<qint64, QList<GalleryItemRef>> m_objectsToExport;
    QListWidget* m_list = nullptr;
    QButtonGroup* m_tools = nullptr;
    QPushButton* m_exportSelectedButton = nullptr;
    int m_endCode = 0;
};

// The export of single quick styles: the sheet on the window, then the file of the chosen styles
// through the styles writer. `exportFinished` runs once whatever the end.
namespace QuickStyleExport {
using Writer = std::function<void(const QList<GalleryItemRef>& styles)>;
// Opens the sheet and answers it (not modal; the sheet deletes itself when it ends).
QuickStyleExportSheet* begin(const QList<GalleryItemRef>& contents, QWidget* window,
                             std::function<void()> exportFinished, Writer writer = {});
} // namespace QuickStyleExport
