#pragma once

#include "QuorbitEditor/Library/CaptureBrowserItem.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class Clock;
}

// The model under the library's grid: every item of the library folder, and the filtered,
// sorted and grouped subset the grid shows. Conditions are plain predicate objects over
// values read once per pass; search text and tag names are only ever compared as values.
class CaptureBrowserController {
public:
    using ItemRef = std::shared_ptr<CaptureBrowserItem>;
    enum FilterType : quint32 {
        AllFiles = 0,
        Images = 1,
        Videos = 2,
        AnimatedGIFs = 3,
        Favorites = 4,
        Tags = 5,
        Application = 6,
    };
    enum SortGroup : quint32 {
        DateModified = 0,
        DateCreated = 1,
        Name = 2,
        Size = 3,
        Language = 4
    };
    struct Group {
        QString title;
        qsizetype end = 0; // one past the group's last item in currentFiles
    };

    explicit CaptureBrowserController(const Platform::Clock& clock);

    QList<ItemRef> loadedFiles;
    const QList<ItemRef>& currentFiles() const { return m_currentFiles; }
    const QList<Group>& groups() const { return m_groups; }

    quint32 currentFilter = AllFiles;
    QSet<QString> currentTagSet;
    QString currentApplication;
    QString searchFilter() const { return m_searchFilter; }
    // False when the text (without backslashes) is the one already searched for.
    bool setSearchFilterText(const QString& text);

    quint32 sortGroup() const { return m_sortGroup; }
    qint64 sortDirection() const { return m_sortDirection; }
    void filterLibrary();
    // The loaded items were read just now: the next pass takes their facts as read.
    void setItemsJustRead() { m_itemsJustRead = true; }
    void sortItemsBy(quint32 group, qint64 direction);
    // The library has items but none passes: the grid gives way to the no-results view.
    bool showsNoResults() const { return m_currentFiles.isEmpty() && !loadedFiles.isEmpty(); }

    // How many loaded items a type filter (0 to 4) takes; 0 for the tag and application
    // filters while they have nothing chosen.
    qsizetype fileCountForFilter(quint32 filter) const;
    // The loaded items the tag's filter condition takes (letter case and diacritics ignored).
    QList<ItemRef> arrayOfFilesWithTag(const QString& tag) const;
    // What arrayOfFilesWithTag(tag).size() gives for each of these tags, from the tags the items
    // were last read with, in one pass over the items.
    QHash<QString, qsizetype> fileCountsForTags(const QStringList& tags) const;

    static QString noTagsTag();
    static QString safeTagFilter(QString tag);
    // Case- and diacritic-folded text, the form every comparison uses.
    static QString fold(const QString& text);
    // Whole-value wildcard match of folded texts: "*" any run, "?" one character.
    static bool like(const QString& value, const QString& pattern);

    QString groupTitleForDate(const QDateTime& date) const;
    // Now, today's and yesterday's local midnights, in milliseconds since the epoch.
    struct DateBounds {
        qint64 now = 0;
        qint64 today = 0;
        qint64 yesterday = 0;
    };
    DateBounds dateBounds() const;
    static QString groupTitleForDate(const QDateTime& date, const DateBounds& bounds);
    static QString groupTitleForName(const QString& title);
    static QString groupTitleForSize(qint64 size);
    // The language's name in the display language (the user's by default): "German" for
    // "de" in English, "Deutsch" in German, "German (Switzerland)" for "de-CH"; "(Unknown)"
    // for no code or one without a name.
    static QString groupTitleForLanguage(const QString& code, const QLocale& displayIn = QLocale());

private:
    bool m_itemsJustRead = false;
    struct Decorated;
    using Condition = std::function<bool(const Decorated&)>;
    std::optional<Condition> conditionForFilter(quint32 filter) const;
    std::optional<Condition> searchCondition() const;
    static Condition conditionForTag(const QString& tag);
    void sortAndGroup(QList<Decorated>& items);

    const Platform::Clock& m_clock;
    QList<ItemRef> m_currentFiles;
    QList<Group> m_groups;
    QString m_searchFilter;
    quint32 m_sortGroup = DateModified;
    qint64 m_sortDirection = 1;
};
