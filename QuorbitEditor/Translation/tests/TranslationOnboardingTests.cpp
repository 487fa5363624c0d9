// The translation help: the topic list, the steps page laid over it, paging and closing.
#include "QuorbitEditor/Translation/TranslationOnboarding.h"

#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKDotControl.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Media/tests/MovieFixtures.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMediaPlayer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// A row's height is the area of its text on one line divided by 300, at least 20, cut to a whole
// number, plus 25. A text of 700 by 16 gives 11200 / 300 = 37.3 and so 37 + 25 = 62; one of 180 by
// 16 gives 9.6, which is raised to 20 and ends at 45.
TEST(TranslationOnboarding, StepRowsAreAsHighAsTheirTextsAreaAndNeverBelow45) {
    // The expected heights hold only if this is the font that heightOfRow measures with: the
    // general system font at 13 points.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(13);
    const QFontMetrics metrics(font);
    for (const QStringList& topic : TranslationOnboardingContentController::onboardingContent())
        for (const QString& step : topic) {
            const QSize size = metrics.size(Qt::TextSingleLine, step);
            EXPECT_EQ(TranslationOnboardingContentController::heightOfRow(step),
                      int(std::max(size.width() * size.height() / 300.0, 20.0)) + 25)
                << step.toStdString();
            EXPECT_GE(TranslationOnboardingContentController::heightOfRow(step), 45);
        }
    const int shortStep = TranslationOnboardingContentController::heightOfRow(
        QStringLiteral("Click the Translate button."));
    const int longStep = TranslationOnboardingContentController::heightOfRow(
        QStringLiteral("Send the file to a language service provider for translation or add the "
                       "translations yourself."));
    EXPECT_GT(longStep, shortStep);
    // Two letters stay far below the minimum area, so this row has exactly the lowest height.
    EXPECT_EQ(TranslationOnboardingContentController::heightOfRow(QStringLiteral("Go")), 45);
}

TEST(TranslationOnboarding, ATopicOpensItsStepsPageWhichPagesAndClosesThePopover) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* help = new TranslationOnboardingViewController;
    // A guarded pointer, because closing may delete the pop-over. It then reads as null, which the
    // last check of this test accepts.
    QPointer<KRKPopover> popover = KRKPopover::popoverForViewController(help);
    help->setPopover(popover);
    popover->showRelativeToRect(QRect(380, 500, 40, 20), &window, KRKPopover::Edge::MinY);
    ASSERT_EQ(help->tableView()->rowCount(), 2);
    EXPECT_EQ(
        help->tableView()->cellWidget(0, 0)->findChild<QLabel*>(QStringLiteral("label"))->text(),
        QStringLiteral("Extract callouts or text annotations for translation"));
    EXPECT_EQ(help->tableView()
                  ->cellWidget(1, 0)
                  ->findChild<QLabel*>(QStringLiteral("numberLabel"))
                  ->text(),
              QStringLiteral("2"));

    // The import topic, chosen twice in quick succession: one page.
    help->tableView()->selectRow(1);
    // Clearing the selection makes the second selectRow a real change. Without it the row would
    // still be selected and nothing new would be signalled.
    help->tableView()->clearSelection();
    help->tableView()->selectRow(1);
    EXPECT_EQ(help->findChildren<TranslationOnboardingContentController*>().size(), 1);
    TranslationOnboardingContentController* page = help->contentController();
    ASSERT_TRUE(page);
    // Topics count from zero, like the table rows, while the number labels on screen start at one.
    EXPECT_EQ(page->currentOnboardingContent(), 1);
    EXPECT_FALSE(page->previousButton()->isHidden());
    // Import is the last topic, so its forward button finishes instead of paging on.
    EXPECT_EQ(page->nextButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(page->headerText()->text(),
              QStringLiteral("Import translations\nto generate localized images"));
    EXPECT_EQ(page->dotControl()->selectedDot(), 1);
    ASSERT_EQ(page->tableView()->rowCount(), 3);
    EXPECT_EQ(page->tableView()
                  ->cellWidget(0, 0)
                  ->findChild<QLabel*>(QStringLiteral("numberLabel"))
                  ->text(),
              QStringLiteral("1."));
    EXPECT_EQ(
        page->tableView()->cellWidget(2, 0)->findChild<QLabel*>(QStringLiteral("label"))->text(),
        QStringLiteral("Click Import. Your captures have been tagged with your project name and "
                       "sorted by language."));
    // The table must use the computed height for its rows, or longer steps would be cut off.
    EXPECT_EQ(page->tableView()->rowHeight(1),
              TranslationOnboardingContentController::heightOfRow(
                  QStringLiteral("Select the translated .xliff file from your computer.")));
    EXPECT_EQ(help->size(), page->size()) << "the pop-over follows the page";
    EXPECT_FALSE(page->player()) << "no video shipped: the player area stays empty";

    // Previous pages in place; back on the list the pop-over is width x 200 and the row free.
    page->previousButton()->click();
    EXPECT_EQ(page->currentOnboardingContent(), 0);
    EXPECT_TRUE(page->previousButton()->isHidden());
    EXPECT_EQ(page->nextButton()->text(), QStringLiteral("Next"));
    EXPECT_EQ(page->tableView()->rowCount(), 4);
    page->dismiss();
    // Lets the event loop run once, so that the work left over from dismissing the page is done
    // before the list is looked at.
    QTest::qWait(0);
    EXPECT_FALSE(help->transitioningViews());
    EXPECT_EQ(help->height(), TranslationOnboardingViewController::kListHeight);
    // With no row left selected, choosing the same topic again counts as a change and opens its
    // page again.
    EXPECT_TRUE(help->tableView()->selectionModel()->selectedRows().isEmpty());

    // Extract, Next to import in place, then Done closes the whole pop-over.
    help->tableView()->selectRow(0);
    // The page is fetched anew, because the one used above was dismissed and its pointer must not
    // be used any more.
    page = help->contentController();
    ASSERT_TRUE(page);
    // The same button has two jobs: on the extract topic it moves on within the page, and on the
    // import topic the second click closes the pop-over.
    page->nextButton()->click();
    EXPECT_EQ(page->currentOnboardingContent(), 1);
    page->nextButton()->click();
    QTest::qWait(0);
    // Deleted or merely hidden, both count as closed.
    EXPECT_TRUE(!popover || !popover->isShown());
}

TEST(TranslationOnboarding, AVideoBesideTheStepsLoopsWhileItsPageShowsAndStopsForATopicWithout) {
    // The FFmpeg back end, which decodes what the project's own encoder writes; the test
    // machine's GStreamer lacks the elements its player needs.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QTemporaryDir videos;
    ASSERT_TRUE(
        MovieFixtures::writeCodedMovie(videos.filePath(QStringLiteral("ExtractMAC.mp4")), 30, 30));
    // The folder is shared by all pages and has to be set before the topic is chosen, because
    // choosing it is what loads the video.
    TranslationOnboardingContentController::setVideoFolder(videos.path());
    TranslationOnboardingViewController list;
    list.show();
    // Declared after its parent, so it is destroyed first. In the other order the parent would try
    // to delete an object on the stack.
    TranslationOnboardingContentController page(&list);
    page.setCurrentOnboardingContent(0);
    page.show();
    QMediaPlayer* player = page.player();
    ASSERT_TRUE(player);
    // A one-second movie: once it has played past its middle and starts over while still
    // playing, it loops.
    qint64 furthest = 0;
    bool startedOver = false;
    // A restart is a clear jump back from beyond the middle. With 900 ms reached, a position of
    // 100 counts, since 100 + 300 is below 900, while 700 does not and passes for jitter.
    QObject::connect(player, &QMediaPlayer::positionChanged, &page, [&](qint64 position) {
        if (furthest > 500 && position + 300 < furthest)
            startedOver = true;
        furthest = std::max(furthest, position);
    });
    QElapsedTimer clock;
    clock.start();
    // Ends on a restart, on a player error or after a minute. The checks below tell these apart,
    // and the message gives the furthest position reached.
    while (!startedOver && player->error() == QMediaPlayer::NoError && clock.elapsed() < 60000)
        QTest::qWait(20);
    EXPECT_EQ(player->error(), QMediaPlayer::NoError) << player->errorString().toStdString();
    EXPECT_TRUE(startedOver) << "furthest " << furthest;
    // Still playing after the restart: the movie looped and did not just rewind and stop.
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);

    // The import topic ships no video here: the extract video does not play on under it.
    page.setCurrentOnboardingContent(1);
    // The player fetched for the first topic is asked again, so it has to stay alive across the
    // change of topic.
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
    // The folder outlives this test, so it is reset for the tests that run after it in the same
    // process.
    TranslationOnboardingContentController::setVideoFolder(QString());
}
