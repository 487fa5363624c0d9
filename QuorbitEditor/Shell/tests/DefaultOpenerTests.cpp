/*
 * Checks how LaunchServicesHelper edits the user's mimeapps.list and whether the desktop entry and
 * the MIME package declare what the helper registers. The tests that write do so in a temporary
 * configuration folder, which ConfigHome puts in place through the environment and must therefore
 * be created before the helper is called. The last test only reads the files under
 * EDITOR_DESKTOP_DIR.
 */
#include "QuorbitEditor/Shell/LaunchServicesHelper.h"

#include "TestSupport/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Points $XDG_CONFIG_HOME at a fresh folder for as long as it lives.
struct ConfigHome {
    TestSupport::TemporaryFolder folder;
    // Member initializers run before the constructor's body, so this takes the old value before it
    // is overwritten.
    QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    ConfigHome() { qputenv("XDG_CONFIG_HOME", folder.path().toUtf8()); }
    // The body of a destructor runs before the members go, so the variable stops pointing at the
    // folder before the folder is removed.
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", previous); }
    // Reads from disk at each call, so a test compares what was really written.
    QString list() const {
        return QString::fromUtf8(TestSupport::readFile(folder.file("mimeapps.list")));
    }
};

const char* const kEntry = "com.Korvane.Vistrel2019.desktop";

} // namespace

TEST(DefaultOpener, WritesEveryTypeAndTheSchemeIntoANewList) {
    ConfigHome home;
    EXPECT_EQ(LaunchServicesHelper::mimeAppsListPath(), home.folder.file("mimeapps.list"));
    LaunchServicesHelper::registerAll();
    // The whole text is compared, so the order of sections and types and the blank line between
    // them are fixed too. One arg() call fills every %1.
    EXPECT_EQ(home.list(), QStringLiteral("[Default Applications]\n"
                                          "application/x-vistproj=%1;\n"
                                          "application/x-visttheme=%1;\n"
                                          "application/x-vistrelstyles=%1;\n"
                                          "application/x-vistrelstamps=%1;\n"
                                          "x-scheme-handler/com.korvane.vistrel2019=%1;\n"
                                          "\n"
                                          "[Added Associations]\n"
                                          "application/x-vistproj=%1;\n"
                                          "application/x-visttheme=%1;\n"
                                          "application/x-vistrelstyles=%1;\n"
                                          "application/x-vistrelstamps=%1;\n"
                                          "x-scheme-handler/com.korvane.vistrel2019=%1;\n")
                               .arg(kEntry));
    // Registering again changes nothing.
    const QString once = home.list();
    // The entry must not be put in front of itself a second time, which would give it twice on
    // each line.
    LaunchServicesHelper::registerAll();
    EXPECT_EQ(home.list(), once);
}

TEST(DefaultOpener, KeepsEverythingElseOfTheUsersList) {
    ConfigHome home;
    // The sections stand in the opposite order to a new list, with a comment, a foreign type and
    // spaces around one "=", to show that the edit works in place.
    TestSupport::writeFile(home.folder.file("mimeapps.list"),
                           "# the user's own\n"
                           "[Added Associations]\n"
                           "application/x-vistproj=other.desktop;\n"
                           "image/png=viewer.desktop;\n"
                           "\n"
                           "[Default Applications]\n"
                           "image/png=viewer.desktop;\n"
                           "application/x-vistproj = other.desktop;\n"
                           "\n"
                           "[Removed Associations]\n"
                           "text/plain=editor.desktop;\n");
    EXPECT_EQ(LaunchServicesHelper::registerDefaultOpenWithAppWithFileExt("vistproj"), 0);
    // The two sections are treated differently: among the associations the entry goes in front and
    // other.desktop stays, while as default it replaces other.desktop. The editor's other types
    // are not added, since one extension was registered.
    EXPECT_EQ(home.list(), QStringLiteral("# the user's own\n"
                                          "[Added Associations]\n"
                                          "application/x-vistproj=%1;other.desktop;\n"
                                          "image/png=viewer.desktop;\n"
                                          "\n"
                                          "[Default Applications]\n"
                                          "image/png=viewer.desktop;\n"
                                          "application/x-vistproj=%1;\n"
                                          "\n"
                                          "[Removed Associations]\n"
                                          "text/plain=editor.desktop;\n")
                               .arg(kEntry));
}

TEST(DefaultOpener, UnknownTypesAndNoEntryChangeNothing) {
    ConfigHome home;
    // A list that already exists makes an unwanted write visible in the comparison below.
    TestSupport::writeFile(home.folder.file("mimeapps.list"), "[Default Applications]\n");
    // Refused in turn: an extension that is not the editor's, an empty extension, a null entry
    // name and an empty scheme. Each gives -1, against 0 for success.
    EXPECT_EQ(LaunchServicesHelper::registerDefaultOpenWithAppWithFileExt("png"), -1);
    EXPECT_EQ(LaunchServicesHelper::registerDefaultOpenWithAppWithFileExt(""), -1);
    EXPECT_EQ(LaunchServicesHelper::registerDefaultOpenWithAppWithFileExt("vistproj", QString()),
              -1);
    EXPECT_EQ(LaunchServicesHelper::registerDefaultHandlerForURLScheme("", kEntry), -1);
    EXPECT_EQ(home.list(), "[Default Applications]\n");
    // Extensions are matched without regard to case, as file names on the desktop are.
    EXPECT_EQ(LaunchServicesHelper::mimeTypeForExtension("VistTheme"), "application/x-visttheme");
}

TEST(DefaultOpener, TheDesktopEntryAndThePackageDeclareEveryType) {
    const QString entry = QString::fromUtf8(
        TestSupport::readFile(EDITOR_DESKTOP_DIR "/com.Korvane.Vistrel2019.desktop"));
    const QString package =
        QString::fromUtf8(TestSupport::readFile(EDITOR_DESKTOP_DIR "/com.Korvane.Vistrel2019.xml"));
    // With the multiline option ^ and $ match at every line; without it the pattern would have to
    // cover the whole entry.
    const QRegularExpression mimeLine(QStringLiteral("^MimeType=(.*)$"),
                                      QRegularExpression::MultilineOption);
    // The value ends its items with ";", so "a;b;" would leave an empty third part if it were not
    // skipped. If the line is missing, the list is empty and the checks below fail.
    const QStringList declared = mimeLine.match(entry).captured(1).split(';', Qt::SkipEmptyParts);
    // Driven by the helper's own list: an extension added there fails here until the desktop entry
    // and the package both name its type.
    for (const QString& extension : LaunchServicesHelper::registeredExtensions()) {
        const QString type = LaunchServicesHelper::mimeTypeForExtension(extension);
        EXPECT_TRUE(declared.contains(type)) << type.toStdString();
        EXPECT_TRUE(package.contains(QStringLiteral("<mime-type type=\"%1\">").arg(type)))
            << type.toStdString();
        EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\"*.%1\"/>").arg(extension)))
            << extension.toStdString();
    }
    EXPECT_TRUE(declared.contains("x-scheme-handler/com.korvane.vistrel2019"));
    // URLs reach the program only through a field code that passes them.
    EXPECT_TRUE(entry.contains("\nExec=Vistrel2019 %U\n"));
}
