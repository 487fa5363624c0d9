/*
 * Turns the loaded library items into the list and the group headings that a browser shows. A new
 * search text or sort order runs filterLibrary, which reads each item into a Decorated, drops
 * those that fail the current filter or search and passes the rest to sortAndGroup, which rebuilds
 * m_currentFiles and m_groups together. Filters, tags and search are conditions over Decorated, so
 * a condition may read just the fields its caller has filled. The text that conditions compare is
 * folded on both sides, so case and accents do not matter. The counting methods look at the whole
 * library and leave the shown list alone.
 */
#include "QuorbitEditor/Library/CaptureBrowserController.h"

#include "Platform/Core/Clock.h"

#include <QLocale>

#include <QObject>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

// An item with what the conditions and sorts read, taken from the file once per pass.
struct CaptureBrowserController::Decorated {
    ItemRef item;
    // Kept unfolded, because sorting and grouping by name read it as it stands.
    QString title;
    QString foldedTitle;
    QString foldedSubtitle;
    QString foldedApplication;
    QString foldedWebURL;
    QString foldedOcrText;
    QStringList foldedTags;
    // Creation or modification time, depending on the sort group. Like the size, it is filled in
    // after an item has passed the conditions, so a condition must not read it.
    QDateTime date;
    qint64 size = 0;
};

CaptureBrowserController::CaptureBrowserController(const Platform::Clock& clock) : m_clock(clock) {}

QString CaptureBrowserController::noTagsTag() {
    return QObject::tr("Untagged");
}

QString CaptureBrowserController::safeTagFilter(QString tag) {
    // Only backslashes at the end go: "work\\" becomes "work", while one inside the tag stays.
    while (tag.endsWith(QLatin1Char('\\')))
        tag.chop(1);
    return tag;
}

QString CaptureBrowserController::fold(const QString& text) {
    // Decomposing splits an accented letter into its base letter and a mark, and the loop then
    // drops the mark: "Café" becomes "cafe". Stored text and search text must both pass through
    // here, or they would not meet.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    return result.toCaseFolded();
}

// The whole value has to match, not a part of it, and an empty pattern matches just an empty
// value. Both sides are expected to be folded already, since characters are compared exactly.
bool CaptureBrowserController::like(const QString& value, const QString& pattern) {
    // Iterative wildcard match with one backtrack point: linear for the patterns people type.
    qsizetype v = 0, p = 0, starP = -1, starV = 0;
    while (v < value.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == value[v])) {
            ++v;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            // Remembers the star and first lets it stand for no characters at all.
            starP = p++;
            starV = v;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more character and the rest of the pattern is
            // tried again. With "a*c" and "abcc" the star grows from "" to "b" and then to "bc",
            // after which the final "c" matches.
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    // The value is used up, so stars left over may stand for nothing; anything else left in the
    // pattern means no match.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool CaptureBrowserController::setSearchFilterText(const QString& text) {
    QString clean = text;
    // Cleaned before the comparison, so typing a backslash after "ab" changes nothing and starts
    // no new pass.
    clean.remove(QLatin1Char('\\'));
    if (clean == m_searchFilter)
        return false;
    m_searchFilter = clean;
    filterLibrary();
    return true;
}

CaptureBrowserController::Condition CaptureBrowserController::conditionForTag(const QString& tag) {
    const QString clean = safeTagFilter(tag);
    // Compared before folding, so just the exact translated label selects items without tags. Any
    // other spelling is an ordinary pattern.
    if (clean == noTagsTag())
        return [](const Decorated& d) { return d.foldedTags.isEmpty(); };
    // Folded once here and captured, not once for each item.
    const QString folded = fold(clean);
    return [folded](const Decorated& d) {
        return std::any_of(d.foldedTags.begin(), d.foldedTags.end(),
                           [&](const QString& t) { return like(t, folded); });
    };
}

QList<CaptureBrowserController::ItemRef>
CaptureBrowserController::arrayOfFilesWithTag(const QString& tag) const {
    const Condition condition = conditionForTag(tag);
    QList<ItemRef> found;
    for (const ItemRef& item : loadedFiles) {
        Decorated decorated;
        // Just the item and its tags are filled, which is all that a tag condition reads.
        decorated.item = item;
        for (const QString& each : item->tags())
            decorated.foldedTags.append(fold(each));
        if (condition(decorated))
            found.append(item);
    }
    return found;
}

QHash<QString, qsizetype>
CaptureBrowserController::fileCountsForTags(const QStringList& tags) const {
    // The items under each distinct tag value; a tag row's condition then looks at the values
    // (about as many as there are tags) instead of every item.
    QHash<QString, QList<int>> itemsByTag;
    for (int i = 0; i < loadedFiles.size(); ++i) {
        const CaptureBrowserItem& item = *loadedFiles[i];
        const CaptureBrowserItem::Facts& facts = item.knownFacts();
        QSet<QString> seen;
        for (const QString& value : item.hasFolder() ? facts.foldedTags : facts.tags) {
            // An item that already has its folding function supplies folded tags; for others the
            // plain tags are folded here, so the keys are alike either way.
            const QString key = item.hasFolder() ? value : fold(value);
            // An item tagged both "Café" and "cafe" folds to one key and must count once under it.
            if (!seen.contains(key)) {
                seen.insert(key);
                itemsByTag[key].append(i);
            }
        }
    }
    QHash<QString, qsizetype> counts;
    for (const QString& tag : tags) {
        const QString pattern = fold(safeTagFilter(tag));
        // Without wildcards a tag can equal just one key, so a look-up replaces the scan. An
        // unknown tag gets the count 0 and not a missing entry.
        if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?'))) {
            counts.insert(tag, itemsByTag.value(pattern).size());
            continue;
        }
        // A set of item indexes, because one item may match through several values: tagged
        // "work-a" and "work-b", it counts once for "work*".
        QSet<int> matching;
        for (auto it = itemsByTag.cbegin(); it != itemsByTag.cend(); ++it)
            if (like(it.key(), pattern))
                for (int index : it.value())
                    matching.insert(index);
        counts.insert(tag, matching.size());
    }
    return counts;
}

qsizetype CaptureBrowserController::fileCountForFilter(quint32 filter) const {
    if (filter == AllFiles)
        return loadedFiles.size();
    // An empty application name has to be caught here, since each string contains the empty one
    // and the whole library would be counted.
    if ((filter == Tags && currentTagSet.isEmpty()) ||
        (filter == Application && currentApplication.isEmpty()))
        return 0;
    const auto condition = conditionForFilter(filter);
    // No condition counts as nothing here, whereas filterLibrary takes it as no restriction.
    if (!condition)
        return 0;
    return std::count_if(loadedFiles.begin(), loadedFiles.end(), [&](const ItemRef& item) {
        if (!item->hasFolder())
            item->setFolder(&CaptureBrowserController::fold);
        // The tags as last read: a change reaches the item through the folder watcher, so a
        // count over the whole library need not ask every file again.
        Decorated d;
        // These are the fields that the conditions from conditionForFilter read. A new filter that
        // reads another one needs it filled here as well as in filterLibrary.
        d.item = item;
        d.foldedTags = item->knownFacts().foldedTags;
        d.foldedApplication = item->foldedApplication();
        return (*condition)(d);
    });
}

std::optional<CaptureBrowserController::Condition>
CaptureBrowserController::conditionForFilter(quint32 filter) const {
    const auto type = [](quint32 category) {
        return [category](const Decorated& d) { return d.item->typeCategory() == category; };
    };
    switch (filter) {
    case Images:
        return type(CaptureBrowserItem::Image);
    case Videos:
        return type(CaptureBrowserItem::Video);
    case AnimatedGIFs:
        return type(CaptureBrowserItem::AnimatedGIF);
    case Favorites: {
        const QString favourites = fold(QObject::tr(CaptureBrowserItem::kFavoritesTag));
        return [favourites](const Decorated& d) {
            // Looks for the word inside the tag, so a longer tag that contains it counts too.
            return std::any_of(d.foldedTags.begin(), d.foldedTags.end(),
                               [&](const QString& t) { return t.contains(favourites); });
        };
    }
    case Tags: {
        if (currentTagSet.isEmpty())
            return std::nullopt;
        QList<Condition> all;
        for (const QString& tag : currentTagSet)
            all.append(conditionForTag(tag));
        // An item must satisfy each chosen tag, but different tags of the item may do so. The
        // conditions are copied into the closure, so it does not depend on later changes to the
        // tag set.
        return [all](const Decorated& d) {
            return std::all_of(all.begin(), all.end(), [&](const Condition& c) { return c(d); });
        };
    }
    case Application: {
        const QString application = fold(currentApplication);
        return
            [application](const Decorated& d) { return d.foldedApplication.contains(application); };
    }
    default:
        return std::nullopt;
    }
}

std::optional<CaptureBrowserController::Condition>
CaptureBrowserController::searchCondition() const {
    if (m_searchFilter.isEmpty())
        return std::nullopt;
    const QString text = fold(m_searchFilter);
    const Condition tag = conditionForTag(m_searchFilter);
    return [text, tag](const Decorated& d) {
        // Title, application, address and recognised text match on any part, while tags and
        // subtitle must match as a whole and accept wildcards. So "holi" finds the title "Holiday"
        // but not the tag "holiday", which "holi*" does find.
        return d.foldedTitle.contains(text) || tag(d) || d.foldedApplication.contains(text) ||
               d.foldedWebURL.contains(text) || d.foldedOcrText.contains(text) ||
               like(d.foldedSubtitle, text);
    };
}

void CaptureBrowserController::filterLibrary() {
    // Items read moments ago by a load are not asked again; later passes see each change.
    const bool justRead = std::exchange(m_itemsJustRead, false);
    const auto filter = conditionForFilter(currentFilter);
    const auto search = searchCondition();
    // Language counts as creation order because items of the same language are sorted by date
    // among themselves.
    const bool byCreation = m_sortGroup == DateCreated || m_sortGroup == Language;
    QList<Decorated> passed;
    for (const ItemRef& item : loadedFiles) {
        Decorated d;
        d.item = item;
        // Has to come before the folded values are read below.
        if (!item->hasFolder())
            item->setFolder(&CaptureBrowserController::fold);
        const CaptureBrowserItem::Facts& facts = justRead ? item->knownFacts() : item->facts();
        d.title = item->imageTitle();
        d.foldedTitle = item->foldedTitle();
        d.foldedSubtitle = fold(item->imageSubtitle());
        d.foldedApplication = item->foldedApplication();
        d.foldedWebURL = item->foldedWebURL();
        d.foldedOcrText = item->foldedOcrText();
        d.foldedTags = facts.foldedTags;
        // Checked before date and size are copied and the item is kept, so rejected items never
        // reach the sort.
        if ((filter && !(*filter)(d)) || (search && !(*search)(d)))
            continue;
        d.date = byCreation ? facts.created : facts.modified;
        d.size = facts.size;
        passed.append(std::move(d));
    }
    sortAndGroup(passed);
}

void CaptureBrowserController::sortItemsBy(quint32 group, qint64 direction) {
    m_sortGroup = group;
    // Zero counts as 1. In sortAndGroup 1 puts the largest value first and -1 the smallest.
    m_sortDirection = direction < 0 ? -1 : 1;
    // A full pass and not just a new sort, because the date held in Decorated depends on the sort
    // group.
    filterLibrary();
}

void CaptureBrowserController::sortAndGroup(QList<Decorated>& items) {
    const qint64 dir = m_sortDirection;
    // Ascending comparison of a and b: negative, zero or positive.
    std::function<int(const Decorated&, const Decorated&)> compare;
    std::function<QString(const Decorated&)> title;
    switch (m_sortGroup) {
    case DateModified:
    case DateCreated:
        compare = [](const Decorated& a, const Decorated& b) {
            return a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
        };
        {
            // The pass's now and its local midnights, found once, as plain instants: each item
            // then costs comparisons, not a time-zone look-up.
            const DateBounds bounds = dateBounds();
            title = [bounds](const Decorated& d) { return groupTitleForDate(d.date, bounds); };
        }
        break;
    case Name:
        compare = [](const Decorated& a, const Decorated& b) {
            return a.title.compare(b.title, Qt::CaseInsensitive);
        };
        title = [](const Decorated& d) { return groupTitleForName(d.title); };
        break;
    case Size:
        compare = [](const Decorated& a, const Decorated& b) {
            return a.size < b.size ? -1 : (b.size < a.size ? 1 : 0);
        };
        title = [](const Decorated& d) { return groupTitleForSize(d.size); };
        break;
    case Language:
        compare = [unknown = groupTitleForLanguage(QString())](const Decorated& a,
                                                               const Decorated& b) {
            const QString ta = groupTitleForLanguage(a.item->languageCode());
            const QString tb = groupTitleForLanguage(b.item->languageCode());
            // A code no language is known by is as good as none: sorted among the named
            // languages it would make a second "(Unknown)" group apart from the first.
            const bool ha = ta != unknown;
            const bool hb = tb != unknown;
            // Items without a language come first newest-first and last oldest-first.
            if (ha != hb)
                return ha ? -1 : 1;
            const int byName = ta.compare(tb, Qt::CaseInsensitive);
            if (byName != 0)
                return byName;
            return a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
        };
        title = [](const Decorated& d) { return groupTitleForLanguage(d.item->languageCode()); };
        break;
    // An unknown sort group leaves both functions empty: the items keep their library order and
    // get no groups.
    default:
        break;
    }
    if (compare)
        std::stable_sort(items.begin(), items.end(), [&](const Decorated& a, const Decorated& b) {
            // The sign turns the ascending comparison round when dir is 1: for sizes 9 and 5,
            // compare gives 1 and the product is -1, so 9 goes first. The stable sort keeps equal
            // items in library order in both directions.
            return -compare(a, b) * dir < 0;
        });
    m_currentFiles.clear();
    m_groups.clear();
    QString previous;
    for (qsizetype i = 0; i < items.size(); ++i) {
        m_currentFiles.append(items[i].item);
        const QString t = title ? title(items[i]) : QString();
        if (t.isEmpty())
            continue;
        // A group is a run of neighbours with the same title and stores the index after its last
        // item; its start is the end of the group before. Titles Today, Today, Older give the ends
        // 2 and 3.
        if (m_groups.isEmpty() || t != previous)
            m_groups.append({t, i + 1});
        else
            m_groups.last().end = i + 1;
        previous = t;
    }
}

CaptureBrowserController::DateBounds CaptureBrowserController::dateBounds() const {
    // Calendar days: "Today" starts at this local midnight and "Yesterday" at the one
    // before, whatever the length of the days between (a daylight-saving change).
    const QDateTime now = m_clock.now().toLocalTime();
    // startOfDay gives the first moment of a day even where a clock change skips midnight.
    return {now.toMSecsSinceEpoch(), now.date().startOfDay().toMSecsSinceEpoch(),
            now.date().addDays(-1).startOfDay().toMSecsSinceEpoch()};
}

QString CaptureBrowserController::groupTitleForDate(const QDateTime& date) const {
    return groupTitleForDate(date, dateBounds());
}

QString CaptureBrowserController::groupTitleForDate(const QDateTime& date,
                                                    const DateBounds& bounds) {
    const qint64 at = date.toMSecsSinceEpoch();
    // Tested before the calendar days, so at 00:30 an item from 23:50 the evening before is in the
    // past hour and not under Yesterday. A date ahead of the clock gives a negative difference and
    // lands here too.
    if (bounds.now - at < 3'600'000)
        return QObject::tr("Past Hour");
    if (at >= bounds.today)
        return QObject::tr("Today");
    if (at >= bounds.yesterday)
        return QObject::tr("Yesterday");
    // Counts 7 times 24 hours back from now, not from a midnight. The tests run from newest to
    // oldest, so items sorted by date form one run per title.
    if (bounds.now - at < 604'800'000)
        return QObject::tr("Past 7 Days");
    return QObject::tr("Older");
}

QString CaptureBrowserController::groupTitleForName(const QString& title) {
    const QString upper = title.toUpper();
    if (upper.isEmpty())
        return QObject::tr("Other");
    // Just plain digits and the letters A to Z get a heading of their own. Accented letters are
    // not reduced to their base, so "École" goes under Other.
    const QChar first = upper.front();
    if (first >= QLatin1Char('0') && first <= QLatin1Char('9'))
        return QStringLiteral("#");
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        return QString(first);
    return QObject::tr("Other");
}

QString CaptureBrowserController::groupTitleForSize(qint64 size) {
    // Each limit is the last byte below a multiple of 1048576: a file of 3145727 bytes is under "<
    // 3 MB", and one byte more moves it to "< 10 MB".
    if (size <= 1048575)
        return QObject::tr("< 1 MB");
    if (size <= 3145727)
        return QObject::tr("< 3 MB");
    if (size <= 10485759)
        return QObject::tr("< 10 MB");
    if (size <= 26214399)
        return QObject::tr("< 25 MB");
    return QObject::tr("Large Files");
}

QString CaptureBrowserController::groupTitleForLanguage(const QString& code,
                                                        const QLocale& displayIn) {
    const QString unknown = QObject::tr("(Unknown)");
    if (code.trimmed().isEmpty())
        return unknown;
    UErrorCode status = U_ZERO_ERROR;
    // Both "de-CH" (a language tag) and "de_CH" (a locale name) are accepted.
    QByteArray tag = code.trimmed().toLatin1();
    tag.replace('_', '-');
    const icu::Locale locale =
        icu::Locale::forLanguageTag(icu::StringPiece(tag.constData(), int(tag.size())), status);
    // A tag can parse and still name no language, as "und" does, so the language part is checked
    // as well as the status.
    if (U_FAILURE(status) || locale.isBogus() || !*locale.getLanguage())
        return unknown;
    const icu::Locale display(displayIn.name().toLatin1().constData());
    icu::UnicodeString language;
    locale.getDisplayLanguage(display, language);
    // A language ICU has no name for comes back as its code.
    if (language.isEmpty() ||
        language.caseCompare(icu::UnicodeString(locale.getLanguage()), U_FOLD_CASE_DEFAULT) == 0)
        return unknown;
    // The check above looks at the language alone, but the title uses the full display name, so
    // variants of one language by region can form separate groups.
    icu::UnicodeString name;
    locale.getDisplayName(display, name);
    // Both libraries store UTF-16, so the buffer can be read as QChar with the length in the same
    // units. QString copies it, which lets the result outlive the ICU string.
    return QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
}
