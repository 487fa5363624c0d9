/*
 * Shows the tray's captures as a horizontal strip and turns pointer input on it into tray
 * commands. The tray manager holds the items and the selection; the model passes them on by role,
 * adding a hovered row and a preview frame of its own, and the delegate paints what the roles say.
 * Clicks, drops, closing and menu entries go back to the tray, whose signals then refresh the
 * model. Mouse moves drive two separate states: the hovered row, which carries the close button,
 * and the scrubbed row, whose movie is previewed after a delay. Both are row numbers, so they are
 * dropped whenever the items change.
 */
#include "QuorbitEditor/Tray/TrayCollectionView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/Composition.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/LibraryProtocol.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/WholeDocPasteboardProvider.h"
#include "QuorbitEditor/Sharing/BatchExporter.h"
#include "QuorbitEditor/Tray/TrayItem.h"
#include "QuorbitEditor/Tray/TrayManager.h"
#include "QuorbitEditor/Video/AssetAdditions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Whether the file lies directly in the library (autosave) folder.
bool isInLibraryFolder(const QString& path) {
    // Only the file's own parent folder is compared, so a file in a subfolder of the library does
    // not count. An empty path or an unset folder gives false.
    if (path.isEmpty())
        return false;
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    if (folder.isEmpty())
        return false;
    // The canonical path resolves symbolic links, so two spellings of one folder compare equal. It
    // is empty for a path that does not exist, and the absolute path stands in then.
    const auto resolved = [](const QString& each) {
        const QString canonical = QFileInfo(each).canonicalFilePath();
        return canonical.isEmpty() ? QFileInfo(each).absoluteFilePath() : canonical;
    };
    return resolved(QFileInfo(path).absolutePath()) == resolved(folder);
}

// Two 4-point squares of each colour, the pattern a tiled fill repeats.
const QBrush& checkerboardBrush() {
    static const QBrush brush = [] {
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(Qt::white);
        // The integer division numbers the squares, and an odd sum is grey: pixel (5, 1) gives 1 +
        // 0, grey, while (5, 6) gives 1 + 1 and stays white.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x / 4 + y / 4) % 2)
                    tile.setPixel(x, y, qRgb(204, 204, 204));
        return QBrush(tile);
    }();
    return brush;
}

// The context object bounds the connection's life: once it is destroyed the action no longer runs,
// so a lambda may use it without a check.
template <typename Action>
QAction* addItem(QMenu* menu, const QString& title, QObject* context, Action action) {
    QAction* item = menu->addAction(title);
    QObject::connect(item, &QAction::triggered, context, action);
    return item;
}

} // namespace

// ---- the model

TrayCollectionViewItem::TrayCollectionViewItem(TrayManager& tray, QObject* parent)
    : QAbstractListModel(parent), m_tray(tray) {
    // A frame is tied to a row number, and after a change that row may hold another item, so the
    // frame is dropped inside the reset, before views read the rows again. The hovered row is left
    // to the strip, which clears it in its own handler.
    connect(&tray, &TrayManager::itemsChanged, this, [this] {
        beginResetModel();
        m_frameRow = -1;
        m_frameImage = QImage();
        endResetModel();
    });
    connect(&tray, &TrayManager::selectionIndexesChanged, this, [this] {
        // With no rows there is no valid index to report, hence the check. Every row is announced,
        // since one click can change the state of several.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    });
}

int TrayCollectionViewItem::rowCount(const QModelIndex& parent) const {
    // A list has no children: only the invisible root, an invalid parent, has rows.
    return parent.isValid() ? 0 : int(m_tray.itemCount());
}

std::shared_ptr<TrayItem> TrayCollectionViewItem::itemAt(int row) const {
    return m_tray.itemAt(row);
}

QVariant TrayCollectionViewItem::data(const QModelIndex& index, int role) const {
    const auto item = itemAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DecorationRole:
        // The preview frame takes the thumbnail's place for its one row. Painting and the hit
        // tests both read this role, so they agree on the picture's size while a movie is
        // previewed.
        if (index.row() == m_frameRow && !m_frameImage.isNull())
            return m_frameImage;
        return item->documentThumbnail();
    case Qt::ToolTipRole:
        return item->tooltipForItem();
    case Qt::DisplayRole:
        return QFileInfo(item->documentURL()).fileName();
    case SelectedRole:
        return m_tray.isItemSelected(item);
    case EditedRole:
        return item->documentEdited();
    case BadgeRole:
        return item->documentBadge();
    case HoveredRole:
        return index.row() == m_hoveredRow;
    case VideoRole:
        return item->isVideo();
    default:
        return {};
    }
}

// -1 means no row is hovered. The old and the new row are both repainted, one to lose the close
// button and one to gain it. The range check matters after items were removed: the old row may lie
// past the end by then.
void TrayCollectionViewItem::setHoveredRow(int row) {
    if (row == m_hoveredRow)
        return;
    const int previous = m_hoveredRow;
    m_hoveredRow = row;
    for (const int each : {previous, row})
        if (each >= 0 && each < rowCount())
            emit dataChanged(index(each), index(each), {HoveredRole});
}

// A null image ends the preview whatever row is passed, and the thumbnail shows again. Going from
// row 2 to row 5 announces both, so row 2 does not keep its old frame on screen.
void TrayCollectionViewItem::setFrameImage(int row, const QImage& frame) {
    const int previous = m_frameRow;
    m_frameRow = frame.isNull() ? -1 : row;
    m_frameImage = frame;
    for (const int each : {previous, m_frameRow})
        if (each >= 0 && each < rowCount())
            emit dataChanged(index(each), index(each), {Qt::DecorationRole});
}

// ---- one entry

QRect TrayItemView::imageRect(const QRect& bounds, const QSize& image) {
    return QRect(bounds.x() + (bounds.width() - image.width()) / 2,
                 bounds.y() + (bounds.height() - image.height()) / 2, image.width(),
                 image.height());
}

// The picture's frame, but never smaller than the minimum on either side, so a tiny picture still
// has room for its button and badge. It is centred by rounding down, which differs from integer
// division once the picture is larger than the entry: 3 points too wide gives -2 here, where -3 /
// 2 gives -1.
QRect TrayItemView::minBorderRect(const QRect& bounds, const QSize& image) {
    const int width = std::max(image.width(), kMinimumBorder);
    const int height = std::max(image.height(), kMinimumBorder);
    return QRect(bounds.x() + int(std::floor((bounds.width() - width) * 0.5)),
                 bounds.y() + int(std::floor((bounds.height() - height) * 0.5)), width, height);
}

// Centred on the border's top left corner, so about half of the button hangs outside the border.
// With a border at x 20 and a button 17 wide, 20 - 8.5 = 11.5 rounds to 12. Painting, clicks and
// tool tips share this rectangle and must go on doing so.
QRect TrayItemView::closeButtonRect(const QRect& bounds, const QSize& image) {
    const QRect border = minBorderRect(bounds, image);
    return QRect(int(std::round(float(border.x()) - float(kCloseButtonSize.width()) * 0.5f)),
                 int(std::round(float(border.y()) - float(kCloseButtonSize.height()) * 0.5f)),
                 kCloseButtonSize.width(), kCloseButtonSize.height());
}

QRect TrayItemView::unsavedBadgeRect(const QRect& bounds, const QSize& image) {
    const QRect border = minBorderRect(bounds, image);
    const QRect close = closeButtonRect(bounds, image);
    // Level with the close button, one point lower (y grows downwards here).
    const int y = close.y() + (close.height() - kUnsavedBadgeSize.height()) / 2 + 1;
    // Centred on the border's right edge. The edge is taken as x plus width because QRect::right()
    // lies one point short of it.
    return QRect(int(std::round(float(border.x() + border.width()) -
                                float(kUnsavedBadgeSize.width()) * 0.5f)),
                 y, kUnsavedBadgeSize.width(), kUnsavedBadgeSize.height());
}

std::pair<QRect, QRect> TrayItemView::filmEdgeRects(const QRect& bounds, const QSize& image,
                                                    int stripWidth) {
    const QRect picture = imageRect(bounds, image);
    const QRect border = minBorderRect(bounds, image);
    // A picture too narrow for two strips gets them beside it instead of on top. With strips of 10
    // and a picture at x 100, a width of 40 puts them at 100 and 130, while a width of 15 puts
    // them at 90 and 115. They take the border's height, which can exceed the picture's.
    const bool narrow = picture.width() < 2 * stripWidth;
    const int left = narrow ? picture.x() - stripWidth : picture.x();
    const int right =
        narrow ? picture.x() + picture.width() : picture.x() + picture.width() - stripWidth;
    return {QRect(left, border.y(), stripWidth, border.height()),
            QRect(right, border.y(), stripWidth, border.height())};
}

// The size in points, not pixels: a 400 by 200 image with a device pixel ratio of 2 gives 200 by
// 100. Without an image it is 0 by 0, and the rectangles above then fall back to the minimum
// border.
QSize TrayItemView::thumbnailSize(const QModelIndex& index) {
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    return image.isNull() ? QSize(0, 0) : image.size() / std::max(1.0, image.devicePixelRatio());
}

QSize TrayItemView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return kItemSize;
}

// Paints from back to front: selection ring, ground, picture, film edges, badge text, unsaved dot,
// close button. The painter is shared between entries, so its state is saved at the start and
// restored at the end.
void TrayItemView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QImage image = index.data(Qt::DecorationRole).value<QImage>();
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QRect bounds = option.rect;
    QSize imageSize =
        image.isNull() ? QSize(0, 0) : image.size() / std::max(1.0, image.devicePixelRatio());
    const QRect picture = imageRect(bounds, imageSize);
    const QRect border = minBorderRect(bounds, imageSize);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath borderPath;
    borderPath.addRoundedRect(QRectF(border), 2, 2);
    // The 6-point line runs along the border, half inside and half outside. The ground painted
    // next covers the inner half, leaving a ring of 3 points. It must come before the clip is set,
    // which would cut off the outer half.
    if (index.data(TrayCollectionViewItem::SelectedRole).toBool()) {
        QPen ring(theme.color(QStringLiteral("vistrelBlueColor")), 6);
        painter->strokePath(borderPath, ring);
    }
    painter->setClipPath(borderPath);
    painter->fillPath(borderPath, theme.controlColor());
    if (!image.isNull()) {
        // Transparent parts of the picture show a checkerboard of 4-point squares, white at
        // the picture's corner: one fill of a tiled brush, where a square at a time made every
        // repaint of the strip (each capture repaints every entry) cost hundreds of fills an
        // entry. An opaque picture covers it wholly.
        if (image.hasAlphaChannel()) {
            painter->setBrushOrigin(picture.topLeft());
            painter->fillRect(picture, checkerboardBrush());
            painter->setBrushOrigin(0, 0);
        }
        painter->drawImage(picture, image);
        if (index.data(TrayCollectionViewItem::VideoRole).toBool()) {
            // Film-strip edges: dark bands with sprocket holes.
            const auto [leftEdge, rightEdge] = filmEdgeRects(bounds, imageSize, kFilmEdgeWidth);
            for (const QRect& edge : {leftEdge, rightEdge}) {
                painter->fillRect(edge, QColor(20, 20, 20));
                // One hole of 3 points every 6, and only where it fits whole: a strip 20 points
                // high gets holes at 2, 8 and 14, and the next, at 20, would pass the end.
                for (int y = edge.top() + 2; y + 3 <= edge.top() + edge.height(); y += 6)
                    painter->fillRect(QRect(edge.x() + 2, y, edge.width() - 4, 3),
                                      QColor(235, 235, 235));
            }
        }
    }
    // The unsaved dot and the close button overhang the border, so the clip has to be off before
    // they are drawn.
    painter->setClipping(false);
    const QString badge = index.data(TrayCollectionViewItem::BadgeRole).toString();
    if (!badge.isEmpty()) {
        QFont font = painter->font();
        font.setPointSizeF(8);
        painter->setFont(font);
        const QRect text = painter->fontMetrics().boundingRect(badge).adjusted(-3, -1, 3, 1);
        const QRect place(border.right() - text.width() - 2, border.bottom() - text.height() - 2,
                          text.width(), text.height());
        painter->fillRect(place, QColor(0, 0, 0, 160));
        painter->setPen(Qt::white);
        painter->drawText(place, Qt::AlignCenter, badge);
    }
    if (index.data(TrayCollectionViewItem::EditedRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.color(QStringLiteral("vistrelBlueColor")));
        painter->drawEllipse(unsavedBadgeRect(bounds, imageSize));
    }
    if (index.data(TrayCollectionViewItem::HoveredRole).toBool()) {
        // The close button shows on the entry under the pointer.
        const QRectF button = QRectF(closeButtonRect(bounds, imageSize)).adjusted(1, 1, -1, -1);
        painter->setPen(QPen(Qt::white, 1.5));
        painter->setBrush(QColor(40, 40, 40));
        painter->drawEllipse(button);
        const QRectF cross = button.adjusted(5, 5, -5, -5);
        painter->drawLine(cross.topLeft(), cross.bottomRight());
        painter->drawLine(cross.topRight(), cross.bottomLeft());
    }
    painter->restore();
}

// ---- the strip

TrayCollectionView::TrayCollectionView(TrayManager& tray, QWidget* parent)
    : DragDroppableCollectionView(parent), m_tray(tray),
      m_items(new TrayCollectionViewItem(tray, this)) {
    setObjectName(QStringLiteral("TrayCollectionView"));
    setModel(m_items);
    setItemDelegate(new TrayItemView(this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Keys stay with the canvas: the strip is worked with the pointer.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends moves only while a button is held, and neither the hover nor the
    // movie preview would follow a free pointer. The viewport is the widget under the pointer, so
    // it needs the setting too.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setDragDelegate(this);
    connect(&tray, &TrayManager::scrollToIndex, this, [this](int row) {
        if (row >= 0 && row < m_items->rowCount())
            scrollTo(m_items->index(row));
    });
    connect(&tray, &TrayManager::hoverCleared, this, [this] { m_items->setHoveredRow(-1); });
    // Runs once for each unselected movie the pointer enters and is not restarted by further
    // moves. Sweeping across the strip therefore opens no movie that is left before the delay is
    // over.
    m_scrubbingDelayTimer = new QTimer(this);
    m_scrubbingDelayTimer->setSingleShot(true);
    m_scrubbingDelayTimer->setInterval(kScrubbingDelayMilliseconds);
    connect(m_scrubbingDelayTimer, &QTimer::timeout, this,
            &TrayCollectionView::delayStartScrubbing);
    // The rows move when items come and go: find the hovered one again under the pointer.
    connect(&tray, &TrayManager::itemsChanged, this, [this] {
        // The previewed movie may have gone or moved to another row: start its preview anew.
        m_movieToScrub.reset();
        // The model was built first and so connected to this signal first. Its reset is done by
        // the time this handler runs, and the row looked up at the end is a row of the new list.
        // With the scrubbed row at -1, the next move enters its row afresh.
        m_scrubbingDelayTimer->stop();
        m_scrubbing = false;
        m_fractionOfWidth = 0;
        m_scrubRow = -1;
        m_items->setHoveredRow(-1);
        if (m_pointerInside)
            updateHoverItem(m_lastPointerPosition);
    });
}

TrayCollectionView::~TrayCollectionView() {
    // The strip is its own drag delegate. The base class is destroyed after this part, and must
    // not be left with a delegate that is already gone.
    setDragDelegate(nullptr);
}

// The selection lives in the tray, not in the list view. The strip repaints when the tray emits
// selectionIndexesChanged, so nothing is updated here.
void TrayCollectionView::collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) {
    m_tray.selectItem(index, modifiers);
}

namespace {
// One presenter is shared by all strips. It stays empty until it is set, and Get Info does nothing
// until then.
TrayCollectionView::GetInfoPresenter& getInfoPresenter() {
    static TrayCollectionView::GetInfoPresenter presenter;
    return presenter;
}
} // namespace

void TrayCollectionView::setGetInfoPresenter(GetInfoPresenter presenter) {
    getInfoPresenter() = std::move(presenter);
}

// Builds the menu for one entry, or gives null when the row has no item. The menu belongs to the
// strip, and the caller decides when it is deleted. The actions hold weak pointers, so a capture
// that goes away while the menu is open is not kept alive, and commands on it do nothing.
QMenu* TrayCollectionView::contextMenuForRow(int row) {
    const auto item = m_items->itemAt(row);
    if (!item)
        return nullptr;
    auto* menu = new QMenu(this);
    // The commands for several captures appear only when the clicked entry is itself selected. A
    // right click on an entry outside the selection gets the menu for that entry alone.
    const bool multi = m_tray.hasMultiSelection() && m_tray.isItemSelected(item);
    std::weak_ptr<TrayItem> weak = item;
    TrayManager* tray = &m_tray;
    addItem(menu, multi ? tr("Close Selected") : tr("Close"), this, [tray, weak] {
        if (const auto each = weak.lock())
            tray->closeSelectedItemsForItem(each);
    });
    addItem(menu, tr("Close Other Captures"), this, [tray, weak] {
        if (const auto each = weak.lock())
            tray->closeAllItemsExcept(each);
    });
    menu->addSeparator();
    addItem(menu, tr("Move to Trash"), this, [tray, weak] {
        if (const auto each = weak.lock())
            tray->trashItem(each);
    });
    if (multi) {
        // Each command shows only when the selection allows it, after its own separator.
        if (m_tray.shouldEnableBatchExport()) {
            menu->addSeparator();
            addItem(menu, tr("Export Items..."), this,
                    [this] { BatchExporter::promptAndExport(m_tray.selectedURLs(), window()); });
        }
        if (m_tray.shouldEnableCombineImages()) {
            menu->addSeparator();
            addItem(menu, tr("Combine Images..."), this,
                    [this] { m_tray.combineSelectedImages(); });
        }
        // The entries below act on one file or document, so a multiple selection ends here.
        return menu;
    }
    menu->addSeparator();
    const std::shared_ptr<MediaDocument> document = item->document();
    std::weak_ptr<MediaDocument> weakDocument = document;
    addItem(menu, tr("Get Info..."), this, [this, weakDocument, row] {
        const auto each = weakDocument.lock();
        if (each && getInfoPresenter())
            getInfoPresenter()(each, visualRect(items().index(row)), viewport());
    });
    if (document) {
        // The document's own entries; the only one so far duplicates it.
        if (const std::unique_ptr<QMenu> own = document->trayMenu()) {
            // The document's own menu is destroyed at the end of this block, and its actions with
            // it. Only the title is taken over, and the new entry calls the document directly.
            for (QAction* entry : own->actions()) {
                if (entry->data().toString() != QLatin1String("duplicateDocument"))
                    continue;
                addItem(menu, entry->text(), this, [weakDocument] {
                    if (const auto each = weakDocument.lock())
                        each->duplicate();
                });
            }
        }
    }
    menu->addSeparator();
    const QString path = item->documentURL();
    EditorDocumentController& controller = m_tray.documentController();
    // A file already in the library can be revealed there; anything else, including an item
    // without a path, gets the import entry instead.
    if (isInLibraryFolder(path)) {
        addItem(menu, tr("Reveal in Library"), this, [&controller, path] {
            if (EditorWindowProtocol* window = controller.editorWindow())
                window->revealDocsInLibrary({path}, false);
        });
    } else {
        QAction* import =
            addItem(menu, tr("Import to Library"), this, [tray, &controller, weakDocument, path] {
                // An open document imports itself. Without one, the library imports the file and
                // the tray opens what came of it; an empty result opens nothing. The document is
                // looked up when the command runs, so one that has closed since the menu was built
                // takes the second way.
                if (const auto each = weakDocument.lock()) {
                    each->importToLibrary();
                } else if (LibraryProtocol* library = controller.library()) {
                    const QStringList imported =
                        library->importFileURLsIntoLibraryWithFileURLs({path});
                    if (!imported.isEmpty())
                        tray->openFileURLsInTray(imported);
                }
            });
        import->setEnabled(document || (!path.isEmpty() && controller.library()));
    }
    QAction* reveal = addItem(menu, tr("Reveal in Finder"), this, [&controller, path] {
        if (EditorWindowProtocol* window = controller.editorWindow())
            window->revealInFileManager(path);
    });
    reveal->setEnabled(!path.isEmpty());
    return menu;
}

void TrayCollectionView::collectionViewContextMenu(int index, const QPoint& globalPosition) {
    if (QMenu* menu = contextMenuForRow(index)) {
        // popup returns at once, so the menu has to delete itself on closing. Otherwise each right
        // click would leave one more menu among the strip's children.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPosition);
    }
}

// Gathers what a drag from this entry carries, in forms for different receivers. The result is a
// new object that is not kept here, or null when there is nothing to carry.
QMimeData* TrayCollectionView::collectionViewMimeDataForDrag(int index) {
    const auto item = m_items->itemAt(index);
    if (!item)
        return nullptr;
    // A drag from a selected item of a multiple selection carries every selected item.
    const QList<std::shared_ptr<TrayItem>> items =
        m_tray.hasMultiSelection() && m_tray.isItemSelected(item)
            ? m_tray.selectedItems()
            : QList<std::shared_ptr<TrayItem>>{item};
    // For programs that take files: a picture or movie as its own file, a project as a copy
    // of its picture (PNG unless the user chose another type) in the private temporary folder.
    QList<QUrl> urls;
    for (const auto& each : items) {
        const auto document = each->document();
        if (document && WholeDocPasteboardProvider::isVistProjTypeForDocument(*document)) {
            urls += Platform::Pasteboard::decodeUrlList(
                WholeDocPasteboardProvider::providerForDocument(document)->dataForType(
                    QLatin1String(Platform::Pasteboard::kUrlList)));
            continue;
        }
        // A capture that was never saved, or whose file has since gone, adds no URL; the other
        // items are still carried.
        const QString path = each->documentURL();
        if (!path.isEmpty() && QFileInfo::exists(path))
            urls.append(QUrl::fromLocalFile(path));
    }
    auto* data = new QMimeData;
    if (!urls.isEmpty())
        data->setUrls(urls);
    // For programs that take pictures: the picture itself; for the editor, the document.
    if (items.size() == 1)
        if (const auto image = std::dynamic_pointer_cast<ImageDocument>(item->document())) {
            const auto provider = WholeDocPasteboardProvider::providerForDocument(image);
            // Only types with content are offered, so a receiver does not pick a format and then
            // get nothing.
            for (const QString& type :
                 {PasteboardManager::pasteDragType(), PasteboardManager::documentType()})
                if (const QByteArray bytes = provider->dataForType(type); !bytes.isEmpty())
                    data->setData(type, bytes);
        }
    // Without URLs or picture data there is nothing to drag, so the empty object is deleted here
    // rather than handed out.
    if (data->formats().isEmpty()) {
        delete data;
        return nullptr;
    }
    return data;
}

bool TrayCollectionView::collectionViewCanDrop(const QMimeData* data) {
    return m_tray.canDropStuff(data);
}

bool TrayCollectionView::collectionViewDrop(const QMimeData* data) {
    return m_tray.dropStuff(data);
}

// ---- hover and the close button

int TrayCollectionView::closeButtonRowAt(const QPoint& position) const {
    // Only the hovered entry shows a close button, so only that one can be hit. The thumbnail size
    // comes from the same role as the painting, so the area follows the button even while a
    // preview frame is shown.
    const int row = m_items->hoveredRow();
    if (row < 0 || row >= m_items->rowCount())
        return -1;
    const QModelIndex index = m_items->index(row);
    const QRect button =
        TrayItemView::closeButtonRect(visualRect(index), TrayItemView::thumbnailSize(index));
    return button.contains(position) ? row : -1;
}

void TrayCollectionView::updateHoverItem(const QPoint& position) {
    m_lastPointerPosition = position;
    const QModelIndex index = indexAt(position);
    // Between entries the hover stays; it goes when the pointer leaves the strip.
    if (index.isValid())
        m_items->setHoveredRow(index.row());
}

// Closing can bring another entry under a resting pointer, which sends no move event. The delayed
// look uses the last known position, and is skipped if the pointer has left by then.
void TrayCollectionView::closeItem(int row) {
    if (const auto item = m_items->itemAt(row))
        m_tray.closeTrayItem(item);
    QTimer::singleShot(250, this, [this] {
        if (m_pointerInside)
            updateHoverItem(m_lastPointerPosition);
    });
}

void TrayCollectionView::mousePressEvent(QMouseEvent* event) {
    m_closePressRow =
        event->button() == Qt::LeftButton ? closeButtonRowAt(event->position().toPoint()) : -1;
    // A press on the close button is kept from the base class, so it neither selects the entry nor
    // starts a drag.
    if (m_closePressRow >= 0) {
        event->accept();
        return;
    }
    DragDroppableCollectionView::mousePressEvent(event);
}

void TrayCollectionView::mouseMoveEvent(QMouseEvent* event) {
    m_pointerInside = true;
    updateHoverItem(event->position().toPoint());
    const QModelIndex under = indexAt(event->position().toPoint());
    const int row = under.isValid() ? under.row() : -1;
    // Between two entries the row is -1, which ends the preview although the hover stays. The old
    // row must be left before the new one is entered: leaving throws away the old movie, which
    // would otherwise supply the frames for the new row.
    if (row != m_scrubRow) {
        pointerLeftScrubRow();
        pointerEnteredRow(row);
    }
    updateScrubberWithPosition(event->position().toPoint());
    // While the close button is held, moves are kept back as the press was, so the base class sees
    // no half of a gesture.
    if (m_closePressRow >= 0)
        return;
    DragDroppableCollectionView::mouseMoveEvent(event);
}

void TrayCollectionView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_closePressRow;
    m_closePressRow = -1;
    if (pressed >= 0) {
        // The entry closes only if the release lands on the button that was pressed; sliding off
        // it first cancels.
        if (event->button() == Qt::LeftButton &&
            closeButtonRowAt(event->position().toPoint()) == pressed)
            closeItem(pressed);
        event->accept();
        return;
    }
    DragDroppableCollectionView::mouseReleaseEvent(event);
}

void TrayCollectionView::leaveEvent(QEvent* event) {
    m_pointerInside = false;
    pointerLeftScrubRow();
    m_items->setHoveredRow(-1);
    DragDroppableCollectionView::leaveEvent(event);
}

bool TrayCollectionView::viewportEvent(QEvent* event) {
    // The viewport gets its own Leave event besides the strip's. Handling both does no harm: the
    // second finds no scrubbed row and no hovered row, and changes nothing.
    if (event->type() == QEvent::Leave) {
        m_pointerInside = false;
        pointerLeftScrubRow();
        m_items->setHoveredRow(-1);
    } else if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const QRect bounds = visualRect(index);
            const QSize image = TrayItemView::thumbnailSize(index);
            QString text;
            // The close button is tested first, so its text wins where the two areas meet. The
            // unsaved dot is widened by 3 points on each side to make it easier to point at.
            // Elsewhere the text stays empty and the event goes on to the base class.
            if (closeButtonRowAt(help->pos()) == index.row())
                text = tr("Close the capture in the tray. Does not delete file from the Library.");
            else if (index.data(TrayCollectionViewItem::EditedRole).toBool() &&
                     TrayItemView::unsavedBadgeRect(bounds, image)
                         .adjusted(-3, -3, 3, 3)
                         .contains(help->pos()))
                text = tr("Unsaved File");
            if (!text.isEmpty()) {
                QToolTip::showText(help->globalPos(), text, viewport());
                return true;
            }
        }
    }
    return DragDroppableCollectionView::viewportEvent(event);
}

// ---- frame preview of videos

Platform::Media::MediaTime
TrayCollectionView::scrubTimeForFraction(const Platform::Media::MediaTime& duration,
                                         float fractionOfWidth) {
    // Only the value is scaled; the rest of the duration is kept. For a value of 6000, a fraction
    // of 0.25 gives 1500, while -0.1 and 1.2 are held to 0 and 6000. The duration's value must not
    // be negative, as std::clamp needs its bounds in order.
    Platform::Media::MediaTime time = duration;
    const auto value = std::int64_t(float(duration.value) * fractionOfWidth);
    time.value = std::clamp<std::int64_t>(value, 0, duration.value);
    return time;
}

void TrayCollectionView::pointerEnteredRow(int row) {
    // The row is noted even when it holds no movie; otherwise each further move over it would
    // count as entering it again.
    m_scrubRow = row;
    const auto item = m_items->itemAt(row);
    if (!item || !item->isVideo())
        return;
    // A selected entry is the one in the editor: it is not previewed.
    if (m_tray.isItemSelected(item)) {
        m_scrubbing = false;
        m_fractionOfWidth = 0;
        return;
    }
    m_scrubbingDelayTimer->start();
}

// Ends the preview completely: movie, delay, position and shown frame. Stopping the timer matters,
// since a delay still running would switch on scrubbing for whatever row comes next.
void TrayCollectionView::pointerLeftScrubRow() {
    if (m_scrubRow < 0)
        return;
    m_movieToScrub.reset();
    m_scrubbingDelayTimer->stop();
    m_fractionOfWidth = 0;
    m_scrubbing = false;
    m_scrubRow = -1;
    m_items->setFrameImage(-1, QImage());
}

void TrayCollectionView::delayStartScrubbing() {
    // Only the flag changes here. The first frame is made by the next mouse move, so a pointer at
    // rest still shows the thumbnail.
    m_scrubbing = true;
}

void TrayCollectionView::updateScrubberWithPosition(const QPoint& position) {
    const auto item = m_items->itemAt(m_scrubRow);
    if (!m_scrubbing || !item || m_tray.isItemSelected(item))
        return;
    // The movie is opened on the first move after the delay and then kept for the whole stay on
    // this row, as opening it on each move would be wasteful. pointerLeftScrubRow drops it.
    if (!m_movieToScrub) {
        const auto asset = Platform::Media::Asset::open(item->documentURL());
        if (!asset)
            return;
        const auto composition = Platform::Media::Composition::fromAsset(asset);
        m_movieToScrub = AssetAdditions::createFrameGeneratorWithVideoComposition(composition);
        m_movieDuration = composition.duration();
        if (!m_movieToScrub)
            return;
    }
    const QRect bounds = visualRect(m_items->index(m_scrubRow));
    if (bounds.width() <= 0)
        return;
    // The entry's width stands for the whole movie: with an entry at x 100 and 120 wide, a pointer
    // at 130 gives 0.25, a quarter of the way in.
    m_fractionOfWidth = float(position.x() - bounds.x()) / float(bounds.width());
    const QImage thumbnail = item->documentThumbnail();
    // The frame is limited to the thumbnail's size in points, so the preview does not outgrow the
    // picture it replaces. Without a thumbnail the entry's full size is the limit.
    const QSizeF maxSize =
        thumbnail.isNull() ? QSizeF(TrayItemView::kItemSize)
                           : QSizeF(thumbnail.size()) / std::max(1.0, thumbnail.devicePixelRatio());
    const QImage frame = m_movieToScrub->generateFrameWithTime(
        scrubTimeForFraction(m_movieDuration, m_fractionOfWidth), maxSize);
    // If no frame could be made the image is null, and the model goes back to the thumbnail.
    m_items->setFrameImage(m_scrubRow, frame);
}
