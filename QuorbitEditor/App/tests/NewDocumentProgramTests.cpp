// The new document the built editor opens at its start, as a person meets it: nothing is
// written for it until it is changed, and a save shows in the window's title where it went.
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace EditorDesktop;

namespace {

QStringList projectsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.vistproj")}, QDir::Files, QDir::Name);
}

QString autosaveFolder() {
    return AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
}

} // namespace

TEST(NewDocumentProgram, StartsAndQuitsWithAnUntouchedDocumentWriteNothingIntoTheAutosaveFolder) {
    const QStringList before = projectsIn(autosaveFolder());
    // Twice: a second start finds the folder as the first left it.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EditorProcess editor({});
        const quint32 main = waitForMainWindow(editor.pid());
        ASSERT_NE(main, 0u);
        // The window is up with its canvas: what a start does to the folder has been done.
        ASSERT_TRUE(waitFor([&] { return !screenshotOf(main).isNull(); }));
        ASSERT_TRUE(editor.quit(main));
        EXPECT_EQ(editor.process().exitCode(), 0);
        EXPECT_EQ(projectsIn(autosaveFolder()), before) << "an untouched document is never written";
    }
}

TEST(NewDocumentProgram, AShapeDrawnOnTheNewDocumentIsSavedByCtrlSAndTheTitleNamesTheFile) {
    QuorbitAnnotations::registerAll();
    const QStringList before = projectsIn(autosaveFolder());
    EditorProcess editor({});
    const quint32 main = waitForMainWindow(editor.pid());
    ASSERT_NE(main, 0u);
    const QRect frame = windowGeometry(main);
    // The Shape tool, and a drag over the middle of the canvas.
    keyTo(main, "ctrl+shift+r");
    const QPoint centre = frame.center() - QPoint(120, 0);
    dragOnScreen(centre - QPoint(60, 40), centre + QPoint(60, 40), 8);
    // Nothing is written yet (the unsaved-documents timer waits 15 seconds): the title names
    // no file.
    EXPECT_EQ(windowName(main), QStringLiteral("Vistrel 2019"));
    EXPECT_EQ(projectsIn(autosaveFolder()), before);
    keyTo(main, "ctrl+s");
    QString written;
    ASSERT_TRUE(waitFor([&] {
        for (const QString& name : projectsIn(autosaveFolder()))
            if (!before.contains(name) &&
                !savedObjectsOf<ShapeGraphic>(QDir(autosaveFolder()).filePath(name)).isEmpty())
                written = name;
        return !written.isEmpty();
    })) << "the drawn shape is in a new project of the autosave folder";
    const QString shown = QFileInfo(written).completeBaseName();
    EXPECT_TRUE(waitFor([&] { return windowName(main) == shown; }))
        << "title \"" << windowName(main).toStdString() << "\", file " << written.toStdString();
    ASSERT_TRUE(editor.quit(main));
    QFile::remove(QDir(autosaveFolder()).filePath(written));
}
