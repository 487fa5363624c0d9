/*
 * Checks text lookup through Platform::tr against an unknown table, a built-in table and a
 * translated table read from disk, then runs the strings parser on its own. Tables, language and
 * main root are set through static calls, so the first test resets the tables at both ends and
 * sets the root back to an empty string.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/tests/BundleTestAccess.h"
#include "TestSupport/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using Platform::StringTables;

TEST(StringTables, EnglishKeysBuiltInTextsAndTranslations) {
    StringTables::reset();
    EXPECT_EQ(Platform::tr(QStringLiteral("VistrelCommon"), QStringLiteral("Incompatible Version")),
              QStringLiteral("Incompatible Version"));
    StringTables::registerBuiltIn(QStringLiteral("Main"),
                                  {{QStringLiteral("SAVE_TITLE"), QStringLiteral("Save Changes")}});
    EXPECT_EQ(Platform::tr(QStringLiteral("Main"), QStringLiteral("SAVE_TITLE")),
              QStringLiteral("Save Changes"));

    TestSupport::TemporaryFolder root;
    const QString lproj = root.path() + QStringLiteral("/share/Vistrel2019/Resources/de.lproj");
    ASSERT_TRUE(QDir().mkpath(lproj));
    // Two layers of escapes: the file itself holds a backslash before the inner quotes and before
    // the n, so the parser has to decode them to give the quoted word and the line break.
    TestSupport::writeFile(lproj + QStringLiteral("/Main.strings"),
                           "/* comment */\n\"SAVE_TITLE\" = \"\\\"Sichern\\\"\";\n"
                           "// line comment\n\"Quit\" = \"Beenden\\n\";\n");
    Platform::BundleTestAccess::setMainRoot(root.path());
    StringTables::setLanguage(QStringLiteral("de"));
    // The German table wins over the built-in text registered above for the same key.
    EXPECT_EQ(Platform::tr(QStringLiteral("Main"), QStringLiteral("SAVE_TITLE")),
              QStringLiteral("\"Sichern\""));
    EXPECT_EQ(Platform::tr(QStringLiteral("Main"), QStringLiteral("Quit")),
              QStringLiteral("Beenden\n"));
    EXPECT_EQ(Platform::tr(QStringLiteral("Main"), QStringLiteral("Untranslated")),
              QStringLiteral("Untranslated"));
    Platform::BundleTestAccess::setMainRoot(QString());
    StringTables::reset();
}

TEST(StringTables, ParserRejectsDamagedTables) {
    for (const char* text :
         {"\"a\" = \"b\"", "\"a\" \"b\";", "\"a\" = b;", "\"unterminated", "\"a\" = \"\\u12\";"}) {
        QHash<QString, QString> out;
        EXPECT_FALSE(StringTables::parseStrings(QString::fromUtf8(text), &out)) << text;
    }
    QHash<QString, QString> out;
    EXPECT_TRUE(StringTables::parseStrings(QStringLiteral("\"\\u00e9t\\u00e9\" = \"x\";"), &out));
    EXPECT_EQ(out.value(QStringLiteral("été")), QStringLiteral("x"));
}
