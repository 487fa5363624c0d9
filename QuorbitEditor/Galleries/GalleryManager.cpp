/*
 * Keeps one gallery's items in m_content and derives from them m_arranged, the part the predicate
 * lets through, in list order. Changes to the list go through rearrange, reloadView and
 * saveGallery, in that order, so the view draws the new arrangement before the delegate stores it.
 * Nothing is loaded until setDelegate binds an owner, and propertyChanged does nothing before that
 * first load. After it, propertyChanged matches the current style against the items and, where
 * none is equal, lets a temporary item carry it. Selection is a position in the arranged items,
 * with -1 for none.
 */
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Galleries/GalleryCollectionView.h"
#include "QuorbitEditor/Galleries/GalleryDrawableObject.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include <QMimeData>
#include <QRegularExpression>

namespace {

// One store serves all managers. The local static is built on first use, so it can be installed
// during another file's static initialisation.
GalleryManager::FavoriteToggle& favoriteToggle() {
    static GalleryManager::FavoriteToggle toggle;
    return toggle;
}

GalleryManager::FavoriteQuery& favoriteQuery() {
    static GalleryManager::FavoriteQuery query;
    return query;
}

const char* const kReloadGalleryItems = "kReloadGalleryItems";

} // namespace

// Predicate.

GalleryPredicate GalleryPredicate::fromFormat(const QString& format) {
    GalleryPredicate predicate;
    if (format.trimmed() == truePredicate())
        return predicate;
    // The pattern is anchored at both ends and allows at most one trailing space.
    // "(graphic.toolType == 12) " gives tool type 12, while the same text with anything added
    // falls through to Nothing.
    static const QRegularExpression toolType(
        QStringLiteral("^\\(graphic\\.toolType == (-?\\d+)\\) ?$"));
    const auto match = toolType.match(format);
    if (match.hasMatch()) {
        predicate.kind = Kind::ToolType;
        predicate.toolType = match.captured(1).toLongLong();
    } else {
        predicate.kind = Kind::Nothing;
    }
    return predicate;
}

// For 5 this gives "(graphic.toolType == 5) ", which fromFormat reads back to the same tool type.
QString GalleryPredicate::formatForToolType(qint64 toolType) {
    return QStringLiteral("(graphic.toolType == %1) ").arg(toolType);
}

bool GalleryPredicate::matches(const GalleryItem& item) const {
    switch (kind) {
    case Kind::All:
        return true;
    case Kind::ToolType:
        // An item without an annotation never matches a tool type, so galleries of drawable
        // objects need the true predicate to show anything.
        return item.docObject() && item.toolType() == toolType;
    case Kind::Nothing:
        break;
    }
    return false;
}

// Manager.

GalleryManager::GalleryManager() = default;

// Both callbacks capture this, so they are released before any other member is destroyed.
GalleryManager::~GalleryManager() {
    m_keysObservation = {};
    m_reloadObservation = {};
}

void GalleryManager::setFavoriteToggle(FavoriteToggle toggle) {
    favoriteToggle() = std::move(toggle);
}

void GalleryManager::setFavoriteQuery(FavoriteQuery query) {
    favoriteQuery() = std::move(query);
}

bool GalleryManager::isKeptAsFavorite(const GalleryItem& item) {
    // Calling an empty std::function throws, so the query is tested first and no installed query
    // means no favourite.
    return favoriteQuery() && favoriteQuery()(item);
}

void GalleryManager::setDelegate(GalleryManagerDelegate* delegate) {
    // The old observations end before the delegate is replaced. With a null delegate they stay
    // ended and the items already loaded remain.
    m_keysObservation = {};
    m_reloadObservation = {};
    m_delegate = delegate;
    if (!delegate)
        return;
    // A changed key can change the predicate, so the list is filtered again before the current
    // style's position is looked up in it.
    m_keysObservation = delegate->observeGalleryKeys([this] {
        refresh();
        if (m_delegate)
            if (const std::optional<int> current = indexOfCurrentStyle())
                setSelectionIndex(*current);
    });
    m_reloadObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kReloadGalleryItems), nullptr,
        [this](const Platform::Notification&) { readGalleryFromDisk(); });
    readGalleryFromDisk();
}

QList<GalleryItemRef> GalleryManager::arrangedObjects() {
    // The returned QList shares its data until one side changes, so a caller's copy keeps its
    // items when rearrange clears m_arranged.
    return m_arranged;
}

void GalleryManager::setSelectionIndex(int index) {
    const int count = int(arrangedObjects().size());
    // Any index outside the arranged items becomes -1: with 4 items, 3 is kept and 4 clears the
    // selection. An unchanged selection returns before the reload, which keeps repeated style
    // changes cheap.
    const int next = index >= 0 && index < count ? index : -1;
    if (next == m_selection)
        return;
    m_selection = next;
    reloadView();
}

GalleryItemRef GalleryManager::currentItem() {
    const auto arranged = arrangedObjects();
    return m_selection >= 0 && m_selection < arranged.size() ? arranged[m_selection] : nullptr;
}

QString GalleryManager::predicate() {
    return m_delegate ? m_delegate->predicate() : GalleryPredicate::truePredicate();
}

// Filters with the stored m_predicate, which only refresh updates. The selection keeps its number
// and is dropped only when it falls past the end: index 3 survives with 4 items left and becomes
// -1 with 3.
void GalleryManager::rearrange() {
    m_arranged.clear();
    for (const GalleryItemRef& item : std::as_const(m_content))
        if (item && m_predicate.matches(*item))
            m_arranged.append(item);
    if (m_selection >= m_arranged.size())
        m_selection = -1;
}

void GalleryManager::reloadView() {
    if (m_collectionView)
        m_collectionView->reloadData();
}

void GalleryManager::postRedraw() {
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kRedrawSplitViewNotification));
}

void GalleryManager::readGalleryFromDisk() {
    if (!m_delegate)
        return;
    m_content = m_delegate->loadGallery();
    // Nulls are removed here because later loops over m_content dereference its items without a
    // check.
    m_content.removeAll(nullptr);
    m_tempGalleryItems.clear();
    // Temporary items are stored with the others, so the list of them is rebuilt from their flag.
    // Without this, propertyChanged would add another one after each load instead of reusing the
    // stored one.
    for (const GalleryItemRef& item : std::as_const(m_content))
        if (item->isNewGalleryItem())
            m_tempGalleryItems.append(item);
    runStepToolUpgrade();
    refresh();
    // Must be set before propertyChanged, which returns at once while the gallery counts as not
    // loaded.
    m_galleryHasLoaded = true;
    propertyChanged();
}

// Moves the line styles to the end of the list once, for users whose last launched version is
// older than 2.3.0. The early returns leave the flag unset, so the test is made again at the next
// read.
void GalleryManager::runStepToolUpgrade() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString flag = QString::fromLatin1(kRearrangedForStepToolKey);
    // A gallery of drawable objects (the effect styles) has no lines to move and leaves the flag
    // to the quick styles.
    if (defaults.boolForKey(flag) || m_content.isEmpty() ||
        typeid(*m_content.last()) != typeid(GalleryItem) || !m_content.last()->docObject())
        return;
    const QString previous =
        defaults.stringForKey(QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
    if (previous.isEmpty() ||
        !StringAdditions::isOlderThanVersion(previous, QStringLiteral("2.3.0")))
        return;
    // The lines are collected first because the moves change m_content. Moving them in their found
    // order keeps that order: L1 A L2 B becomes A L2 B L1, then A B L1 L2.
    QList<GalleryItemRef> lines;
    for (const GalleryItemRef& item : std::as_const(m_content))
        if (item->docObject() && item->docObject()->className() == QLatin1String("LineGraphic"))
            lines.append(item);
    for (const GalleryItemRef& item : std::as_const(lines)) {
        m_content.removeOne(item);
        m_content.append(item);
        rearrange();
        reloadView();
        saveGallery();
    }
    defaults.setBool(true, flag);
}

void GalleryManager::refresh() {
    // While updates are disabled the stored predicate goes stale too; enableUpdates catches up
    // with both the predicate and the arrangement.
    if (!m_shouldUpdate)
        return;
    m_predicate = GalleryPredicate::fromFormat(predicate());
    rearrange();
    reloadView();
}

void GalleryManager::enableUpdates() {
    m_shouldUpdate = true;
    refresh();
}

// Filters by the predicate as the delegate gives it now, whereas m_arranged uses the one stored by
// the last refresh. Positions found here are used as arranged positions, so the two must agree.
QList<GalleryItemRef> GalleryManager::currentObjects() {
    const GalleryPredicate filter = GalleryPredicate::fromFormat(predicate());
    // Asked after every style change: when every item shows, the list is shared, not copied.
    // Read through a const view: the list's own operator[] checks for sharing on every item.
    const QList<GalleryItemRef>& content = m_content;
    // Counts the leading items that show. If the third of five is the first hidden one, first is
    // 2: the two before it are copied and the search resumes at index 3.
    qsizetype first = 0;
    while (first < content.size() && content[first] && filter.matches(*content[first]))
        ++first;
    if (first == content.size())
        return content;
    QList<GalleryItemRef> shown = content.first(first);
    for (qsizetype i = first + 1; i < content.size(); ++i)
        if (content[i] && filter.matches(*content[i]))
            shown.append(content[i]);
    return shown;
}

int GalleryManager::indexOfDocumentObject(const ShapeGraphic& object) {
    const auto items = currentObjects();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->docObject() && object.isEqualTo(*items[i]->docObject()))
            return i;
    return -1;
}

// An object that is not a GalleryDrawableObject cannot be compared and gives -1, the same answer
// as for no equal item.
int GalleryManager::indexOfDrawableObject(const Platform::ObjectRef& object) {
    const auto* drawable = dynamic_cast<const GalleryDrawableObject*>(object.get());
    if (!drawable)
        return -1;
    const auto items = currentObjects();
    for (int i = 0; i < items.size(); ++i)
        if (const GalleryDrawableObject* other = items[i]->galleryDrawable())
            if (drawable->isEqualToGalleryObject(*other))
                return i;
    return -1;
}

// The delegate must be set, since it is used without a check. The pointers passed are borrowed
// from the items, which the local list keeps alive during the call.
std::optional<int> GalleryManager::indexOfCurrentDrawableObjectByDelegate() {
    const auto items = currentObjects();
    QList<const GalleryDrawableObject*> drawables;
    drawables.reserve(items.size());
    // Items holding no drawable object add a null instead of being skipped, so the delegate's
    // answer is also a position among the items: with nothing at index 1, the next object is still
    // at 2.
    for (const GalleryItemRef& item : items)
        drawables.append(item->galleryDrawable());
    return m_delegate->indexOfCurrentDrawableObject(drawables);
}

// The two kinds of "no" differ for callers: -1 means a current style equal to no item, and clears
// the selection; none means no current style is known, and leaves the selection alone.
std::optional<int> GalleryManager::indexOfCurrentStyle() {
    if (!m_delegate)
        return std::nullopt;
    if (const auto current = m_delegate->currentObject())
        return indexOfDocumentObject(*current);
    // Asked before currentDrawableObject so that no object has to be made when the delegate can
    // tell the position itself.
    if (const std::optional<int> found = indexOfCurrentDrawableObjectByDelegate())
        return found;
    if (const auto current = m_delegate->currentDrawableObject())
        return indexOfDrawableObject(current);
    return std::nullopt;
}

// The item ends up with one kind of object only. Selecting and locking in ask for the annotation
// first, so one left behind would hide the new drawable object.
void GalleryManager::setTemporaryObject(const GalleryItemRef& item,
                                        const std::shared_ptr<ShapeGraphic>& graphic,
                                        const Platform::ObjectRef& drawable) {
    if (graphic) {
        item->setDrawableObject(nullptr);
        item->setDocObject(graphic);
    } else {
        item->setDocObject(nullptr);
        item->setDrawableObject(drawable);
    }
}

// Only temporary items that show under the current predicate count, so each tool type can have its
// own in a shared list.
QList<GalleryItemRef> GalleryManager::listOfGhosties() {
    const GalleryPredicate filter = GalleryPredicate::fromFormat(predicate());
    QList<GalleryItemRef> ghosts;
    for (const GalleryItemRef& item : std::as_const(m_tempGalleryItems))
        if (filter.matches(*item))
            ghosts.append(item);
    return ghosts;
}

// Looks for the current style among the items and only then decides about the temporary item. If
// the second of three items is equal, match is 1, no candidate is made and just the selection
// moves.
void GalleryManager::propertyChanged() {
    if (!m_galleryHasLoaded || !m_delegate)
        return;
    const auto current = m_delegate->currentObject();
    const std::optional<int> found =
        current ? std::nullopt : indexOfCurrentDrawableObjectByDelegate();
    const auto currentDrawable = current || found ? nullptr : m_delegate->currentDrawableObject();
    // True even when the delegate answers -1: that still says the gallery holds drawable objects,
    // and so decides which kind of candidate is asked for.
    const bool drawableGallery = found || currentDrawable;
    int match = current           ? indexOfDocumentObject(*current)
                : found           ? *found
                : currentDrawable ? indexOfDrawableObject(currentDrawable)
                                  : -1;
    const std::optional<bool> undoing = m_delegate->determineIfDocumentIsCurrentlyUndoing();
    // The candidate is a fresh copy of the style (with its own identity): asked for only when the
    // temporary item must change, since most calls find the style among the items.
    const bool mayChangeGhost = match < 0 && undoing && !*undoing && supportsGhosty();
    const auto candidate =
        mayChangeGhost && !drawableGallery ? m_delegate->newItemForGallery() : nullptr;
    const auto drawableCandidate =
        mayChangeGhost && drawableGallery ? m_delegate->newDrawableObjectForGallery() : nullptr;
    bool scroll = false;
    if (candidate || drawableCandidate) {
        const auto ghosts = listOfGhosties();
        GalleryItemRef used;
        // A temporary item already showing takes over the new style, so a run of style changes
        // does not add one item per change. Further ones leave the temporary list and only the
        // first is reused.
        if (!ghosts.isEmpty()) {
            used = ghosts.first();
            for (int i = 1; i < ghosts.size(); ++i)
                m_tempGalleryItems.removeOne(ghosts[i]);
            // The candidate is the delegate's new object, so it is kept rather than copied again.
            setTemporaryObject(used, candidate, drawableCandidate);
        } else {
            used = candidate ? createGalleryItemWithGraphic(candidate)
                             : GalleryItem::galleryItemWithDrawableObject(drawableCandidate);
            used->setIsUserCreated(true);
            // The flag is set before the save in this branch, since readGalleryFromDisk finds
            // temporary items by it.
            used->setIsNewGalleryItem(true);
            // Added as addGalleryItem does, but without its search for the selection: the
            // selection is set below, and a second walk over the styles doubled the cost.
            addObject(used);
            reloadView();
            saveGallery();
            m_tempGalleryItems.append(used);
        }
        // The item's object was just replaced or created, so the item is marked as changed
        // whichever branch ran.
        used->setIsDirty(true);
        scroll = true;
        // No other shown item had this style, so the first equal one is the temporary item.
        match = int(currentObjects().indexOf(used));
    }
    // Without a match or a candidate this is -1 and clears the selection.
    setSelectionIndex(match);
    if (scroll && m_collectionView && match >= 0) {
        m_collectionView->scrollToIndex(match);
        postRedraw();
    }
}

GalleryItemRef
GalleryManager::createGalleryItemWithGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    auto item = GalleryItem::galleryItemWithGraphic(object);
    item->setIsUserCreated(true);
    return item;
}

void GalleryManager::addObject(const GalleryItemRef& item) {
    m_content.append(item);
    rearrange();
}

// Selects the first item equal to the current style, which may be an earlier one than the item
// just added.
void GalleryManager::addGalleryItem(const GalleryItemRef& item) {
    if (!item)
        return;
    addObject(item);
    reloadView();
    if (m_delegate)
        if (const std::optional<int> current = indexOfCurrentStyle())
            setSelectionIndex(*current);
    saveGallery();
}

// Adds the current style permanently, unless a shown item already equals it. The drawable object
// is asked for only when the delegate offers no annotation.
void GalleryManager::newItem() {
    if (!m_delegate)
        return;
    if (const auto candidate = m_delegate->newItemForGallery()) {
        if (indexOfDocumentObject(*candidate) < 0)
            addGalleryItem(createGalleryItemWithGraphic(candidate));
    } else if (const auto drawable = m_delegate->newDrawableObjectForGallery();
               drawable && indexOfDrawableObject(drawable) < 0) {
        const GalleryItemRef item = GalleryItem::galleryItemWithDrawableObject(drawable);
        item->setIsUserCreated(true);
        addGalleryItem(item);
    }
}

void GalleryManager::lockInItem(const GalleryItemRef& item) {
    if (!item)
        return;
    // Clearing the flag and leaving the temporary list make the item permanent. Otherwise the next
    // unmatched style would overwrite it.
    item->setIsNewGalleryItem(false);
    item->setIsDirty(true);
    m_tempGalleryItems.removeOne(item);
    setSelectionIndex(item->docObject()        ? indexOfDocumentObject(*item->docObject())
                      : item->drawableObject() ? indexOfDrawableObject(item->drawableObject())
                                               : -1);
    saveGallery();
}

// Locks in the first temporary item that shows, after refreshing so that the search runs over the
// current tool's items. With none, the selection is cleared and the list is still saved.
void GalleryManager::lockInCurrentTempItem() {
    refresh();
    for (const GalleryItemRef& item : arrangedObjects())
        if (item->isNewGalleryItem()) {
            lockInItem(item);
            return;
        }
    setSelectionIndex(-1);
    saveGallery();
}

void GalleryManager::resetDefaultGalleryItems(const QList<GalleryItemRef>& items) {
    m_content = items;
    m_content.removeAll(nullptr);
    // The old temporary items are no longer in the list, so propertyChanged must not find them for
    // reuse.
    m_tempGalleryItems.clear();
    refresh();
    if (m_delegate)
        if (const std::optional<int> current = indexOfCurrentStyle())
            setSelectionIndex(*current);
    saveGallery();
}

void GalleryManager::removeItem(const GalleryItemRef& item) {
    m_content.removeOne(item);
    // The item has to leave both lists: a removed one still listed as temporary would be reused by
    // propertyChanged without being in the content.
    m_tempGalleryItems.removeOne(item);
    rearrange();
    reloadView();
    saveGallery();
}

// Hands over the whole list in its order, hidden and temporary items included, not just the
// arranged part.
void GalleryManager::saveGallery() {
    if (m_delegate)
        m_delegate->saveGallery(m_content);
    postRedraw();
}

void GalleryManager::itemClicked(const GalleryItemRef& item) {
    if (!item)
        return;
    selectGalleryItem(item);
    selectItem(item);
    postRedraw();
}

void GalleryManager::selectGalleryItem(const GalleryItemRef& item) {
    if (m_delegate && item && item->docObject())
        m_delegate->syncPropertiesToObject(item->docObject());
    else if (m_delegate && item && item->drawableObject())
        m_delegate->syncPropertiesToDrawableObject(item->drawableObject());
}

void GalleryManager::selectItem(const GalleryItemRef& item) {
    // Searches by identity, not by equal style. An item that is not shown leaves the selection as
    // it was.
    const int index = int(arrangedObjects().indexOf(item));
    if (index >= 0)
        setSelectionIndex(index);
}

// The index counts arranged positions before the move, but the move is made in the full list, so
// the target is looked up there. With A B C D, dropping A before index 3 gives index 2 and target
// C at position 2; removing A leaves B C D, and inserting at 2 gives B C A D.
void GalleryManager::moveObjectToArrangedObjectIndex(const GalleryItemRef& item, int index) {
    const auto arranged = arrangedObjects();
    const int from = int(arranged.indexOf(item));
    if (from < 0)
        return;
    // Taking the item out shifts everything after it down by one, so a move towards the end aims
    // one lower.
    if (from < index)
        --index;
    if (index >= 0 && index < arranged.size()) {
        const GalleryItemRef target = arranged[index];
        const int position = int(m_content.indexOf(target));
        m_content.removeOne(item);
        m_content.insert(std::min<int>(position, int(m_content.size())), item);
    }
    rearrange();
    reloadView();
    saveGallery();
}

// Clears the mark on the first equal item of this gallery, which may be another object than the
// one passed in.
void GalleryManager::unfavoriteItemMatching(const GalleryItemRef& item) {
    if (item)
        for (const GalleryItemRef& own : std::as_const(m_content))
            if (own->isEqualToGalleryItem(*item)) {
                own->setIsFavorite(false);
                break;
            }
    reloadView();
}

void GalleryManager::toggleFavorite(const GalleryItemRef& item) {
    if (!item)
        return;
    item->setIsFavorite(!item->isFavorite());
    // The mark is flipped before the favourites are told. Their answer decides whether it stays;
    // with no store installed, the new mark itself does.
    const bool added = favoriteToggle() ? favoriteToggle()(item) : item->isFavorite();
    if (!added)
        unfavoriteItemMatching(item);
    saveGallery();
}

QString GalleryManager::dragMimeType() {
    return Platform::Pasteboard::mimeType(QString::fromLatin1(kDragType));
}

// The caller takes ownership of the returned data. The drag carries only a number, starting with
// "1", and the registry maps it to the item weakly, so a drag does not keep a removed item alive.
QMimeData* GalleryManager::mimeDataForDrag(int arrangedIndex) {
    const auto arranged = arrangedObjects();
    if (arrangedIndex < 0 || arrangedIndex >= arranged.size())
        return nullptr;
    const GalleryItemRef item = arranged[arrangedIndex];
    auto* data = new QMimeData;
    const quint64 id = m_nextDragId++;
    m_dragRegistry.insert(id, item);
    data->setData(dragMimeType(), QByteArray::number(id));
    if (!item->docObject())
        return data;
    // The text is emptied on the gallery's own object, and before the object for the canvas is
    // asked for.
    if (auto* text = dynamic_cast<TextGraphicBase*>(item->docObject().get()))
        text->setCurrentText(Platform::AttributedString());
    const bool toCanvas = m_delegate ? m_delegate->objectIsDraggableToCanvas(*item) : false;
    if (toCanvas)
        if (const auto draggable = item->docObject()->draggableGalleryObject())
            data->setData(PasteboardManager::objectsType(),
                          PasteboardManager::archivedObjects({draggable}));
    return data;
}

// Each manager counts its ids from 1, so another gallery's "1" would name a different item here;
// that is why the drag must come from this gallery. An item destroyed since the drag began gives
// null.
GalleryItemRef GalleryManager::itemForDrop(const QMimeData* data, bool fromThisGallery) const {
    if (!data || !fromThisGallery || !data->hasFormat(dragMimeType()))
        return nullptr;
    bool ok = false;
    const quint64 id = data->data(dragMimeType()).toULongLong(&ok);
    if (!ok)
        return nullptr;
    const auto found = m_dragRegistry.constFind(id);
    if (found == m_dragRegistry.cend())
        return nullptr;
    return found->lock();
}
