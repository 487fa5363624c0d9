#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class AutoSizingTokenField;
class QLabel;
class QListWidget;

// The tagging panel shown in a pop-over for one or several capture files: a token per tag every
// file carries, the shared tag list's other names as suggestions (at most 8 rows visible), and
// new names typed in. Whatever the field holds when the pop-over closes is applied: the caller
// runs saveTagsToDisk and then applyTagsToFiles. Ignored tags (the favourites tag) are neither
// shown nor changed. Main thread.
class TagViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumVisibleSuggestions = 8;

    // `libraryTags` is the shared tag list; the panel reads it from the library's metadata
    // when none is given.
    TagViewController(const QStringList& urlArray, const QStringList& ignoredTags,
                      std::optional<QStringList> libraryTags = std::nullopt,
                      QWidget* parent = nullptr);
    static TagViewController* tagViewControllerForURLs(const QStringList& urls,
                                                       const QStringList& ignoredTags);

    QStringList urlArray() const { return m_urls; }
    QStringList tagsThatURLsHaveInCommon() const;
    QStringList tagsThatURLsDoNotHaveInCommon() const;
    // The tokens, and the name still being typed (the pop-over may close before Return).
    QStringList currentTagsInTokenField() const;
    QStringList unchosenTags() const;

    void addTokenForTag(const QString& tag);
    void saveTagsToDisk();
    void applyTagsToFiles();

    QString title() const;
    AutoSizingTokenField* tokenField() const { return m_field; }
    QListWidget* suggestionsTable() const { return m_suggestions; }
    // How many suggestion rows the table is tall.
    int visibleSuggestionRows() const { return m_visibleRows; }

private:
    void setupInitialTags();
    void reloadTableAndUpdateFrame();
    bool isIgnored(const QString& tag) const;

    QStringList m_urls;
    QStringList m_ignored;
    QStringList m_libraryTags;
    AutoSizingTokenField* m_field = nullptr;
    QListWidget* m_suggestions = nullptr;
    QLabel* m_title = nullptr;
    int m_cellHeight = 0;
    int m_visibleRows = 0;
};
