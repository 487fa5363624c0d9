/*
 * Keeps a theme as a name, a list of colors and a list of gallery items, and carries it between
 * memory, a JSON dictionary and a keyed archive. Styles are generated from a second, template
 * theme: its first color acts as a marker, and items that use the marker are repeated once per
 * color of this theme. Items are held by reference, so a theme, its copy and the template can
 * share the same item, and a flag set through one is seen through the others. Both archive
 * directions register the archive classes before they touch a coder. The favorites list comes from
 * a replaceable callback, which has to be set before a refresh has any effect.
 */
#include "QuorbitEditor/Themes/ToolTheme.h"

#include "Common/VistrelCommon/Diagnostics/MilestoneStopwatch.h"

#include "Libraries/KorvaneKit/KRKColorText.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Themes/GalleryItemGenerator.h"
#include "QuorbitEditor/Themes/ThemeResources.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

// The first three keys serve both the dictionary and the archive, the last two the archive alone.
// Changing a text here makes data already written under the old key read as missing.
const QString kNameKey = QStringLiteral("Name");
const QString kQuickStylesKey = QStringLiteral("QuickStyles");
const QString kThemeColorsKey = QStringLiteral("ThemeColors");
const QString kEditableKey = QStringLiteral("Editable");
const QString kBackupFileKey = QStringLiteral("BackupFile");

// A decoded list may arrive in either of two container types. Any other value, a missing one
// included, gives an empty list, so callers can loop over the result without a check.
QVariantList listFrom(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Platform::MutableArray>())
        return value.value<Platform::MutableArray>().items;
    if (value.metaType() == QMetaType::fromType<QVariantList>())
        return value.toList();
    return {};
}

// An unset color matches nothing, so a part without a color is not recolored.
bool usesColor(const std::optional<Platform::Color>& color, const Platform::Color& templateColor) {
    return color && ShapeGraphic::isEqualToColor(*color, templateColor);
}

} // namespace

// Translated once, at the first call, and kept: a translator installed later does not change the
// name.
QString ToolTheme::basicThemeName() {
    static const QString name = QCoreApplication::translate("ToolTheme", "Basic");
    return name;
}

ToolThemeRef ToolTheme::createDefaultTheme() {
    return std::make_shared<ToolTheme>(basicThemeName(), false);
}

// Never returns null. A value of the wrong kind leaves its field as constructed, and an entry that
// cannot be converted is dropped, so the lists can be shorter than those in the dictionary.
ToolThemeRef ToolTheme::fromDictionary(const QJsonObject& dictionary) {
    auto theme = std::make_shared<ToolTheme>(QString(), true);
    if (dictionary.isEmpty())
        return theme;
    if (const QJsonValue name = dictionary.value(kNameKey); name.isString())
        theme->m_name = name.toString();
    if (const QJsonValue styles = dictionary.value(kQuickStylesKey); styles.isArray()) {
        const QJsonArray list = styles.toArray();
        // The limit counts positions in the source, not accepted entries: if 10 of the first
        // kMaxThemeEntries entries are unusable, the theme gets 10 fewer and the entries beyond
        // the limit are still not tried.
        for (qsizetype i = 0; i < list.size() && i < Platform::Limits::kMaxThemeEntries; ++i)
            if (list[i].isObject())
                if (auto item = GalleryItemGenerator::galleryItemWithInfo(list[i].toObject()))
                    theme->m_toolStyles.append(std::move(item));
    }
    if (const QJsonValue colors = dictionary.value(kThemeColorsKey); colors.isArray()) {
        const QJsonArray list = colors.toArray();
        for (qsizetype i = 0; i < list.size() && i < Platform::Limits::kMaxThemeEntries; ++i)
            if (list[i].isString())
                if (const auto color = KRKColorText::colorFromARGBHexString(list[i].toString()))
                    theme->m_colors.append(*color);
    }
    return theme;
}

// Counts the raw entries, before the limit and the filtering of fromDictionary, so the result can
// exceed what that method keeps. A missing list counts as 0: 12 colors and no styles give 12.
qsizetype ToolTheme::largestListOfDictionary(const QJsonObject& dictionary) {
    return std::max(dictionary.value(kQuickStylesKey).toArray().size(),
                    dictionary.value(kThemeColorsKey).toArray().size());
}

// The editable flag and the backup path are not written. Placeholder items and items without an
// info dictionary are left out, so reading the result back can give fewer styles.
QJsonObject ToolTheme::dictionaryRep() const {
    QJsonObject dictionary;
    dictionary.insert(kNameKey, m_name);
    ToolConverter::merge(dictionary, ToolConverter::versionInfo());
    QJsonArray colors;
    for (const Platform::Color& color : m_colors)
        colors.append(KRKColorText::argbHexString(color));
    dictionary.insert(kThemeColorsKey, colors);
    QJsonArray styles;
    for (const GalleryItemRef& item : m_toolStyles) {
        if (!item || item->isNewGalleryItem())
            continue;
        if (const auto info = GalleryItemExporter::infoDictionaryForItem(*item))
            styles.append(*info);
    }
    dictionary.insert(kQuickStylesKey, styles);
    return dictionary;
}

// The first TextGraphic decides alone: if its font name is empty the result is nullopt, even when
// a later text item names a font. The class name check is also what makes the static_cast valid.
std::optional<QString> ToolTheme::font() const {
    for (const GalleryItemRef& item : m_toolStyles) {
        if (!item || !item->docObject() ||
            item->docObject()->className() != QLatin1String("TextGraphic"))
            continue;
        const QString name = static_cast<const TextGraphic&>(*item->docObject()).fontName();
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    return std::nullopt;
}

// The lists are copied but the items in them are shared: adding a style to the copy leaves the
// source as it was, while changing an item shows in both. The flag passed is true whatever the
// source's own is.
ToolThemeRef ToolTheme::copy() const {
    auto theme = std::make_shared<ToolTheme>(m_name, true);
    theme->m_toolStyles = m_toolStyles;
    theme->m_colors = m_colors;
    theme->m_backupFilePath = m_backupFilePath;
    return theme;
}

// Generation.

bool ToolTheme::isThemeableToolType(qint64 toolType) {
    // A tool type without a record counts as not themeable.
    const AnnotationKindRecord* kind = AnnotationKinds::forToolType(toolType);
    return kind && kind->themeable;
}

namespace {

// The tool types that have a tool of their own, themeable or not.
bool hasTool(qint64 toolType) {
    // Template items whose type is not listed here are skipped both by createStylesForTemplate and
    // by addNonThemableStyles, so a new tool type needs a case before its styles can appear.
    switch (toolType) {
    case ShapeGraphic::ToolSelection:
    case ShapeGraphic::ToolCallout:
    case ShapeGraphic::ToolArrow:
    case ShapeGraphic::ToolStamp:
    case ShapeGraphic::ToolPen:
    case ShapeGraphic::ToolHighlight:
    case ShapeGraphic::ToolMove:
    case ShapeGraphic::ToolBlur:
    case ShapeGraphic::ToolStep:
    case ShapeGraphic::ToolShape:
    case ShapeGraphic::ToolFill:
    case ShapeGraphic::ToolEraser:
    case ShapeGraphic::ToolCrop:
    case ShapeGraphic::ToolCutOut:
    case ShapeGraphic::ToolText:
    case ShapeGraphic::ToolMagnify:
    case ShapeGraphic::ToolMagicWand:
    case ShapeGraphic::ToolSimplify:
    case ShapeGraphic::ToolFavorites:
        return true;
    default:
        return false;
    }
}

} // namespace

// Black or white, whichever stands out, from a weighted brightness of the resolved RGB parts. The
// weights add up to 1, so y runs from 0 to 1: pure green gives about 0.715 and so black, pure red
// about 0.213 and so white. Alpha plays no part.
Platform::Color ToolTheme::contrastingColor(const Platform::Color& color) {
    const QColor rgb = color.resolved().toQColor().toRgb();
    const double y = 0.212671 * rgb.redF() + 0.71516 * rgb.greenF() + 0.072169 * rgb.blueF();
    return y >= 0.5 ? Platform::Color::rgb(0, 0, 0) : Platform::Color::rgb(1, 1, 1);
}

// The first color is the marker that generation looks for in the template's items; a theme without
// colors uses black.
Platform::Color ToolTheme::templateColor() const {
    return m_colors.isEmpty() ? Platform::Color::rgb(0, 0, 0) : m_colors.first();
}

// Passing null uses the template from the resources. If that cannot be loaded, the method returns
// before anything is cleared and the present styles stay. The template must be a different theme,
// because this theme's list is emptied before the template is read.
void ToolTheme::regenerateStyles(const ToolTheme* templateTheme) {
    // Declared outside the branch so that it keeps the loaded theme alive while the raw pointer is
    // in use.
    ToolThemeRef loaded;
    if (!templateTheme) {
        loaded = ThemeResources::templateTheme();
        if (!loaded)
            return;
        templateTheme = loaded.get();
    }
    // Collected before the clear and put back behind the generated styles. Items that are not user
    // created, and placeholders, are lost here.
    QList<GalleryItemRef> custom;
    for (const GalleryItemRef& item : m_toolStyles)
        if (item && item->isUserCreated() && !item->isNewGalleryItem())
            custom.append(item);
    m_toolStyles.clear();
    createStylesForTemplate(*templateTheme);
    m_toolStyles.append(custom);
}

// Appends without looking for duplicates. The result is grouped by template item, then by color: 2
// matching items and 3 colors give 6 styles, the first 3 from the first item. With no colors,
// themeable items yield nothing.
void ToolTheme::createStylesForTemplate(const ToolTheme& templateTheme) {
    const Platform::Color t = templateTheme.templateColor();
    for (const GalleryItemRef& item : templateTheme.toolStyles()) {
        const auto object = item ? item->docObject() : nullptr;
        if (!object || !hasTool(object->toolType()))
            continue;
        // Taken over as the template's own item, not a copy, and once only, whatever the number of
        // colors.
        if (!isThemeableToolType(object->toolType())) {
            m_toolStyles.append(item);
            continue;
        }
        const auto* text = dynamic_cast<const TextGraphicBase*>(object.get());
        const bool isText = object->className() == QLatin1String("TextGraphic");
        // The text color counts as a match only for a TextGraphic; a themeable item that uses the
        // marker nowhere is dropped.
        const bool matches = usesColor(object->fillColor(), t) ||
                             usesColor(object->strokeColor(), t) ||
                             (isText && text && usesColor(text->fontColor(), t));
        if (!matches)
            continue;
        for (const Platform::Color& c : m_colors) {
            auto copy = object->copy();
            // Each part is tested by itself, so only parts in the marker color change: with a red
            // marker, a red fill and white stroke become blue and white for a blue theme color.
            if (usesColor(copy->fillColor(), t))
                copy->setFillColor(c);
            if (usesColor(copy->strokeColor(), t))
                copy->setStrokeColor(c);
            auto* copiedText = dynamic_cast<TextGraphicBase*>(copy.get());
            if (isText && copiedText && usesColor(copiedText->fontColor(), t)) {
                // Text takes the theme color itself and its outline the contrasting one: yellow
                // text gets a black outline.
                copiedText->setFontColor(c);
                copiedText->setFontStrokeColor(contrastingColor(c));
            } else if (auto* callout = dynamic_cast<CalloutGraphic*>(copy.get())) {
                // The fill is read after the recoloring above, so the text contrasts with the new
                // fill; done earlier, it would be matched to the template's. Without a fill the
                // text color stays as it was.
                if (const auto fill = callout->fillColor())
                    callout->setFontColor(contrastingColor(*fill));
            } else if (auto* step = dynamic_cast<StepGraphic*>(copy.get())) {
                if (const auto fill = step->fillColor())
                    step->setCurrentFontColor(contrastingColor(*fill));
            }
            m_toolStyles.append(GalleryItem::galleryItemWithGraphic(copy));
        }
    }
}

// Complements createStylesForTemplate by taking only the items that do not depend on a color. They
// go through addStyle, so items already present are not added again.
void ToolTheme::addNonThemableStyles(const ToolTheme* templateTheme) {
    ToolThemeRef loaded;
    if (!templateTheme) {
        loaded = ThemeResources::templateTheme();
        if (!loaded)
            return;
        templateTheme = loaded.get();
    }
    for (const GalleryItemRef& item : templateTheme->toolStyles()) {
        const auto object = item ? item->docObject() : nullptr;
        if (object && hasTool(object->toolType()) && !isThemeableToolType(object->toolType()))
            addStyle(item);
    }
}

void ToolTheme::addStyles(const QList<GalleryItemRef>& styles) {
    for (const GalleryItemRef& item : styles)
        addStyle(item);
}

// Ignores an item without a graphic, a selection, and an item equal to one already in the list.
// The earlier item keeps its place, and duplicates within one addStyles call collapse in the same
// way.
void ToolTheme::addStyle(const GalleryItemRef& item) {
    if (!item || !item->docObject() ||
        item->docObject()->className() == QLatin1String("SelectionGraphic"))
        return;
    for (const GalleryItemRef& present : m_toolStyles)
        if (present && present->isEqualToGalleryItem(*item))
            return;
    m_toolStyles.append(item);
}

// Archive.

void ToolTheme::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    // Keys and value forms must stay in step with initWithCoder. Unlike dictionaryRep, this keeps
    // placeholder items, the editable flag and the backup path.
    coder.encodeString(m_name, kNameKey);
    QVariantList styles;
    for (const GalleryItemRef& item : m_toolStyles)
        if (item)
            styles.append(Platform::toVariant(item));
    coder.encodeObject(QVariant(styles), kQuickStylesKey);
    QVariantList colors;
    for (const Platform::Color& color : m_colors)
        colors.append(QVariant::fromValue(color));
    coder.encodeObject(QVariant(colors), kThemeColorsKey);
    coder.encodeBool(m_editable, kEditableKey);
    // Stored as the text of a file URL, which initWithCoder turns back into a path; without a path
    // the key is absent.
    if (m_backupFilePath)
        coder.encodeString(QUrl::fromLocalFile(*m_backupFilePath).toString(), kBackupFileKey);
}

// Appends to the lists, so it expects a newly made theme. Entries of another type are dropped
// without failing the decode; only a failure recorded by the coder makes the result false.
bool ToolTheme::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (const QVariant name = coder.decodeObject(kNameKey);
        name.metaType().id() == QMetaType::QString)
        m_name = name.toString();
    for (const QVariant& entry : listFrom(coder.decodeObject(kQuickStylesKey)))
        if (auto item = Platform::objectFromVariantAs<GalleryItem>(entry))
            m_toolStyles.append(std::move(item));
    for (const QVariant& entry : listFrom(coder.decodeObject(kThemeColorsKey)))
        if (entry.metaType() == QMetaType::fromType<Platform::Color>())
            m_colors.append(entry.value<Platform::Color>());
    m_editable = coder.decodeBool(kEditableKey);
    if (const QVariant backup = coder.decodeObject(kBackupFileKey);
        backup.metaType().id() == QMetaType::QString) {
        const QUrl url(backup.toString());
        // A URL that is not a local file leaves the backup path unset.
        if (url.isLocalFile())
            m_backupFilePath = url.toLocalFile();
    }
    return !coder.hasFailed();
}

// Can be called repeatedly and from several threads: the registration runs once, and other callers
// wait until it is done.
void ToolTheme::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] { registerArchiveClassOnce(); });
}

void ToolTheme::registerArchiveClassOnce() {
    // A theme's styles are gallery items, so their class has to be known wherever a theme is
    // archived.
    GalleryItem::registerArchiveClass();
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kArchivedClassName);
    archiveClass.make = [] { return std::make_shared<ToolTheme>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        // The cast relies on `make` above creating the object as a ToolTheme.
        return static_cast<ToolTheme&>(object).initWithCoder(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const ToolTheme&>(object).encodeWithCoder(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

QByteArray ToolTheme::archivedData() const {
    registerArchiveClass();
    // The archiver only reads the theme while it writes; the theme may live anywhere.
    const Platform::ObjectRef root(const_cast<ToolTheme*>(this), [](Platform::Object*) {});
    // The empty deleter keeps `root` from destroying a theme it does not own, so no reference made
    // from it may outlive this call.
    return Platform::KeyedArchiver::archivedData(Platform::toVariant(root));
}

// A class stored inside a theme has to be in this set to be read back: either by name here,
// through inThemeFiles in its kind record, or through the moreClasses argument of unarchiveTheme.
QSet<QString> ToolTheme::allowedArchiveClasses() {
    QSet<QString> classes = Platform::KeyedUnarchiver::platformValueClasses();
    for (const char* name : {"Vistrel.ToolTheme", "GalleryItem", "ResizableKnobControl",
                             "TextGraphicBase", "CalloutBodyStyle", "CalloutTailStyle"})
        classes.insert(QString::fromLatin1(name));
    for (const AnnotationKindRecord& kind : kAnnotationKinds)
        if (kind.inThemeFiles)
            classes.insert(QString::fromLatin1(kind.archivedClassName));
    return classes;
}

// Returns null on failure. `why` may be null and is written only on failure, which separates data
// that could not be decoded from data that decoded to some other object.
ToolThemeRef ToolTheme::unarchiveTheme(const QByteArray& data, QString* why,
                                       const QSet<QString>& moreClasses) {
    registerArchiveClass();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = allowedArchiveClasses() | moreClasses;
    Platform::Error error;
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options, &error);
    auto theme = root ? Platform::objectFromVariantAs<ToolTheme>(*root) : nullptr;
    if (!theme && why)
        *why = root ? QStringLiteral("the root object is not a theme") : error.description();
    return theme;
}

ToolThemeRef ToolTheme::unarchiveThemeAtPath(const QString& path, QString* why,
                                             const QSet<QString>& moreClasses) {
    // Only a regular file is read, and only up to a theme's size: a FIFO would hold the
    // caller for ever.
    Platform::Error error;
    const auto data =
        Platform::FileSystem::readRegularFile(path, Platform::Limits::kMaxThemeFileBytes, &error);
    if (!data) {
        // EFBIG marks a file over the size limit and gets a wording of its own; other failures
        // pass on the file system's message.
        if (why)
            *why = error.code == EFBIG ? QStringLiteral("the file is larger than a theme can be")
                                       : error.message;
        return nullptr;
    }
    return unarchiveTheme(*data, why, moreClasses);
}

namespace {

// Created at first use, so a source can be set during static initialization of another source
// file. It stays empty until then.
ToolTheme::FavoritesSource& favoritesSource() {
    static ToolTheme::FavoritesSource source;
    return source;
}

} // namespace

void ToolTheme::setFavoritesSource(FavoritesSource source) {
    favoritesSource() = std::move(source);
}

// Without `force` only items now marked are checked, so marks can be removed but not added. With
// it, an unmarked item found among the favorites is marked too. Returns whether a mark changed;
// without a source it returns false and leaves the marks alone.
bool ToolTheme::refreshFavorites(bool force) {
    if (!favoritesSource())
        return false;
    const QString milestone = QStringLiteral("Refresh Favorites");
    PerformanceTests::sharedTester().startTimer(milestone);
    const QList<GalleryItemRef> favorites = favoritesSource()();
    bool changed = false;
    for (const GalleryItemRef& item : std::as_const(m_toolStyles)) {
        if (!item || (!force && !item->isFavorite()))
            continue;
        const bool favorite =
            std::any_of(favorites.begin(), favorites.end(), [&](const GalleryItemRef& other) {
                return other && item->isEqualToGalleryItem(*other);
            });
        // Compared before the new value is stored; afterwards the two would no longer differ and
        // the change would go unreported.
        changed = changed || favorite != item->isFavorite();
        item->setIsFavorite(favorite);
    }
    PerformanceTests::sharedTester().stopTimer(milestone);
    return changed;
}
