// The tagging panel over real files: the tokens it starts with, its suggestions, what typing
// makes of a name, and what applying writes to each file's tag attribute.
#include "Libraries/KorvaneKit/AutoSizingTokenField.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Library/TagViewController.h"

#include "TestSupport/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A key as a person presses it: press and release delivered to the widget.
void keyClick(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

const QString kFavourites = QStringLiteral("Vistrel Favorites");

QString file(const QTemporaryDir& dir, const QString& name, const QStringList& tags) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("x");
    out.close();
    if (!tags.isEmpty()) {
        EXPECT_TRUE(URLTagging::setTags(path, tags));
    }
    return path;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Types into the field as a person would, key by key.
void type(TagViewController& panel, const QString& text) {
    for (const QChar c : text) {
        int key = int(c.toUpper().unicode());
        if (c == QLatin1Char(','))
            key = Qt::Key_Comma;
        else if (c == QLatin1Char('\\'))
            key = Qt::Key_Backslash;
        keyClick(panel.tokenField()->editor(), key, QString(c));
    }
}

TEST(TagViewController, SharedTagsAreTokensTheRestSuggestionsAndApplyingChangesOnlyWhatWasEdited) {
    QTemporaryDir dir;
    const QString first = file(dir, QStringLiteral("first.png"), {"A", "B", kFavourites});
    const QString second = file(dir, QStringLiteral("second.png"), {"B", "C"});
    const QStringList shared{"A", "B", "C", "X", kFavourites};
    {
        // Closing without a change keeps both files' tags exactly.
        TagViewController panel({first, second}, {kFavourites}, shared);
        EXPECT_EQ(panel.tokenField()->tokens(), QStringList({"B"}));
        EXPECT_EQ(panel.unchosenTags(), QStringList({"A", "C", "X"}))
            << "the favourites tag is never offered";
        EXPECT_EQ(sorted(panel.tagsThatURLsDoNotHaveInCommon()),
                  QStringList({"A", "C", kFavourites}));
        panel.applyTagsToFiles();
        EXPECT_EQ(URLTagging::tags(first), QStringList({"A", "B", kFavourites}));
        EXPECT_EQ(URLTagging::tags(second), QStringList({"B", "C"}));
    }
    {
        // B removed and D added: {A, D} and {C, D}; the favourite stays a favourite.
        TagViewController panel({first, second}, {kFavourites}, shared);
        panel.tokenField()->removeToken(QStringLiteral("B"));
        panel.addTokenForTag(QStringLiteral("D"));
        EXPECT_EQ(panel.unchosenTags(), QStringList({"A", "B", "C", "X"}));
        panel.applyTagsToFiles();
        EXPECT_EQ(sorted(URLTagging::tags(first)), QStringList({"A", "D", kFavourites}));
        EXPECT_EQ(sorted(URLTagging::tags(second)), QStringList({"C", "D"}));
    }
    {
        // A suggestion chosen becomes a token and leaves the suggestions.
        TagViewController panel({second}, {kFavourites}, shared);
        auto* table = panel.suggestionsTable();
        ASSERT_EQ(table->item(0)->text(), QStringLiteral("A"));
        emit table->itemClicked(table->item(0));
        EXPECT_EQ(panel.tokenField()->tokens(), QStringList({"C", "D", "A"}));
        EXPECT_FALSE(panel.unchosenTags().contains(QStringLiteral("A")));
        panel.applyTagsToFiles();
        EXPECT_EQ(sorted(URLTagging::tags(second)), QStringList({"A", "C", "D"}));
    }
}

TEST(TagViewController, TypedNamesLoseBackslashesSplitAtCommasAndNeverRepeat) {
    QTemporaryDir dir;
    const struct {
        QString typed;
        QStringList tokens;  // after typing
        QStringList applied; // on the file after the pop-over closes, sorted
    } cases[] = {
        {QStringLiteral("A\\B"), {"Old"}, {"AB", "Old"}},
        {QStringLiteral("a,b"), {"Old", "a"}, {"Old", "a", "b"}},
        {QStringLiteral("Receipts"), {"Old"}, {"Old", "Receipts"}},
        // A name that is already a token is not added again, typed or ended with a comma.
        {QStringLiteral("Old,Old"), {"Old"}, {"Old"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = file(dir, QStringLiteral("case%1.png").arg(n++), {"Old"});
        TagViewController panel({path}, {kFavourites}, QStringList());
        type(panel, c.typed);
        EXPECT_EQ(panel.tokenField()->tokens(), c.tokens) << c.typed.toStdString();
        EXPECT_FALSE(panel.tokenField()->editingText().contains(QLatin1Char('\\')));
        panel.applyTagsToFiles();
        EXPECT_EQ(sorted(URLTagging::tags(path)), c.applied) << c.typed.toStdString();
    }
}

TEST(TagViewController, AtMostEightSuggestionRowsAndATitleForWhatIsTagged) {
    QTemporaryDir dir;
    const auto names = [](int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QStringLiteral("tag %1").arg(i, 2, 10, QLatin1Char('0'));
        return list;
    };
    for (const auto& [suggestions, rows] : {std::pair{12, 8}, std::pair{3, 3}, std::pair{0, 0}}) {
        TagViewController panel({}, {kFavourites}, names(suggestions));
        EXPECT_EQ(panel.suggestionsTable()->count(), suggestions);
        EXPECT_EQ(panel.visibleSuggestionRows(), rows) << suggestions;
    }
    const QString one = file(dir, QStringLiteral("2019-01-01_10-00-00.png"), {});
    const QString two = file(dir, QStringLiteral("other.png"), {});
    EXPECT_EQ(TagViewController({}, {}, QStringList()).title(), QStringLiteral("Create new tag"));
    EXPECT_EQ(TagViewController({one}, {}, QStringList()).title(),
              QStringLiteral("Assigning tags to \u201c2019-01-01_10-00-00\u201d"));
    EXPECT_EQ(TagViewController({one, two}, {}, QStringList()).title(),
              QStringLiteral("Assigning tags to 2 items"));
}

TEST(AutoSizingTokenField, GrowsDownwardAsTokensWrap) {
    AutoSizingTokenField field;
    field.resize(200, field.heightForWidth(200));
    const int empty = field.heightForWidth(200);
    for (int i = 0; i < 8; ++i)
        field.addToken(QStringLiteral("a longer tag %1").arg(i));
    EXPECT_GT(field.heightForWidth(200), 2 * empty) << "several rows of chips";
    EXPECT_LT(field.heightForWidth(1200), field.heightForWidth(200));
    // Backspace in an empty text takes the last chip back.
    field.show();
    keyClick(field.editor(), Qt::Key_Backspace);
    EXPECT_EQ(field.tokens().size(), 7);
}

} // namespace
