// Spelling marks while typing and the font panel's names.
#include "QuorbitEditor/Controls/FontPanel.h"
#include "QuorbitEditor/Controls/SpellChecker.h"
#include "QuorbitEditor/Controls/StrokedTextView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

TEST(SpellChecker, MarksMisspelledWordsOnly) {
    SpellChecker& checker = SpellChecker::shared();
    // The shared checker depends on a dictionary on the machine, so a missing one skips the test
    // instead of failing it.
    if (!checker.isAvailable())
        GTEST_SKIP() << "no English dictionary installed";
    struct Row {
        const char* text;
        // Each pair is a start and a length in characters; the second "teh" below begins after 15
        // characters, hence {15, 3}.
        QList<std::pair<int, int>> misspelled;
    };
    const Row rows[] = {
        {"Hello world", {}},
        {"Helo world", {{0, 4}}},
        {"it's fine", {}},
        {"12 apples and 3 x", {}}, // numbers and single letters are not checked
        {"teh cat sat on teh mat", {{0, 3}, {15, 3}}},
        {"", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(checker.misspelledRanges(QString::fromUtf8(row.text)), row.misspelled)
            << row.text;
    EXPECT_TRUE(checker.suggestions(QStringLiteral("Helo")).contains(QStringLiteral("Hello")));
    // Without a dictionary every word counts as right.
    SpellChecker none(QStringLiteral("/nonexistent.aff"), QStringLiteral("/nonexistent.dic"));
    EXPECT_FALSE(none.isAvailable());
    EXPECT_TRUE(none.misspelledRanges(QStringLiteral("Helo")).isEmpty());
}

TEST(SpellChecker, TheTextViewUnderlinesOnlyWhileCheckingAndKeepsTheTextsFormats) {
    if (!SpellChecker::shared().isAvailable())
        GTEST_SKIP() << "no English dictionary installed";
    StrokedTextView view;
    view.setPlainText(QStringLiteral("Helo world"));
    // Reads the marks from the block's layout, which holds formats used for display only and not
    // stored in the document. It returns the first marked range, or {-1, 0} when there is none.
    const auto marked = [&] {
        const QTextBlock block = view.document()->firstBlock();
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                return std::make_pair(range.start, range.length);
        return std::make_pair(-1, 0);
    };
    EXPECT_EQ(marked().first, -1);
    view.setContinuousSpellCheckingEnabled(true);
    // The mark must be there as soon as checking is switched on, for text that was set earlier and
    // with no edit in between.
    EXPECT_EQ(marked(), std::make_pair(0, 4));
    // The document's own formats carry no mark.
    QTextCursor cursor(view.document());
    // A cursor reports the format of the character before it, so position 1 looks at the "H",
    // inside the marked range 0 to 4.
    cursor.setPosition(1);
    EXPECT_NE(cursor.charFormat().underlineStyle(), QTextCharFormat::SpellCheckUnderline);
    view.setContinuousSpellCheckingEnabled(false);
    EXPECT_EQ(marked().first, -1);
}

TEST(FontPanel, NamesAreFamilyAndTypefaceAsTextsStoreThem) {
    // "Regular" adds nothing to the family name; another typeface follows a hyphen with its spaces
    // removed.
    EXPECT_EQ(FontPanel::fontName(QStringLiteral("DejaVu Sans"), QStringLiteral("Regular")),
              QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(FontPanel::fontName(QStringLiteral("DejaVu Sans"), QStringLiteral("Bold Oblique")),
              QStringLiteral("DejaVu Sans-BoldOblique"));
    // Building a name above needs no installed font; the way back, which has to restore the space
    // in "Bold Oblique", is tried only where the family exists.
    if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const auto [family, typeface] =
        FontPanel::familyAndTypeface(QStringLiteral("DejaVu Sans-BoldOblique"));
    EXPECT_EQ(family, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(typeface, QStringLiteral("Bold Oblique"));

    FontPanel* panel = FontPanel::sharedFontPanel(true);
    QString chosen;
    double size = 0;
    // The handler writes into the two locals, so a name left in chosen would show that it had been
    // called.
    panel->setChangeHandler([&](const QString& name, double points) {
        chosen = name;
        size = points;
    });
    panel->setSelectedFont(QStringLiteral("DejaVu Sans-Bold"), 18);
    EXPECT_TRUE(chosen.isEmpty()) << "showing a font is no choice";
    EXPECT_EQ(panel->selectedFontName(), QStringLiteral("DejaVu Sans-Bold"));
    EXPECT_EQ(panel->selectedPointSize(), 18);
    // An empty name with size 0 clears the font shown before, rather than leaving "DejaVu
    // Sans-Bold" in place.
    panel->setSelectedFont(QString(), 0);
    EXPECT_TRUE(panel->selectedFontName().isEmpty()) << "mixed fonts show none";
}

} // namespace
