/*
 * Holds the state of one image document (background picture, lists of graphics, canvas geometry,
 * shadow, step counters) and converts it to and from a keyed archive. Saving runs from dataRep
 * through dictionaryRep, which gets the background's PNG ready, to dictionaryRepDeferringBitmap
 * and the archiver; loading runs from loadFromDictionaryData to loadFromDictionary. The background
 * exists either as decoded pixels or as PNG bytes with a small record of its tags, and
 * m_bitmapLock guards that state. Pixels are let go once backgroundReadBackToCheck, readsBackAs
 * and noteBackgroundReadsBack have shown that the PNG gives them back. The effect renderer sits in
 * the flattened list and in a cached pointer with its own lock.
 */
#include "QuorbitEditor/Document/ImageDocumentData.h"

#include "Common/Effects/EffectKinds.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/PNGFix/PNGGammaRepair.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Archive/MutableDictionary.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Image/QuickPng.h"
#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/DocumentObjectProtocol.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"
#include "QuorbitEditor/Document/EffectProxy.h"
#include "QuorbitEditor/Document/EffectRendererProtocol.h"

#include <QStringList>

#include <atomic>
#include <cmath>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

bool sharedScaleToFit() {
    return VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        key(keySharedPref_ScaleToFitCanvas));
}

// One converter for the whole process, handed out by reference so that
// setSelectionGraphicConverter can replace it; a replacement affects every document loaded
// afterwards.
ImageDocumentData::SelectionGraphicConverter& selectionConverter() {
    static ImageDocumentData::SelectionGraphicConverter converter =
        &ImageDocumentData::imageGraphicFromSelection;
    return converter;
}

// Annotation objects and the effect renderer are copied so the dictionary shares no state
// with the editor; other entries (placeholders of classes not built here) are inert and kept
// as they are.
QVariantList snapshotOf(const ImageDocumentData::ObjectList& list) {
    QVariantList items;
    items.reserve(list.size());
    for (const auto& object : list) {
        if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object)) {
            // The snapshot is the same object: its identity and all it writes stay.
            items.append(Platform::toVariant(shape->snapshotCopy()));
        } else if (const auto renderer = std::dynamic_pointer_cast<EffectRendererProtocol>(object))
            items.append(Platform::toVariant(renderer->copyRenderer()));
        else
            items.append(Platform::toVariant(object));
    }
    return items;
}

using Platform::isList;
using Platform::isMap;
using Platform::listItems;
using Platform::mapItems;

// QVariant::toString would also turn numbers into text. Here a value of another type gives an
// empty string, so a stored integer 3 for "stepNext" is ignored by the setter and not read as "3".
QString stringOf(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

// Grayscale, mono and alpha-only formats count as unsupported whatever profile they carry; the
// other formats count as supported when their colour space is valid.
bool unsupportedColorSpace(QImage::Format format, const QColorSpace& space) {
    switch (format) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Alpha8:
        return true;
    default:
        return !space.isValid();
    }
}

bool failLoad(Platform::Error* error, const QString& message) {
    return Platform::fail(error, QString::fromLatin1(Platform::KeyedUnarchiver::kErrorDomain),
                          Platform::KeyedUnarchiver::WrongKind, message);
}

} // namespace

// Built once on the first call from a copy of the base class's table, then shared by all
// documents. The three entries are read-only.
const Platform::PropertyTable& ImageDocumentData::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Platform::Object::propertyTable())
            .addReadOnly(QStringLiteral("canvasSize"), &ImageDocumentData::canvasSize)
            .addReadOnly(QStringLiteral("scale"), &ImageDocumentData::scale)
            .addReadOnly(QStringLiteral("backgroundColor"), &ImageDocumentData::backgroundColor);
    return table;
}

ImageDocumentData::ImageDocumentData() {
    resetToEmptyDoc();
}

// The counter is shared by all documents, so no two changes get the same number: if one document
// takes 7, the next change in any document takes 8. An equal revision therefore means the same
// lists of the same document, unless they were changed without a call to this.
void ImageDocumentData::noteObjectListsChange() {
    static std::atomic<quint64> lastRevision{0};
    m_objectListsRevision = ++lastRevision;
}

void ImageDocumentData::resetToEmptyDoc() {
    noteVisibleChange();
    m_graphics.clear();
    m_flattenedGraphics.clear();
    noteObjectListsChange();
    // The cached renderer belongs to the list just cleared. Without this, effectRenderer() would
    // go on returning it.
    forgetEffectRenderer();
    m_shouldAutoZoomToFit = sharedScaleToFit();
    {
        const std::lock_guard lock(m_bitmapLock);
        m_bitmap.reset();
        m_bitmapPng.clear();
        m_bitmapPngReadsBack = false;
        m_released.reset();
    }
    m_backgroundPosition = {};
    m_backgroundSize = {};
    const auto& defaults = Platform::UserDefaults::standardUserDefaults();
    m_canvasSize = QSizeF(double(defaults.integerForKey(key("lastUsedNewWidth"))),
                          double(defaults.integerForKey(key("lastUsedNewHeight"))));
    m_shadow.reset();
    m_detailLevel = kDefaultDetailLevel;
    m_scale = 1.0;
    m_backgroundColor = Platform::Color::clear();
    // The counters start from localized strings, and the general one starts out equal to the
    // numeric one.
    m_stepNext = Platform::tr(key("Localizable"), key("1"));
    m_stepNextNumber = m_stepNext;
    m_stepNextLower = Platform::tr(key("Localizable"), key("a"));
    m_stepNextUpper = Platform::tr(key("Localizable"), key("A"));
    m_toolData = {};
}

// The background test also counts a picture whose pixels were released, so a document holding just
// its PNG is not taken for empty. Asking does not decode it.
bool ImageDocumentData::isDocumentEmpty() const {
    return m_graphics.isEmpty() && m_flattenedGraphics.isEmpty() && !hasBackgroundImage() &&
           !m_shadow && m_backgroundColor.alpha() == 0.0;
}

// Replaces the picture and drops everything derived from the old one: its PNG, the read-back mark
// and the released record. Takes m_bitmapLock itself, so callers here do not hold it. Passing
// nothing removes the picture but leaves the background size and scale as they were. With a
// bitmap, scale is pixels per point: an image 800 pixels wide with a size of 400 points gives 2.0.
void ImageDocumentData::setBackgroundImageRep(const std::optional<Platform::Bitmap>& bitmap) {
    {
        const std::lock_guard lock(m_bitmapLock);
        m_bitmap = bitmap;
        m_bitmapPng.clear();
        m_bitmapPngReadsBack = false;
        m_released.reset();
    }
    noteVisibleChange();
    if (!bitmap)
        return;
    m_backgroundSize = bitmap->size();
    // A bitmap without a point width keeps the previous scale: the division means nothing.
    if (bitmap->size().width() > 0)
        m_scale = bitmap->image().width() / bitmap->size().width();
}

// Decodes a released background on demand, under the lock, so two callers cannot both do it. If
// decoding fails, the result is empty and the record stays, so the next call tries again. The
// reference is to the member itself: a later release or replacement changes what it shows, so copy
// the value to keep it.
const std::optional<Platform::Bitmap>& ImageDocumentData::backgroundImageRep() const {
    const std::lock_guard lock(m_bitmapLock);
    if (m_released) {
        const QImage image = m_released->decode(m_bitmapPng);
        if (image.isNull()) {
            // The PNG read back once, so this is a failing allocation; it stays the document's
            // picture and every save still writes it.
            Platform::log(QStringLiteral("A background could not be decoded again (%1 × %2)")
                              .arg(m_released->size.width())
                              .arg(m_released->size.height()));
        } else {
            m_bitmap = Platform::Bitmap(image, m_released->size);
            // These very bytes have just produced the pixels, so they may be released again
            // without a new check.
            m_bitmapPngReadsBack = true;
            m_released.reset();
        }
    }
    return m_bitmap;
}

// At most one of the two is set: releasing moves the picture from m_bitmap to m_released, and
// decoding moves it back.
bool ImageDocumentData::hasBackgroundImage() const {
    const std::lock_guard lock(m_bitmapLock);
    return m_bitmap.has_value() || m_released.has_value();
}

// Gathers what decode() needs to put back beside the pixels, since a decoder may choose another
// format, size in points or resolution.
ImageDocumentData::ReleasedBackground
ImageDocumentData::ReleasedBackground::of(const Platform::Bitmap& bitmap) {
    const QImage& image = bitmap.image();
    ReleasedBackground kept;
    kept.format = image.format();
    kept.colorSpace = image.colorSpace();
    kept.size = bitmap.size();
    kept.devicePixelRatio = image.devicePixelRatio();
    kept.dotsPerMeterX = image.dotsPerMeterX();
    kept.dotsPerMeterY = image.dotsPerMeterY();
    return kept;
}

// Returns a null image when neither reader can handle the bytes. Otherwise the pixels come from
// the PNG, and format, colour space and resolution come from this record.
QImage ImageDocumentData::ReleasedBackground::decode(const QByteArray& png) const {
    // The picture is shown as soon as this returns: the plain PNGs of captures and projects
    // go the fast way, any other through the general reader.
    QImage image;
    if (auto quick = Platform::QuickPng::read(png, format)) {
        image = std::move(*quick);
    } else {
        const auto decoded = Platform::ImageCodecs::read(png);
        if (!decoded || decoded->bitmap.isNull())
            return {};
        image = decoded->bitmap.image();
    }
    if (image.format() != format)
        image = image.convertToFormat(format);
    // What the picture was tagged with, as it was: the PNG holds the same profile.
    image.setColorSpace(colorSpace);
    // A new image starts with a ratio of its own, so ratio and dots per metre are copied back to
    // let the restored picture measure and print like the released one.
    image.setDevicePixelRatio(devicePixelRatio);
    image.setDotsPerMeterX(dotsPerMeterX);
    image.setDotsPerMeterY(dotsPerMeterY);
    return image;
}

// First step of the check: takes the image and its PNG together under the lock, so they belong to
// each other. Qt's implicit sharing makes this cheap. Nothing is returned when there is no
// picture, no PNG yet, or the check has already succeeded.
std::optional<ImageDocumentData::BackgroundReadBack>
ImageDocumentData::backgroundReadBackToCheck() const {
    const std::lock_guard lock(m_bitmapLock);
    if (!m_bitmap || m_bitmap->isNull() || m_bitmapPng.isEmpty() || m_bitmapPngReadsBack)
        return std::nullopt;
    return BackgroundReadBack{m_bitmap->image(), m_bitmapPng};
}

// Works on the snapshot alone, with no lock and no member, so the slow decoding holds up nobody
// who needs the background. decode() restores format and colour space itself, so it is mainly size
// and pixels that decide.
bool ImageDocumentData::readsBackAs(const BackgroundReadBack& check) {
    const QImage back = ReleasedBackground::of(Platform::Bitmap(check.image)).decode(check.png);
    return !back.isNull() && back.size() == check.image.size() &&
           back.format() == check.image.format() && back.colorSpace() == check.image.colorSpace() &&
           back == check.image;
}

// Last step of the check, to be called after readsBackAs returned true. The picture or its PNG may
// have been replaced while the comparison ran; the mark is set only if both are still the ones
// compared, else the result is dropped.
void ImageDocumentData::noteBackgroundReadsBack(const BackgroundReadBack& checked) {
    const std::lock_guard lock(m_bitmapLock);
    // The check holds the bytes it compared, so an equal address is the same PNG.
    if (m_bitmap && m_bitmap->image().cacheKey() == checked.image.cacheKey() &&
        m_bitmapPng.constData() == checked.png.constData() &&
        m_bitmapPng.size() == checked.png.size())
        m_bitmapPngReadsBack = true;
}

// Drops the pixels and keeps the PNG, which from then on is the sole copy of the picture. That is
// why it refuses, changing nothing, until the PNG exists and has been shown to read back. The next
// backgroundImageRep() brings the pixels back.
bool ImageDocumentData::releaseBackgroundPixels() {
    const std::lock_guard lock(m_bitmapLock);
    if (!m_bitmap || m_bitmap->isNull() || m_bitmapPng.isEmpty() || !m_bitmapPngReadsBack)
        return false;
    // The record is read from the bitmap, so it has to be made before the reset.
    m_released = ReleasedBackground::of(*m_bitmap);
    m_bitmap.reset();
    return true;
}

bool ImageDocumentData::backgroundPixelsReleased() const {
    const std::lock_guard lock(m_bitmapLock);
    return m_released.has_value();
}

// Copies the background in whichever form the other document holds it, so a released one is shared
// without being decoded.
void ImageDocumentData::setBackgroundLike(const ImageDocumentData& other) {
    std::optional<Platform::Bitmap> bitmap;
    QByteArray png;
    bool readsBack = false;
    std::optional<ReleasedBackground> released;
    {
        // The other document's lock is given up before this one's is taken. The two are never held
        // together, so two documents copying from each other cannot block one another.
        const std::lock_guard lock(other.m_bitmapLock);
        bitmap = other.m_bitmap;
        png = other.m_bitmapPng;
        readsBack = other.m_bitmapPngReadsBack;
        released = other.m_released;
    }
    setBackgroundImageRep(bitmap);
    // setBackgroundImageRep has just cleared these members, so they are filled in after it.
    const std::lock_guard lock(m_bitmapLock);
    m_bitmapPng = png;
    m_bitmapPngReadsBack = readsBack;
    m_released = released;
    // For a released background the call above received no bitmap and returned before setting size
    // and scale, so both are taken over here.
    if (released) {
        m_backgroundSize = released->size;
        m_scale = other.m_scale;
    }
}

// An empty value is ignored in all four step setters. Loading relies on this: a key that is absent
// or no string leaves the counter at its present value, such as the one set by resetToEmptyDoc.
void ImageDocumentData::setStepToolNextInc(const QString& value) {
    if (!value.isEmpty())
        m_stepNext = value;
}
void ImageDocumentData::setStepToolNextIncNumber(const QString& value) {
    if (!value.isEmpty())
        m_stepNextNumber = value;
}
void ImageDocumentData::setStepToolNextIncLower(const QString& value) {
    if (!value.isEmpty())
        m_stepNextLower = value;
}
void ImageDocumentData::setStepToolNextIncUpper(const QString& value) {
    if (!value.isEmpty())
        m_stepNextUpper = value;
}

// Replaces the whole list. If the cached renderer is not in it, the cache is emptied and the next
// effectRenderer() searches the new list.
void ImageDocumentData::setFlattenedGraphics(const ObjectList& list) {
    m_flattenedGraphics = list;
    noteObjectListsChange();
    noteVisibleChange();
    // A renderer that left the list is no longer the document's.
    const std::lock_guard lock(m_effectRendererLock);
    if (m_effectRenderer &&
        !list.contains(std::dynamic_pointer_cast<Platform::Object>(m_effectRenderer)))
        m_effectRenderer.reset();
}

void ImageDocumentData::forgetEffectRenderer() {
    const std::lock_guard lock(m_effectRendererLock);
    m_effectRenderer.reset();
}

// Finds the renderer on first use and caches it; with several in the list the first wins. An entry
// needs both the archived class name and the matching C++ type, so a placeholder that merely bears
// the name is passed over. A failed search is not remembered and runs again at the next call.
std::shared_ptr<EffectRendererProtocol> ImageDocumentData::effectRenderer() const {
    const std::lock_guard lock(m_effectRendererLock);
    if (m_effectRenderer)
        return m_effectRenderer;
    for (const auto& object : m_flattenedGraphics) {
        if (!object ||
            object->className() != QLatin1String(EffectRendererProtocol::kArchivedClassName))
            continue;
        if (auto renderer = std::dynamic_pointer_cast<EffectRendererProtocol>(object)) {
            m_effectRenderer = renderer;
            return renderer;
        }
    }
    return nullptr;
}

// Keeps list and cache in step: the old renderer leaves the list, the new one goes to its end.
// Null just removes the current one, and setting the same one again counts as no change. Proxies
// are not touched here; rehookProxyWithEffectRenderer does that.
void ImageDocumentData::setEffectRenderer(const std::shared_ptr<EffectRendererProtocol>& renderer) {
    // The current one may sit in a loaded list without having been looked up yet.
    const auto current = effectRenderer();
    if (current == renderer)
        return;
    noteVisibleChange();
    noteObjectListsChange();
    if (current)
        m_flattenedGraphics.removeAll(std::dynamic_pointer_cast<Platform::Object>(current));
    {
        const std::lock_guard lock(m_effectRendererLock);
        m_effectRenderer = renderer;
    }
    if (const auto object = std::dynamic_pointer_cast<Platform::Object>(renderer))
        m_flattenedGraphics.append(object);
}

// Points each proxy in the flattened list at the current renderer, or at null if there is none.
// Loading calls it once the new list is in place.
void ImageDocumentData::rehookProxyWithEffectRenderer() {
    const auto renderer = effectRenderer();
    for (const auto& object : m_flattenedGraphics)
        if (auto* proxy = dynamic_cast<EffectProxy*>(object.get()))
            proxy->setRenderer(renderer);
}

QRectF ImageDocumentData::perspectiveEffectedRect() const {
    const auto renderer = effectRenderer();
    return renderer ? renderer->perspectiveEffectedRect() : QRectF();
}

bool ImageDocumentData::hasUnsupportedColorSpace(const Platform::Bitmap& bitmap) {
    return unsupportedColorSpace(bitmap.image().format(), bitmap.image().colorSpace());
}

// The background's own colour space if it is usable, else sRGB, which also covers a document
// without a background.
QColorSpace ImageDocumentData::captureColorSpace() const {
    {
        // Known without decoding a background that was let go.
        const std::lock_guard lock(m_bitmapLock);
        if (m_released && !unsupportedColorSpace(m_released->format, m_released->colorSpace))
            return m_released->colorSpace;
        if (m_bitmap && !hasUnsupportedColorSpace(*m_bitmap))
            return m_bitmap->image().colorSpace();
    }
    return QColorSpace(QColorSpace::SRgb);
}

// Assigns a new profile without converting pixel values. Calling backgroundImageRep() first brings
// released pixels back; it takes the lock itself and so runs before the lock below.
void ImageDocumentData::setCaptureColorSpace(const QColorSpace& space) {
    if (!space.isValid() || !backgroundImageRep())
        return;
    {
        const std::lock_guard lock(m_bitmapLock);
        // The lock was free since the test above, so the pixels may have been released or replaced
        // meanwhile.
        if (!m_bitmap)
            return;
        QImage image = m_bitmap->image();
        image.setColorSpace(space);
        const QSizeF size = m_bitmap->size();
        m_bitmap = Platform::Bitmap(image, size);
        // The cached PNG carries the old profile. Kept, it would be written by the next save in
        // place of the new one.
        m_bitmapPng.clear();
        m_bitmapPngReadsBack = false;
    }
    noteVisibleChange();
}

// Returns null for anything but a SelectionGraphic; the loader then keeps the object it had.
Platform::ObjectRef
ImageDocumentData::imageGraphicFromSelection(const Platform::ObjectRef& selection) {
    const auto graphic = std::dynamic_pointer_cast<SelectionGraphic>(selection);
    if (!graphic)
        return nullptr;
    return ImageGraphic::graphicWithEncodedSelectionGraphic(*graphic);
}

void ImageDocumentData::setSelectionGraphicConverter(SelectionGraphicConverter converter) {
    selectionConverter() = std::move(converter);
}

// Keeps the order and leaves out items that yield no object, so the resulting list holds no null
// pointers.
ImageDocumentData::ObjectList ImageDocumentData::objectsOf(const QVariant& value) {
    ObjectList list;
    for (const QVariant& item : listItems(value))
        if (auto object = Platform::objectFromVariant(item))
            list.append(object);
    return list;
}

// Walks a copy because removing from the list being iterated would upset the loop. Objects that do
// not implement DocumentObjectProtocol, such as placeholders, stay. An invalid object listed twice
// goes entirely: for [A, B, A] with A invalid, removeOne runs twice and leaves [B]. Edits the list
// passed in and returns it.
ImageDocumentData::ObjectList& ImageDocumentData::trimInvalidGraphics(ObjectList& list) {
    const ObjectList snapshot = list;
    for (const auto& object : snapshot) {
        const auto* entry = dynamic_cast<const DocumentObjectProtocol*>(object.get());
        if (entry && !entry->isValid())
            list.removeOne(object);
    }
    return list;
}

// Encodes the PNG if none is cached, then builds the dictionary. The result is kept, so a second
// save of an unchanged picture does not encode again; a released background has its PNG already.
QVariantMap ImageDocumentData::dictionaryRep() const {
    {
        const std::lock_guard lock(m_bitmapLock);
        if (m_bitmap && m_bitmapPng.isEmpty()) {
            m_bitmapPng = Platform::ImageCodecs::write(*m_bitmap, Platform::BitmapFileType::PNG);
            m_bitmapPngReadsBack = false;
        }
    }
    return dictionaryRepDeferringBitmap();
}

// Lets a PNG encoded elsewhere be stored for later saves. The key must be that of the image that
// was encoded: if the background has changed since, the bytes are dropped.
void ImageDocumentData::cacheBitmapPNG(const QByteArray& png, qint64 imageCacheKey) const {
    const std::lock_guard lock(m_bitmapLock);
    // Bytes at the address already held are the same PNG, so storing them again would needlessly
    // clear the read-back mark.
    if (m_bitmap && m_bitmap->image().cacheKey() == imageCacheKey && !png.isEmpty() &&
        png.constData() != m_bitmapPng.constData()) {
        m_bitmapPng = png;
        m_bitmapPngReadsBack = false;
    }
}

// Builds the dictionary without encoding. If no PNG is cached yet, "imageRepData" is left out
// while position and size are still written, and the caller has to supply the picture under that
// key.
QVariantMap ImageDocumentData::dictionaryRepDeferringBitmap() const {
    QVariantMap root;
    QByteArray png;
    {
        const std::lock_guard lock(m_bitmapLock);
        // The lock ends with this block because hasBackgroundImage() below takes it again.
        png = m_bitmapPng;
    }
    if (hasBackgroundImage()) {
        if (!png.isEmpty())
            root.insert(key("imageRepData"), png);
        root.insert(key("position"), Platform::BraceStrings::fromPoint(m_backgroundPosition));
        root.insert(key("backgroundSize"), Platform::BraceStrings::fromSize(m_backgroundSize));
    }
    root.insert(key("version"), kDocumentVersion);
    root.insert(key("lastModifiedByVistrelVersion"), key(kVistrelVersion));
    root.insert(key("graphics"),
                QVariant::fromValue(Platform::MutableArray{snapshotOf(m_graphics)}));
    root.insert(key("flatGraphics"),
                QVariant::fromValue(Platform::MutableArray{snapshotOf(m_flattenedGraphics)}));
    root.insert(key("originalGraphics"),
                QVariant::fromValue(Platform::MutableArray{snapshotOf(m_originalGraphics)}));
    root.insert(key("size"), Platform::BraceStrings::fromSize(m_canvasSize));
    if (m_detailLevel)
        root.insert(key("autoSimplifyDetail"), qint64(*m_detailLevel));
    if (m_shadow)
        root.insert(key("backgroundShadow"), QVariant::fromValue(*m_shadow));
    // The colour is stored as an archive of its own inside the dictionary, and loading unarchives
    // it separately.
    root.insert(key("backgroundColor"),
                Platform::KeyedArchiver::archivedData(QVariant::fromValue(m_backgroundColor)));
    root.insert(key("scale"), m_scale);
    root.insert(key("stepNext"), m_stepNext);
    root.insert(key("stepNextLower"), m_stepNextLower);
    root.insert(key("stepNextNumber"), m_stepNextNumber);
    root.insert(key("stepNextUpper"), m_stepNextUpper);
    root.insert(key("shouldAutoZoomToFit"), m_shouldAutoZoomToFit);
    if (!m_toolData.isEmpty()) {
        QVariantMap tools;
        for (auto it = m_toolData.cbegin(); it != m_toolData.cend(); ++it)
            tools.insert(it.key(),
                         QVariant::fromValue(Platform::MutableDictionary{mapItems(it.value())}));
        root.insert(key("toolDataDictionary"),
                    QVariant::fromValue(Platform::MutableDictionary{tools}));
    }
    return root;
}

QByteArray ImageDocumentData::archivedDictionary(const QVariantMap& dictionary,
                                                 Platform::Error* error) {
    return Platform::KeyedArchiver::archivedData(
        QVariant::fromValue(Platform::MutableDictionary{dictionary}), error);
}

QByteArray ImageDocumentData::dataRep(Platform::Error* error) const {
    return archivedDictionary(dictionaryRep(), error);
}

// The classes the unarchiver may build from a project: platform values, the annotation and effect
// tables, and a few helpers named below. A new kind added to one of the two tables is accepted
// without a change here.
QSet<QString> ImageDocumentData::projectFileClasses() {
    QSet<QString> classes = Platform::KeyedUnarchiver::platformValueClasses();
    for (const AnnotationKindRecord& kind : kAnnotationKinds)
        classes.insert(QString::fromLatin1(kind.archivedClassName));
    for (const EffectKindRecord& kind : kEffectKinds)
        classes.insert(QString::fromLatin1(kind.archivedClassName));
    for (const char* name : {"ResizableKnobControl", "EffectRenderer",
                             // what the capture information shows, archived with it
                             "CaptureMetadata", "PerspectiveReflectionProxy"})
        classes.insert(QString::fromLatin1(name));
    // Older callouts archived their body and tail as style objects.
    for (const QString& name : CalloutGraphic::archiveClassNames())
        classes.insert(name);
    return classes;
}

bool ImageDocumentData::loadFromDictionaryData(const QByteArray& data, Platform::Error* error) {
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = projectFileClasses();
    options.placeholdersForUnknownClasses = true;
    options.preservesMutability = true;
    // Objects of classes not in the set come back as placeholders with their contents, so that
    // snapshotOf can hand them on at the next save.
    options.keepsPlaceholderContents = true;
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options, error);
    if (!root)
        return false;
    // The root may be a mutable or a plain dictionary; mapItems reads both.
    if (root->metaType() != QMetaType::fromType<Platform::MutableDictionary>() &&
        root->metaType() != QMetaType::fromType<QVariantMap>())
        return failLoad(error, key("The archive's root object is not a dictionary."));
    return loadFromDictionary(mapItems(*root), error);
}

// Fills the document from an unpacked dictionary. The background comes first, as
// setBackgroundImageRep derives size and scale that the stored values below then replace.
bool ImageDocumentData::loadFromDictionary(const QVariantMap& dictionary, Platform::Error* error) {
    // The first background key present wins; only PNG data runs the gamma check.
    if (dictionary.contains(key("background"))) {
        const QVariant value = dictionary.value(key("background"));
        if (value.metaType() != QMetaType::fromType<Platform::Image>())
            return failLoad(error, key("The value for the key \"background\" is not an image."));
        setBackgroundImageRep(value.value<Platform::Image>().bestRepresentation());
    } else if (dictionary.contains(key("imageRep"))) {
        const QVariant value = dictionary.value(key("imageRep"));
        if (value.metaType() != QMetaType::fromType<Platform::Bitmap>())
            return failLoad(error, key("The value for the key \"imageRep\" is not a bitmap."));
        setBackgroundImageRep(value.value<Platform::Bitmap>());
    } else if (dictionary.contains(key("imageRepData"))) {
        QByteArray png = dictionary.value(key("imageRepData")).toByteArray();
        const int repair = validatePNGGammaChunk(png);
        if (repair == 2)
            m_gammaWasCorrected = true;
        Platform::Error decodeError;
        const auto decoded = Platform::ImageCodecs::read(png, &decodeError);
        if (!decoded)
            return failLoad(error, Platform::format("The value for the key \"imageRepData\" is "
                                                    "no image: %@",
                                                    decodeError.message));
        setBackgroundImageRep(decoded->bitmap);
        // The file's bytes are the background's PNG: saves need not encode it again, and a
        // document not shown can let go of the pixels they decode to. Bytes with a damaged
        // chunk are encoded afresh at the next save, as before.
        if (repair != 1) {
            // Must follow setBackgroundImageRep, which clears the PNG. The read-back mark stays
            // false, so these bytes still have to pass the check before the pixels can be
            // released.
            const std::lock_guard lock(m_bitmapLock);
            m_bitmapPng = png;
        }
    }

    // All three types are checked before any list is converted or assigned. An absent key passes.
    for (const char* listKey : {"graphics", "flatGraphics", "originalGraphics"}) {
        const QVariant value = dictionary.value(key(listKey));
        if (value.isValid() && !isList(value))
            return failLoad(error,
                            Platform::format("The value of \"%@\" is not a list.", key(listKey)));
    }
    ObjectList graphics = objectsOf(dictionary.value(key("graphics")));
    ObjectList flat = objectsOf(dictionary.value(key("flatGraphics")));
    ObjectList original = objectsOf(dictionary.value(key("originalGraphics")));
    // Trimmed before the conversion, so the converter is not given invalid selections.
    trimInvalidGraphics(flat);
    // Selections that were flattened come back as image objects at the same place.
    if (const auto& convert = selectionConverter()) {
        for (auto& object : flat) {
            if (!object->isKindOfClass(QStringLiteral("SelectionGraphic")))
                continue;
            if (auto image = convert(object))
                object = image;
        }
    }
    noteVisibleChange();
    m_graphics = trimInvalidGraphics(graphics);
    // The cached renderer belongs to the old list; once it is forgotten, the next lookup searches
    // the new one.
    forgetEffectRenderer();
    m_flattenedGraphics = flat;
    noteObjectListsChange();
    m_originalGraphics = trimInvalidGraphics(original);

    const auto sizeOf = [&](const char* name) {
        return Platform::BraceStrings::toSize(stringOf(dictionary.value(key(name))))
            .value_or(QSizeF(0, 0)); // a missing string gives zero, not the invalid QSizeF()
    };
    m_canvasSize = sizeOf("size");
    m_backgroundPosition =
        Platform::BraceStrings::toPoint(stringOf(dictionary.value(key("position"))))
            .value_or(QPointF());
    m_backgroundSize = sizeOf("backgroundSize");

    const QVariant shadow = dictionary.value(key("backgroundShadow"));
    m_shadow.reset();
    if (shadow.metaType() == QMetaType::fromType<Platform::Shadow>())
        m_shadow = shadow.value<Platform::Shadow>();

    m_backgroundColor = Platform::Color::clear();
    if (dictionary.contains(key("backgroundColor"))) {
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
        const auto color = Platform::KeyedUnarchiver::unarchivedObject(
            dictionary.value(key("backgroundColor")).toByteArray(), options, error);
        // The unarchiver was given the error itself, so its failure returns plain false; a message
        // is added just for a value of the wrong type.
        if (!color || color->metaType() != QMetaType::fromType<Platform::Color>())
            return color
                       ? failLoad(error,
                                  key("The value for the key \"backgroundColor\" is not a colour."))
                       : false;
        m_backgroundColor = color->value<Platform::Color>();
    }

    const QVariant scale = dictionary.value(key("scale"));
    m_scale = scale.isValid() ? double(SinglePrecision::toFloat(scale.toDouble())) : 1.0;

    setStepToolNextInc(stringOf(dictionary.value(key("stepNext"))));
    setStepToolNextIncNumber(stringOf(dictionary.value(key("stepNextNumber"))));
    setStepToolNextIncLower(stringOf(dictionary.value(key("stepNextLower"))));
    setStepToolNextIncUpper(stringOf(dictionary.value(key("stepNextUpper"))));
    m_previousVersion = stringOf(dictionary.value(key("lastModifiedByVistrelVersion")));
    const QVariant zoom = dictionary.value(key("shouldAutoZoomToFit"));
    m_shouldAutoZoomToFit = zoom.isValid() ? zoom.toBool() : sharedScaleToFit();

    // Needs the new flattened list and an emptied renderer cache, both set above; earlier, the
    // proxies would be tied to the old renderer.
    rehookProxyWithEffectRenderer();

    m_toolData = {};
    for (const auto& [tool, values] :
         mapItems(dictionary.value(key("toolDataDictionary"))).asKeyValueRange())
        m_toolData.insert(tool, mapItems(values));

    const QVariant level = dictionary.value(key("autoSimplifyDetail"));
    // Written as a 64-bit integer and narrowed to int here. Without a stored level the default
    // applies.
    m_detailLevel = level.isValid() ? int(level.toLongLong()) : kDefaultDetailLevel;
    return true;
}
