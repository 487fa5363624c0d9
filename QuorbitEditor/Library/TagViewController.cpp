/*
 * Builds the panel's title, token field and suggestion list, and turns the field's contents back
 * into tags on the files. The constructor fills the field with the tags the files share; after
 * that each edit or token change runs reloadTableAndUpdateFrame, which works out the suggestions
 * again and resizes the panel. Typing writes nothing to disk: saveTagsToDisk and applyTagsToFiles
 * do that, both from currentTagsInTokenField. The files' tags are read again through URLTagging
 * whenever they are needed, while the shared list is taken once at construction.
 */
#include "QuorbitEditor/Library/TagViewController.h"

#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Libraries/KorvaneKit/AutoSizingTokenField.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

// An empty list passed as `libraryTags` is used as it is and gives no suggestions; only nullopt
// makes the panel read the metadata.
TagViewController::TagViewController(const QStringList& urlArray, const QStringList& ignoredTags,
                                     std::optional<QStringList> libraryTags, QWidget* parent)
    : QWidget(parent), m_urls(urlArray), m_ignored(ignoredTags),
      m_libraryTags(libraryTags ? *libraryTags : LibraryMetadataHelper::tagsArray()) {
    setObjectName(QStringLiteral("TagViewController"));
    setFixedWidth(280);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("TagTitleLabel"));
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_field = new AutoSizingTokenField;
    // The check runs on the token's name, so a name that only some files carry is squared even
    // when it was typed or picked here.
    m_field->setSquaredStyle(
        [this](const QString& tag) { return tagsThatURLsDoNotHaveInCommon().contains(tag); });
    m_suggestions = new QListWidget;
    m_suggestions->setObjectName(QStringLiteral("SuggestedTagsTable"));
    m_suggestions->setSpacing(0);
    m_suggestions->setUniformItemSizes(true);
    m_suggestions->setFrameShape(QFrame::NoFrame);
    // Must be set before the first reloadTableAndUpdateFrame, which sizes the rows and the table
    // by it.
    m_cellHeight = fontMetrics().height() + 8;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_title);
    layout->addWidget(m_field);
    layout->addWidget(m_suggestions);

    // Runs before the signals are connected, so the first tokens don't each rebuild the table; the
    // call at the end of the constructor does it once.
    setupInitialTags();
    m_title->setText(title());
    // A backslash would end up in the stored name where other programs read an escape.
    connect(m_field, &AutoSizingTokenField::textEdited, this, [this](const QString& text) {
        // The text is set only when a backslash was found, so a further signal caused by setting
        // it would find none and go no deeper.
        if (text.contains(QLatin1Char('\\'))) {
            QString clean = text;
            clean.remove(QLatin1Char('\\'));
            m_field->setEditingText(clean);
        }
        reloadTableAndUpdateFrame();
    });
    connect(m_field, &AutoSizingTokenField::tokensChanged, this,
            [this] { reloadTableAndUpdateFrame(); });
    connect(m_suggestions, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item)
            addTokenForTag(item->text());
    });
    connect(m_suggestions, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item)
            addTokenForTag(item->text());
    });
    reloadTableAndUpdateFrame();
    setFocusProxy(m_field->editor());
}

TagViewController* TagViewController::tagViewControllerForURLs(const QStringList& urls,
                                                               const QStringList& ignoredTags) {
    return new TagViewController(urls, ignoredTags);
}

// Ignored names match in any letter case, while the other tag comparisons in this class are exact:
// "Work" and "work" are two tags.
bool TagViewController::isIgnored(const QString& tag) const {
    return std::any_of(m_ignored.begin(), m_ignored.end(), [&](const QString& ignored) {
        return ignored.compare(tag, Qt::CaseInsensitive) == 0;
    });
}

QStringList TagViewController::tagsThatURLsHaveInCommon() const {
    if (m_urls.isEmpty())
        return {};
    // Starts with the first file's tags and strikes those another file lacks, so with a single
    // file all its tags are common.
    QStringList common = URLTagging::tags(m_urls.first());
    for (qsizetype i = 1; i < m_urls.size(); ++i) {
        const QStringList tags = URLTagging::tags(m_urls[i]);
        common.erase(std::remove_if(common.begin(), common.end(),
                                    [&](const QString& t) { return !tags.contains(t); }),
                     common.end());
    }
    return common;
}

// The union less the common tags: files tagged A, B and A, C give B and C. Ignored tags are not
// left out here.
QStringList TagViewController::tagsThatURLsDoNotHaveInCommon() const {
    const QStringList common = tagsThatURLsHaveInCommon();
    QStringList some;
    for (const QString& url : m_urls)
        for (const QString& tag : URLTagging::tags(url))
            if (!common.contains(tag) && !some.contains(tag))
                some.append(tag);
    return some;
}

QStringList TagViewController::currentTagsInTokenField() const {
    QStringList tags = m_field->tokens();
    for (const QString& typed : URLTagging::cleanTags({m_field->editingText()})) {
        // Taking out a backslash can leave a blank at the end of the name, hence the second trim.
        QString clean = typed;
        clean.remove(QLatin1Char('\\'));
        clean = clean.trimmed();
        if (!clean.isEmpty() && !tags.contains(clean))
            tags.append(clean);
    }
    return tags;
}

QStringList TagViewController::unchosenTags() const {
    const QStringList chosen = currentTagsInTokenField();
    QStringList unchosen;
    // The name being typed counts as chosen, so a suggestion disappears once it is typed in full;
    // part of a name hides nothing.
    for (const QString& tag : m_libraryTags)
        if (!chosen.contains(tag) && !isIgnored(tag) && !unchosen.contains(tag))
            unchosen.append(tag);
    std::sort(unchosen.begin(), unchosen.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return unchosen;
}

void TagViewController::setupInitialTags() {
    for (const QString& tag : tagsThatURLsHaveInCommon())
        if (!isIgnored(tag))
            m_field->addToken(tag);
}

QString TagViewController::title() const {
    if (m_urls.isEmpty())
        return tr("Create new tag");
    if (m_urls.size() == 1)
        return tr("Assigning tags to \u201c%1\u201d")
            .arg(QFileInfo(m_urls.first()).completeBaseName());
    return tr("Assigning tags to %1 items").arg(m_urls.size());
}

void TagViewController::addTokenForTag(const QString& tag) {
    m_field->addToken(tag);
    m_field->focusAtEnd();
}

void TagViewController::reloadTableAndUpdateFrame() {
    const QStringList suggestions = unchosenTags();
    m_suggestions->clear();
    for (const QString& tag : suggestions) {
        auto* row = new QListWidgetItem(tag, m_suggestions);
        row->setSizeHint(QSize(0, m_cellHeight));
    }
    // With a cell height of 24, twelve suggestions give 8 rows and a height of 194, the remaining
    // ones being reached by scrolling; none gives height 0 and a hidden table.
    m_visibleRows = int(std::min<qsizetype>(suggestions.size(), kMaximumVisibleSuggestions));
    m_suggestions->setFixedHeight(m_cellHeight * m_visibleRows + (m_visibleRows ? 2 : 0));
    m_suggestions->setVisible(m_visibleRows > 0);
    adjustSize();
}

void TagViewController::saveTagsToDisk() {
    const QStringList tags = currentTagsInTokenField();
    // Names are only added to the shared list: a token taken out of the field stays there as a
    // later suggestion.
    if (!tags.isEmpty())
        LibraryMetadataHelper::addTagsToArray(tags);
}

void TagViewController::applyTagsToFiles() {
    // Both lists are fixed before the loop, because its writes change what the files have in
    // common. With files tagged A, B and A, C and the field changed from A to D, A is common but
    // no longer chosen, so the files end with B, D and C, D.
    const QStringList common = tagsThatURLsHaveInCommon();
    const QStringList chosen = currentTagsInTokenField();
    for (const QString& url : m_urls) {
        QStringList tags = URLTagging::tags(url);
        const QStringList before = tags;
        // The common tags taken out of the field go; names only some files carried stay on
        // them, and the ignored ones (favourites) stay whatever the field holds.
        tags.erase(std::remove_if(tags.begin(), tags.end(),
                                  [&](const QString& t) {
                                      return common.contains(t) && !chosen.contains(t) &&
                                             !isIgnored(t);
                                  }),
                   tags.end());
        for (const QString& tag : chosen)
            if (!tags.contains(tag))
                tags.append(tag);
        // A file whose tags came out the same is not written.
        if (tags != before)
            URLTagging::setTags(url, tags);
    }
}
