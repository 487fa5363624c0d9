/*
 * Shows the styles of one tool at a time and gathers a choice across tools. The list widget holds
 * bare icons, so a row is tied to its style by position alone: row n is entry n of
 * arrangedObjects() for the current tool. Switching tools first files the visible selection in
 * m_objectsToExport under the old type, then fills the list for the new one. The three buttons all
 * finish through end(), whose signal QuickStyleExport::begin turns into a list of styles for the
 * writer.
 */
#include "QuorbitEditor/Themes/QuickStyleExportSheet.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Themes/GalleryStyleManager.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// A type without a case is shown as its number, so a type 42 added to toolTypes() would still get
// a cell, labelled "42".
QString toolTitle(qint64 type) {
    switch (type) {
    case 1:
        return localized("Callout");
    case 2:
        return localized("Arrow");
    case 4:
        return localized("Pen");
    case 5:
        return localized("Shape");
    case 7:
        return localized("Step");
    case 8:
        return localized("Highlighter");
    case 9:
        return localized("Text");
    case 10:
        return localized("Blur");
    case 16:
        return localized("Line");
    case 17:
        return localized("Magnify");
    default:
        return QString::number(type);
    }
}

} // namespace

// The order here is that of the cells in the tool row and also the order in which selectedStyles()
// joins the tools' choices.
QList<qint64> QuickStyleExportSheet::toolTypes() {
    return {2, 9, 1, 5, 7, 8, 4, 16, 10, 17};
}

QuickStyleExportSheet::QuickStyleExportSheet(const QList<GalleryItemRef>& contents, QWidget* parent)
    : QDialog(parent), m_contents(contents) {
    setObjectName(QStringLiteral("ExportStyles"));
    setWindowTitle(localized("Export Individual Styles"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    m_tools = new QButtonGroup(this);
    m_tools->setExclusive(true);
    for (qint64 type : toolTypes()) {
        auto* cell = new QToolButton(this);
        cell->setText(toolTitle(type));
        cell->setCheckable(true);
        // The tool type serves as the button's id, so idClicked delivers a type and button(type)
        // finds the cell without a separate table.
        m_tools->addButton(cell, int(type));
        header->addWidget(cell);
    }
    column->addLayout(header);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ExportStylesList"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(GalleryItem::kThumbnailSide, GalleryItem::kThumbnailSide));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setMinimumSize(420, 240);
    QPalette colours = m_list->palette();
    colours.setColor(QPalette::Base, KRKThemeManager::sharedInstance().canvasBackgroundColor());
    m_list->setPalette(colours);
    column->addWidget(m_list, 1);
    auto* footer = new QHBoxLayout;
    auto* cancelButton = new QPushButton(localized("Cancel"), this);
    auto* exportAllButton = new QPushButton(localized("Export All"), this);
    m_exportSelectedButton = new QPushButton(localized("Export Selected"), this);
    m_exportSelectedButton->setDefault(true);
    footer->addWidget(cancelButton);
    footer->addStretch(1);
    footer->addWidget(exportAllButton);
    footer->addWidget(m_exportSelectedButton);
    column->addLayout(footer);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(exportAllButton, &QPushButton::clicked, this, [this] { exportAll(); });
    connect(m_exportSelectedButton, &QPushButton::clicked, this, [this] { exportThese(); });
    // idClicked is sent for clicks and not for setChecked, so the setChecked in setToolType does
    // not lead back here.
    connect(m_tools, &QButtonGroup::idClicked, this, [this](int type) { setToolType(type); });
    // Opens on the Arrow styles with nothing selected.
    setToolType(2);
}

// Null items and items without a document object are left out. The result depends on m_toolType,
// so it matches the list's rows only while the list was filled for that same type.
QList<GalleryItemRef> QuickStyleExportSheet::arrangedObjects() const {
    QList<GalleryItemRef> shown;
    for (const GalleryItemRef& item : m_contents)
        if (item && item->docObject() && item->toolType() == m_toolType)
            shown.append(item);
    return shown;
}

QList<GalleryItemRef> QuickStyleExportSheet::selection() const {
    QList<GalleryItemRef> chosen;
    const auto shown = arrangedObjects();
    // Rows and styles are paired by index. The check against shown.size() keeps a row without a
    // matching style from reading past the end.
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected() && row < shown.size())
            chosen.append(shown[row]);
    return chosen;
}

void QuickStyleExportSheet::setSelection(const QList<GalleryItemRef>& items) {
    const auto shown = arrangedObjects();
    for (int row = 0; row < m_list->count() && row < shown.size(); ++row)
        m_list->item(row)->setSelected(items.contains(shown[row]));
}

// Replaces the stored choice even with an empty one, so that deselecting everything is remembered
// too. Type 0 means no tool has been shown yet, as in the call from the constructor, and nothing
// is stored.
void QuickStyleExportSheet::storeSelection() {
    if (m_toolType)
        m_objectsToExport.insert(m_toolType, selection());
}

void QuickStyleExportSheet::reloadList() {
    m_list->clear();
    for (const GalleryItemRef& item : arrangedObjects())
        m_list->addItem(
            new QListWidgetItem(QIcon(QPixmap::fromImage(item->imageRepresentation())), QString()));
}

void QuickStyleExportSheet::setToolType(qint64 toolType) {
    // This has to come before m_toolType changes, because the list still shows the old tool. With
    // two arrows (2) selected and a switch to text (9), both go under key 2; after the assignment
    // the same rows would be looked up among the text styles and filed under 9.
    storeSelection();
    m_toolType = toolType;
    reloadList();
    setSelection(m_objectsToExport.value(toolType));
    if (QAbstractButton* cell = m_tools->button(int(toolType)))
        cell->setChecked(true);
}

QList<GalleryItemRef> QuickStyleExportSheet::selectedStyles() const {
    QList<GalleryItemRef> all;
    for (qint64 type : toolTypes())
        all += m_objectsToExport.value(type);
    // setToolType accepts types outside the tool row, and their choices are added last. The hash
    // gives these no fixed order among themselves.
    for (auto it = m_objectsToExport.cbegin(); it != m_objectsToExport.cend(); ++it)
        if (!toolTypes().contains(it.key()))
            all += it.value();
    return all;
}

void QuickStyleExportSheet::end(int code) {
    // The code is set before done(), so whatever runs while the dialog closes already sees that
    // the sheet has ended. QDialog sends neither accepted nor rejected for codes such as 1000, so
    // ended() is what reports the result.
    m_endCode = code;
    done(code);
    emit ended(code);
}

void QuickStyleExportSheet::exportThese() {
    // The visible tool's selection is not in the hash until it is stored here. If no tool has a
    // choice, the sheet stays open; a choice made under another tool is enough to go on.
    storeSelection();
    if (selectedStyles().isEmpty())
        return;
    end(kExportSelected);
}

void QuickStyleExportSheet::exportAll() {
    end(kExportAll);
}

void QuickStyleExportSheet::cancel() {
    end(kCancelled);
}

QuickStyleExportSheet* QuickStyleExport::begin(const QList<GalleryItemRef>& contents,
                                               QWidget* window,
                                               std::function<void()> exportFinished,
                                               Writer writer) {
    auto* sheet = new QuickStyleExportSheet(contents, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (!writer)
        writer = [](const QList<GalleryItemRef>& styles) {
            GalleryStyleManager::promptAndExport(styles);
        };
    // The sheet is still alive in this handler, because WA_DeleteOnClose deletes a dialog closed
    // by done() later, from the event loop. A cancel, or an export of all from empty contents,
    // leaves the list empty: the writer is skipped, but exportFinished still runs.
    QObject::connect(sheet, &QuickStyleExportSheet::ended, sheet,
                     [sheet, exportFinished, writer](int code) {
                         QList<GalleryItemRef> styles;
                         if (code == QuickStyleExportSheet::kExportSelected)
                             styles = sheet->selectedStyles();
                         else if (code == QuickStyleExportSheet::kExportAll)
                             styles = sheet->allStyles();
                         if (!styles.isEmpty())
                             writer(styles);
                         if (exportFinished)
                             exportFinished();
                     });
    // Closed by the window manager: a cancel.
    QObject::connect(sheet, &QDialog::rejected, sheet, [sheet] {
        // A plain reject, by Escape for instance, arrives with the code still 0 and is turned into
        // 1002 by cancel(), so that ended() is sent for it too.
        if (!sheet->endCode())
            sheet->cancel();
    });
    sheet->open();
    return sheet;
}
