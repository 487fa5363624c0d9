// Naming a language: the chooser's label, the modal window's answer, and the language of
// library files as the file-bound chooser shows and writes it.
#include "QuorbitEditor/Translation/ChooseLanguageWindowController.h"
#include "QuorbitEditor/Translation/EditLanguageViewController.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Libraries/KorvaneKit/KRKButton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The attribute that holds a file's language. The helpers below read and write it directly, so the
// tests compare what is stored in the file and not what the editor reports.
const QString kLanguage = QString::fromLatin1(CaptureMetadata::kLanguageCodeAttribute);

// Passing nullopt leaves the file without the attribute altogether, which is the case of a project
// whose language was never set.
QString fileWithLanguage(const QDir& dir, const QString& name, const std::optional<QString>& code) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.close();
    if (code)
        URLVistrelCommon1::setMetadataStringValue(path, *code, kLanguage);
    return path;
}

std::optional<QString> languageOf(const QString& path) {
    return URLVistrelCommon1::metadataStringValueForKey(path, kLanguage);
}

} // namespace

TEST(LanguageChooser, TheLabelNamesThePickOrShowsAPlaceholder) {
    // The names of languages are expected in English below, so the locale is fixed and the result
    // does not depend on the machine running the test.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    LanguageChooserViewController chooser;
    EXPECT_EQ(chooser.languageLabel()->text(), QStringLiteral("Choose a Language"));
    chooser.languagePicker()->pickLanguageCode(QStringLiteral("fr"));
    EXPECT_EQ(chooser.currentLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(chooser.languageLabel()->text(), QStringLiteral("French"));
    // Calls the chooser directly with a made-up code, without going through the picker, to reach
    // the text for a language that cannot be named.
    chooser.languageChanged(QStringLiteral("qqz"));
    EXPECT_EQ(chooser.languageLabel()->text(), QStringLiteral("Unknown Language"));
}

TEST(LanguageChooser, TheWindowAnswersStopWithThePickAndAbortWithNothing) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // pick is the code chosen while the window is open, empty for none; ok selects the way out;
    // response and selected are what exec() and selectedLanguage() must then give.
    struct Case {
        const char* name;
        QString pick;
        bool ok;
        int response;
        QString selected;
    };
    // The second case shows that Cancel drops a pick already made. The third shows that the
    // response alone does not prove a choice: OK can return the stop code with an empty language.
    const QList<Case> cases = {
        {"OK after a pick", QStringLiteral("de"), true, ChooseLanguageWindowController::kStopCode,
         QStringLiteral("de")},
        {"Cancel after a pick", QStringLiteral("de"), false,
         ChooseLanguageWindowController::kAbortCode, QString()},
        {"OK with nothing picked", QString(), true, ChooseLanguageWindowController::kStopCode,
         QString()},
    };
    for (const Case& c : cases) {
        ChooseLanguageWindowController window;
        EXPECT_TRUE(window.isCodeEmpty()) << c.name;
        EXPECT_FALSE(window.okButton()->isEnabled()) << c.name;
        // exec() blocks, so the actions are queued beforehand and run inside its event loop. The
        // captures by reference hold because exec() returns within the same turn of the loop.
        QTimer::singleShot(0, &window, [&] {
            if (!c.pick.isEmpty()) {
                window.chooserViewController()->languagePicker()->pickLanguageCode(c.pick);
                EXPECT_FALSE(window.isCodeEmpty()) << c.name;
                EXPECT_TRUE(window.okButton()->isEnabled()) << c.name;
            }
            // OK is pressed through its action: the binding keeps the button off until a pick.
            c.ok ? window.okClicked() : window.cancelButton()->click();
        });
        EXPECT_EQ(window.exec(), c.response) << c.name;
        EXPECT_EQ(window.selectedLanguage(), c.selected) << c.name;
    }
    // Closing the window is Cancel.
    ChooseLanguageWindowController window;
    QTimer::singleShot(0, &window, [&] { window.reject(); });
    // Rejecting the dialog must give the abort code of this class, the same answer as the Cancel
    // button.
    EXPECT_EQ(window.exec(), ChooseLanguageWindowController::kAbortCode);
}

TEST(EditLanguage, ShowsTheCommonLanguageOfTheProjectsOnly) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // The files cover the distinctions the cases need: two different languages, one language
    // twice, a project without any, and an image that does carry a language but is not a project.
    const QString de = fileWithLanguage(folder, QStringLiteral("A.vistproj"), QStringLiteral("de"));
    const QString fr = fileWithLanguage(folder, QStringLiteral("B.vistproj"), QStringLiteral("fr"));
    const QString fr2 =
        fileWithLanguage(folder, QStringLiteral("C.vistproj"), QStringLiteral("fr"));
    const QString none = fileWithLanguage(folder, QStringLiteral("D.vistproj"), std::nullopt);
    const QString image = fileWithLanguage(folder, QStringLiteral("E.png"), QStringLiteral("fr"));
    // edited lists the files the editor keeps out of those given, label is the text shown, and
    // picked is the code preselected in the picker, empty when there is no common one.
    struct Case {
        const char* name;
        QStringList files;
        QStringList edited;
        QString label;
        QString picked;
    };
    // A missing language counts as a different one: "fr" beside none gives "Multiple Languages",
    // while a file without a language on its own gives "Unknown Language". Images are dropped
    // before the comparison, so the French image beside the German project still shows German, and
    // an image alone leaves nothing to edit and shows the placeholder.
    const QList<Case> cases = {
        {"two languages", {de, fr}, {de, fr}, QStringLiteral("Multiple Languages"), QString()},
        {"one language twice",
         {fr, fr2},
         {fr, fr2},
         QStringLiteral("French"),
         QStringLiteral("fr")},
        {"one file without a language",
         {none},
         {none},
         QStringLiteral("Unknown Language"),
         QString()},
        {"one with and one without",
         {fr, none},
         {fr, none},
         QStringLiteral("Multiple Languages"),
         QString()},
        {"a project and an image",
         {image, de},
         {de},
         QStringLiteral("German"),
         QStringLiteral("de")},
        {"an image alone", {image}, {}, QStringLiteral("Choose a Language"), QString()},
    };
    for (const Case& c : cases) {
        EditLanguageViewController editor(c.files);
        EXPECT_EQ(editor.currentFileURLs(), c.edited) << c.name;
        EXPECT_EQ(editor.languageLabel()->text(), c.label) << c.name;
        EXPECT_EQ(editor.languagePicker()->currentLanguageCode(), c.picked) << c.name;
    }
}

TEST(EditLanguage, WritesOnlyAPickedLanguageAndOnlyWhereItDiffers) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString de = fileWithLanguage(folder, QStringLiteral("A.vistproj"), QStringLiteral("de"));
    const QString fr = fileWithLanguage(folder, QStringLiteral("B.vistproj"), QStringLiteral("fr"));
    {
        // Opened and closed over two languages without a pick: both keep their own.
        EditLanguageViewController editor({de, fr});
        editor.show();
        editor.hide();
    }
    EXPECT_EQ(languageOf(de), QStringLiteral("de"));
    EXPECT_EQ(languageOf(fr), QStringLiteral("fr"));

    // Declared outside the scope of the editor so that it outlives it: the lambda holds a
    // reference and may still be called while the editor is being destroyed.
    QStringList written;
    {
        EditLanguageViewController editor({de, fr});
        QObject::connect(&editor, &EditLanguageViewController::languageWritten,
                         [&](const QStringList& files) { written += files; });
        // The pick applies to both files, but B already holds "fr". Only A changes, from "de" to
        // "fr", so the signal must name A alone.
        editor.languagePicker()->pickLanguageCode(QStringLiteral("fr"));
        editor.show();
        editor.hide();
        EXPECT_EQ(written, QStringList{de}) << "the file already in French is left alone";
    }
    // Hiding and then destroying the editor are two chances to write. The list must still hold a
    // single entry after both.
    EXPECT_EQ(written, QStringList{de}) << "nothing written twice when the view goes away";
    EXPECT_EQ(languageOf(de), QStringLiteral("fr"));
    EXPECT_EQ(languageOf(fr), QStringLiteral("fr"));
    // The two files started with different languages and now share one, so the common code is no
    // longer empty.
    EXPECT_EQ(EditLanguageViewController::commonLanguageCode({de, fr}), QStringLiteral("fr"));
}
