/*
 * Exercises the editor's small themed controls, the split view, the fading segue and the stroked
 * text view by driving real widgets and reading back their state. Much of what is tested goes
 * through process-wide state: the shared theme manager, the standard user defaults and static
 * handlers for help, links, focus and fonts. The tests therefore set the theme or key they rely on
 * first, and clear handlers that capture locals before those locals go away. Events are mostly
 * sent directly, so results can be read at once; only layout and the dismissal fade need the event
 * loop.
 */
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Controls/DisabledTextLabel.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Controls/SmallEditorWidgets.h"
#include "QuorbitEditor/Controls/ThemedControls.h"
#include "QuorbitEditor/Controls/ThemedImageButtonCell.h"
#include "QuorbitEditor/Controls/ViewAtopSegue.h"
#include "QuorbitEditor/Controls/VistrelSplitView.h"
#include "TestSupport/TestSupport.h"

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {
// QImage compares by content, so two separate calls with the same colour give equal images, which
// the hover checks rely on.
QImage solid(QColor color) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}
} // namespace

TEST(ThemedControls, MajorVersionNumberAndDarkThemeKeys) {
    struct Case {
        QString text;
        std::optional<qint64> major;
    } cases[] = {
        {QStringLiteral("2019.1.8"), 2019},
        {QStringLiteral("19"), 19},
        {QStringLiteral("+7.2"), 7},
        {QStringLiteral("-3.1"), -3},
        {QString(), std::nullopt},
        {QStringLiteral("v2019.1"), std::nullopt},
        {QStringLiteral(" 2019.1"), std::nullopt},
        {QStringLiteral("99999999999999999999.1"), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
    };
    // The number is what stands before the first dot, with an optional sign. A leading space or
    // letter, a sign without digits and a value too large for qint64 all give no number, not 0 or
    // a clipped value.
    for (const Case& c : cases)
        EXPECT_EQ(majorVersionNumber(c.text), c.major) << c.text.toStdString();
    for (const char* dark : {"Dark", "DARK", "dark"})
        EXPECT_TRUE(isDarkThemeKey(QString::fromLatin1(dark)));
    // The whole key has to match apart from case; beginning with "dark" is not enough.
    for (const char* light : {"dark-blue", "darker", "Light", ""})
        EXPECT_FALSE(isDarkThemeKey(QString::fromLatin1(light)));
}

TEST(ThemedControls, ImagesFollowTheTheme) {
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
    ThemedImageButtonCell cell;
    cell.lightThemeImage = solid(Qt::white);
    cell.darkThemeImage = solid(Qt::black);
    cell.darkSelectedThemeImage = solid(Qt::red);
    const QImage previous = solid(Qt::green);
    cell.setAlternateImage(previous);
    // The images are plain fields, so assigning them draws nothing new by itself; this call
    // applies them for the current theme.
    cell.themeDidChange();
    EXPECT_EQ(cell.image(), cell.lightThemeImage);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Dark"));
    EXPECT_EQ(cell.image(), cell.darkThemeImage);
    // Only one of the two selected images: the alternate image stays as it was.
    EXPECT_EQ(cell.alternateImage(), previous);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));

    // A cell made in code follows the theme without any further call.
    ThemedImageButtonCell made;
    made.lightThemeImage = solid(Qt::white);
    made.darkThemeImage = solid(Qt::black);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Dark"));
    EXPECT_EQ(made.image(), made.darkThemeImage);
    // The theme is shared by the whole process, so going back to Light both checks the way back
    // and leaves a known theme for what follows.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
    EXPECT_EQ(made.image(), made.lightThemeImage);

    // Without a theme name the given image stays, and pressed it is tinted in the brand colour.
    ThemeableImageButton plain;
    plain.setUpButton();
    plain.setImage(solid(Qt::white));
    plain.setDown(true);
    // The source is solid white, so the tint must come out as exactly the brand colour at an inner
    // pixel.
    EXPECT_EQ(QColor(plain.imageToDraw().pixel(1, 1)),
              KRKThemeManager::sharedInstance().productBrandingColor());

    // A new name shows only after the next theme change.
    ThemeableImageButton named(QRect(0, 0, 18, 18), QStringLiteral("editor-helpIcon"));
    const QImage help = named.image();
    named.setImageThemeName(QStringLiteral("settings.gear"));
    EXPECT_EQ(named.image(), help);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Dark"));
    EXPECT_NE(named.image(), help);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));

    DisabledTextLabel label;
    label.setEnabled(false);
    EXPECT_EQ(label.alphaValue(), 0.5);
    label.setEnabled(true);
    EXPECT_EQ(label.alphaValue(), 1.0);

    // Starting with a word tells a launcher called with an empty tag from one that was not called
    // at all.
    QString opened = QStringLiteral("never");
    HelpButton::setHelpLauncher([&](const QString& tag) { opened = tag; });
    HelpButton* button = HelpButton::fromLayout();
    button->click();
    EXPECT_EQ(opened, QString());
    // The button from fromLayout has no parent here, so the test deletes it.
    delete button;
    // The launcher is static and holds a reference to the local string, so it must be gone before
    // the test returns.
    HelpButton::setHelpLauncher(nullptr);
}

TEST(SmallEditorWidgets, LinksHoverTitlesAndRows) {
    HyperlinkButton link;
    QUrl opened;
    HyperlinkButton::setURLOpener([&](const QUrl& url) { opened = url; });
    // Without a title or link of its own, the button shows a placeholder text and opens the
    // default address.
    link.setupButton();
    EXPECT_EQ(link.text(), QStringLiteral("missing title"));
    link.click();
    EXPECT_EQ(opened, HyperlinkButton::defaultLinkURL());
    HyperlinkButton::setURLOpener(nullptr);

    // Entering changes nothing while there is no hover image. The second enter comes without a
    // leave in between, and leaving must still bring back the blue image.
    KRVHoverButton hover;
    hover.image = solid(Qt::blue);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&hover, &enter);
    EXPECT_EQ(hover.image, solid(Qt::blue));
    hover.hoverImage = solid(Qt::red);
    QCoreApplication::sendEvent(&hover, &enter);
    EXPECT_EQ(hover.image, solid(Qt::red));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&hover, &leave);
    EXPECT_EQ(hover.image, solid(Qt::blue));

    QWidget window;
    BlackTitleView title(&window);
    title.setEditorWindow(&window);
    EXPECT_EQ(title.titleRectForDrawing(QRectF(0, 0, 100, 22)).topLeft(), QPointF(9, 2));
    // Once the window has this property, even with an empty string, the title's left edge moves
    // from 9 to 0; its top stays at 2.
    window.setProperty("representedFilename", QString());
    EXPECT_EQ(title.titleRectForDrawing(QRectF(0, 0, 100, 22)).topLeft(), QPointF(0, 2));

    HoverMatrix matrix;
    matrix.configureWithMatrix(0, QSizeF(100, 20));
    // A matrix without rows finds no cell at any point, so callers have to expect kNotFound.
    EXPECT_EQ(matrix.indexOfCellForMousePoint(QPointF(5, 5)), HoverMatrix::kNotFound);
    matrix.configureWithMatrix(3, QSizeF(100, 20));
    // With rows 20 high, y = 45 falls in the third one, 40 to 60, which is index 2.
    EXPECT_EQ(matrix.indexOfCellForMousePoint(QPointF(5, 45)), 2);
    // Three rows have the indexes 0 to 2, so 3 is out of range and row 0 ends up selected.
    matrix.setSelectedRow(3, false);
    EXPECT_EQ(matrix.selectedRow(), 0);
    const QPainterPath tag = HoverMatrix::newPathForRoundedRect(QRectF(0, 0, 100, 20), 5);
    // The outline begins one radius in from the top left corner, at x = 5.
    EXPECT_EQ(tag.elementAt(0), QPointF(5, 0));
    EXPECT_TRUE(tag.contains(QPointF(99, 10)) || tag.boundingRect().right() == 100);

    // Return hands the focus to the canvas; other keys do not.
    QWidget top;
    auto* field = new ReturnResponderTextField(&top);
    auto* canvas = new QWidget(&top);
    canvas->setFocusPolicy(Qt::StrongFocus);
    top.show();
    field->setFocus();
    ReturnResponderTextField::setCanvasViewProvider([canvas] { return canvas; });
    // The field is sent key releases, since the focus moves on the release of Return.
    QTest::keyRelease(field, Qt::Key_A);
    EXPECT_NE(top.focusWidget(), canvas);
    QTest::keyRelease(field, Qt::Key_Return);
    EXPECT_EQ(top.focusWidget(), canvas);
    // The provider is static and captures the canvas, which is destroyed together with its parent
    // window.
    ReturnResponderTextField::setCanvasViewProvider(nullptr);
}

TEST(VistrelSplitView, RemembersTheDividerAndKeepsTheGalleryFree) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    struct Case {
        QVariant stored;
        // In a height of 400 a stored 500 is held at 366, which leaves 34 below the divider; 120.7
        // loses its fraction, and with nothing stored the divider is at 0.
        int position;
    } cases[] = {{QVariant(500.0f), 366}, {QVariant(120.7f), 120}, {QVariant(), 0}};
    for (const Case& c : cases) {
        if (c.stored.isValid())
            defaults.setObject(c.stored, QStringLiteral("testSplit"));
        else
            defaults.removeObjectForKey(QStringLiteral("testSplit"));
        QWidget holder;
        auto* split = new VistrelSplitView(&holder);
        split->addWidget(new QWidget);
        split->addWidget(new QWidget);
        split->setUserDefaultsKey(QStringLiteral("testSplit"));
        split->awakeFromNib();
        EXPECT_EQ(split->positionForHeight(400), c.position);
        holder.resize(300, 400);
        holder.show();
        split->resize(300, 400);
        // The divider's sizes are read only after the pending show and layout events have run.
        QCoreApplication::processEvents();
        EXPECT_EQ(split->sizes().first(), c.position);
        // The help button belongs to the holder, beside the split view and not inside it.
        EXPECT_EQ(split->helpButton()->parentWidget(), &holder);
    }
    VistrelSplitView split;
    EXPECT_EQ(split.constrainMinCoordinate(0), 0.0);
    split.setHasGallery(true);
    EXPECT_EQ(split.constrainMinCoordinate(0), 68.0);
    split.setUserDefaultsKey(QStringLiteral("testSplit"));
    // This call also stores the position it returns under the defaults key, so the key must be set
    // first. None of the cases above stored 150.5, so the value read next comes from here.
    EXPECT_EQ(split.constrainSplitPosition(150.5), 150.5);
    EXPECT_FLOAT_EQ(defaults.floatForKey(QStringLiteral("testSplit")), 150.5f);
}

TEST(ViewAtopSegue, PresentsAtOnceAndRemovesAfterTheFade) {
    QWidget source;
    QObject notAView;
    auto* page = new QWidget;
    page->setGeometry(10, 10, 50, 40);
    int completions = 0;
    ViewAtopSegue refused(QStringLiteral("topic"), &notAView, page);
    refused.completionHandler = [&] { ++completions; };
    // A source that is not a widget makes perform give up without calling the completion handler;
    // the shared counter shows it again below, where it reaches only 1.
    refused.perform();
    EXPECT_EQ(completions, 0);

    ViewAtopSegue segue(QStringLiteral("topic"), &source, page);
    double opacityAtCompletion = -1;
    segue.completionHandler = [&] {
        ++completions;
        // The handler runs inside perform, with the fade still under way. The cast relies on the
        // page already having its opacity effect by then; without one it would give null.
        opacityAtCompletion =
            qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect())->opacity();
    };
    segue.perform();
    EXPECT_EQ(completions, 1);
    EXPECT_LT(opacityAtCompletion, 1.0);
    EXPECT_EQ(page->parentWidget(), &source);
    EXPECT_EQ(page->geometry(), QRect(10, 10, 50, 40));

    // The animator is a temporary that is gone after this statement, so the fade has to run on
    // without it. The page keeps its parent until the fade is over.
    ViewAtopAnimator().animateDismissal(page, &source);
    EXPECT_EQ(page->parentWidget(), &source);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return page->parentWidget() == nullptr; }));
    // Removal leaves the page without a parent, so no other widget deletes it.
    delete page;
}

TEST(StrokedTextView, EditingHidesTheOutlineAndDeletesToTheLineStart) {
    StrokedTextView view;
    QTextCharFormat stroked;
    stroked.setTextOutline(QPen(Qt::red, 3));
    QTextCursor cursor(view.document());
    cursor.insertText(QStringLiteral("plain "));
    cursor.insertText(QStringLiteral("outlined"), stroked);
    // Shown without the outline; the document keeps it.
    EXPECT_EQ(StrokedTextView::editingFormat(stroked).textOutline().style(), Qt::NoPen);
    QTextCursor probe(view.document());
    // "plain " takes six characters, so position 8 lies within the outlined word and reads its
    // stored format.
    probe.setPosition(8);
    EXPECT_EQ(probe.charFormat().textOutline().style(), Qt::SolidLine);
    // The layout's formats lie over the document's own for display, which is how the outline can
    // be hidden without changing the text.
    const QList<QTextLayout::FormatRange> shown = view.document()->firstBlock().layout()->formats();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().format.textOutline().style(), Qt::NoPen);

    view.moveCursor(QTextCursor::End);
    // Both words go in one stroke, because the deletion runs to the start of the line and not just
    // over the last word.
    QTest::keyClick(&view, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(view.toPlainText().isEmpty());

    QFont received;
    StrokedTextView::setFontChangeHandler([&](const QFont& font) { received = font; });
    view.changeFont(QFont(QStringLiteral("Liberation Serif"), 20));
    EXPECT_EQ(received.pointSize(), 20);
    StrokedTextView::setFontChangeHandler(nullptr);
}
