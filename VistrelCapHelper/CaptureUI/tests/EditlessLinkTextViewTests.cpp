/*
 * Loads HTML instructions into the link text view from a temporary main bundle, then clicks on
 * words in the viewport and compares the links that were opened. The fixture points the bundle at
 * its own folder before asking for the resources path, writes the document there and sets three
 * handlers. All three append to one shared list, so its entries follow the order of the clicks.
 * Each test loads the document itself before it looks up a point or reads the text.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/tests/BundleTestAccess.h"
#include "VistrelCapHelper/CaptureUI/EditlessLinkTextView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// A bundle of the test's own with one instructions document; the links' handlers recorded.
class EditlessLinkTextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        Platform::BundleTestAccess::setMainRoot(root.path());
        resources = Platform::Bundle::main().resourcesPath();
        QDir().mkpath(resources);
        // The second address starts with two spaces and must still reach the redirect handler as
        // plain "connect". The last two links share one address on purpose.
        write("Instructions.html",
              "<p>Read <a href='VistrelHelpAnchor:CONNECT_HELP'>the help</a> or "
              "<a href='  vistrelredirecttag:connect'>the page</a> or "
              "<a href='https://example.com/a'>the site</a> and "
              "<a href='https://example.com/a'>again</a>.</p>");
        view.setLinkHandlers({[this](const QString& tag) { opened << "help " + tag; },
                              [this](const QString& tag) { opened << "redirect " + tag; },
                              [this](const QUrl& url) { opened << "open " + url.toString(); }});
        view.resize(600, 200);
        view.show();
    }
    void TearDown() override { Platform::BundleTestAccess::setMainRoot(QString()); }
    void write(const QString& name, const QByteArray& text) {
        // Leaving the function destroys the QFile, which flushes and closes it, so the view can
        // then read the whole document.
        QFile file(resources + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The middle of the first character of `text` in the viewport.
    QPoint at(const QString& text) {
        const QTextCursor found = view.document()->find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor start(view.document());
        // One position past the start puts the caret between the first two characters, so the
        // point lies inside the link and not on its border with the text before it.
        start.setPosition(found.selectionStart() + 1);
        return view.cursorRect(start).center();
    }
    void click(const QPoint& press, const QPoint& release) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, release);
    }

    QTemporaryDir root;
    QString resources;
    EditlessLinkTextView view;
    QStringList opened;
};

TEST_F(EditlessLinkTextViewTest, APressAndReleaseOnOneLinkOpensItByItsKindAndNothingElseDoes) {
    ASSERT_TRUE(view.setTextFromFileResource("Instructions.html", Qt::red));
    click(at("the help"), at("the help"));
    click(at("the page"), at("the page"));
    click(at("the site"), at("the site"));
    EXPECT_EQ(opened,
              (QStringList{"help CONNECT_HELP", "redirect connect", "open https://example.com/a"}));
    opened.clear();
    // Another link of the same address, plain text, or a press elsewhere: nothing.
    click(at("the site"), at("again"));
    click(at("Read"), at("the help"));
    click(at("the help"), at("Read"));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
    EXPECT_FALSE(view.linkAtPoint(at("Read")).has_value());
}

TEST_F(EditlessLinkTextViewTest,
       AMissingResourceLeavesTheViewEmptyAndASecondDocumentReplacesTheFirst) {
    ASSERT_TRUE(view.setTextFromFileResource("Instructions.html", Qt::red));
    write("Other.html", "<p>Only <a href='https://example.com/b'>this</a>.</p>");
    ASSERT_TRUE(view.setTextFromFileResource("Other.html", QColor(0, 0, 255)));
    EXPECT_FALSE(view.toPlainText().contains("Read"));
    // The colour is written alpha first: QColor(0, 0, 255) is opaque, so it becomes ff for alpha,
    // 00 for red, 00 for green and ff for blue.
    EXPECT_TRUE(view.document()->defaultStyleSheet().contains("#ff0000ff"));
    EXPECT_FALSE(view.setTextFromFileResource("Missing.html", Qt::red));
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

} // namespace
