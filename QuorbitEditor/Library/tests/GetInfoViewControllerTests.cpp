// The Get Info panel of a PNG capture, a movie and a project: kind, size with its byte count,
// dimensions, duration or colour profile, the captured application, and the web address as a
// link only when it is one; renaming from the panel.
#include "QuorbitEditor/Library/GetInfoViewController.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Common/VistrelCommon/tests/MovieFixture.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "TestSupport/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A key as a person presses it: press and release delivered to the widget.
void keyClick(QWidget* widget, int key, const QString& text = QString()) {
    // sendEvent delivers the event before it returns and does not take ownership, so events on the
    // stack are enough and a test can check the outcome on its next line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Calls here come after the picture or movie has been written, since the attribute belongs to a
// file that already exists. The wrapped function takes the value before the attribute's name, the
// reverse of the order here.
void setAttribute(const QString& path, const char* attribute, const QString& value) {
    URLVistrelCommon1::setMetadataStringValue(path, value, QString::fromLatin1(attribute));
}

// One file of each kind is built with known properties, then a table gives what a panel opened on
// it must show. A row that differs in one property is thus a new entry in the table, not a new
// test.
TEST(GetInfoViewController, ShowsWhatEachKindOfCaptureIs) {
    QuorbitDocument::registerAll();
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString png = folder.filePath(QStringLiteral("shot.png"));
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // Set before saving, so that the PNG carries a profile for the panel's colour profile row to
    // show.
    image.setColorSpace(QColorSpace::SRgb);
    ASSERT_TRUE(image.save(png));
    setAttribute(png, CaptureMetadata::kApplicationNameAttribute, QStringLiteral("Firefox"));
    // The ampersand in the query must come back from valueOf as it was stored, not escaped for the
    // link's markup.
    setAttribute(png, CaptureMetadata::kWebURLAttribute,
                 QStringLiteral("https://example.test/page?a=1&b=2"));
    const QString movie = folder.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(writeTestMovie(movie, QSize(64, 48), 25, Qt::red));
    // An address of another scheme is shown as text, never as something to click.
    setAttribute(movie, CaptureMetadata::kWebURLAttribute, QStringLiteral("file:///etc/passwd"));
    const QString project = folder.filePath(QStringLiteral("board.vistproj"));
    {
        // The document lives only in this block: the panel later gets nothing but the path and has
        // to take its values from the written project.
        auto document = std::make_shared<ImageDocument>();
        QImage background(300, 200, QImage::Format_ARGB32_Premultiplied);
        background.fill(Qt::white);
        // Pixels, logical size and canvas are all 300 by 200, so the expected dimensions do not
        // depend on which of them the panel reads.
        document->setBackgroundImageRep(Platform::Bitmap(background, QSizeF(300, 200)));
        document->setCanvasSize(QSizeF(300, 200));
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
    }

    const struct {
        QString path;
        QString kind; // part of the kind text
        QString dimensions;
        QString duration; // empty: no duration row
        // Only whether a profile is shown is compared, not its name. The movie is the case without
        // one.
        bool colourProfile;
        // The movie and the project carry no application attribute, and the panel then shows
        // "General Capture".
        QString application;
        // The project has no stored address, which reads "Not Applicable" and is not a link.
        QString webAddress;
        bool link;
    } cases[] = {
        {png, "png", "120 x 80", "", true, "Firefox", "https://example.test/page?a=1&b=2", true},
        {movie, "mpeg-4", "64 x 48", "00:02", false, "General Capture", "file:///etc/passwd",
         false},
        {project, "project", "300 x 200", "", true, "General Capture", "Not Applicable", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.path).fileName().toStdString());
        // No callback is passed, because nothing is renamed in this loop.
        GetInfoViewController panel(c.path, {});
        EXPECT_TRUE(panel.showsRenameView());
        // The search is case-sensitive: the kind text must hold "png" in small letters.
        EXPECT_TRUE(panel.valueOf(QStringLiteral("Kind:")).contains(c.kind))
            << panel.valueOf("Kind:").toStdString();
        // This ties the row to the panel's own formatter; the next check looks at the byte count
        // independently of it, with the digits grouped as the default locale does. In an English
        // locale 12345 bytes would end in "(12,345 bytes)".
        EXPECT_EQ(panel.valueOf(QStringLiteral("Size:")),
                  GetInfoViewController::sizeText(QFileInfo(c.path).size()));
        EXPECT_TRUE(panel.valueOf(QStringLiteral("Size:"))
                        .endsWith(QStringLiteral("(%1 bytes)")
                                      .arg(QLocale().toString(QFileInfo(c.path).size()))));
        EXPECT_EQ(panel.valueOf(QStringLiteral("Dimensions:")), c.dimensions);
        // A null and an empty QString compare equal, so a missing row matches the table's empty
        // text.
        EXPECT_EQ(panel.valueOf(QStringLiteral("Duration:")), c.duration);
        EXPECT_EQ(!panel.valueOf(QStringLiteral("Color Profile:")).isEmpty(), c.colourProfile);
        EXPECT_EQ(panel.valueOf(QStringLiteral("Application:")), c.application);
        EXPECT_EQ(panel.valueOf(QStringLiteral("Web Address:")), c.webAddress);
        EXPECT_EQ(panel.webAddressIsLink(), c.link);
        EXPECT_EQ(panel.valueOf(QStringLiteral("Where:")), c.path);
        EXPECT_FALSE(panel.valueOf(QStringLiteral("Modified:")).isEmpty());
    }
}

// One panel goes through every step, so each also checks that the step before left it usable: two
// refusals, a rename, then a cancel.
TEST(GetInfoViewController, RenamesFromItsFieldAndEscapeCancels) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString path = folder.filePath(QStringLiteral("capture.png"));
    const QString taken = folder.filePath(QStringLiteral("Taken.png"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path));
    ASSERT_TRUE(image.save(taken));
    // One entry for each call of the callback: the full new path after a rename, or "canceled".
    // Declared before the panel, whose callback refers to it, so that it outlives the panel.
    QStringList calls;
    GetInfoViewController panel(path, [&](const QString& renamed, bool canceled) {
        calls << (canceled ? QStringLiteral("canceled") : renamed);
    });
    // A taken name: a message, both files stay.
    panel.renameField()->setText(QStringLiteral("Taken"));
    // The field holds the name without its extension: "Taken" becomes Taken.png, which exists.
    keyClick(panel.renameField(), Qt::Key_Return);
    EXPECT_EQ(panel.lockedMessage(), QStringLiteral("Name already exists"));
    EXPECT_TRUE(QFileInfo::exists(path));
    // A refused name is not reported to the callback at all, neither as a rename nor as a cancel.
    EXPECT_TRUE(calls.isEmpty());
    // A full stop: refused, and the field shows the present name again.
    panel.renameField()->setText(QStringLiteral("capture.final"));
    keyClick(panel.renameField(), Qt::Key_Return);
    EXPECT_EQ(panel.lockedMessage(), QStringLiteral("Name cannot contain . or /"));
    EXPECT_EQ(panel.renameField()->text(), QStringLiteral("capture"));
    EXPECT_TRUE(calls.isEmpty());
    panel.renameField()->setText(QStringLiteral("Meeting notes"));
    keyClick(panel.renameField(), Qt::Key_Return);
    // The extension is kept from the old file, though only "Meeting notes" was typed.
    const QString renamed = folder.filePath(QStringLiteral("Meeting notes.png"));
    EXPECT_EQ(calls, QStringList({renamed}));
    EXPECT_TRUE(QFileInfo::exists(renamed));
    // Escape reports a cancel; Return afterwards renames nothing.
    keyClick(&panel, Qt::Key_Escape);
    // "Later" is free and has no full stop, so only the cancel before it can be what stops this
    // rename.
    panel.renameField()->setText(QStringLiteral("Later"));
    keyClick(panel.renameField(), Qt::Key_Return);
    // Still two entries: the last Return added neither a rename nor a second cancel.
    EXPECT_EQ(calls, QStringList({renamed, QStringLiteral("canceled")}));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Later.png"))));
}

} // namespace
