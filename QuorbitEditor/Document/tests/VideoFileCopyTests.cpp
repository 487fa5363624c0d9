// A video written out for a drop or a paste is copied on a worker under the "Copying
// video..." sheet: the window goes on while it runs, Cancel stops it, and no partial movie is
// left behind. The source is a pipe the test feeds, so the copy runs exactly as long as the
// test wants.
#include "QuorbitEditor/Document/WholeDocPasteboardProvider.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// The sheet, once it shows.
QDialog* copyingSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Copying video..."))
                return dialog;
    }
    return nullptr;
}

// Feeds the pipe `before` blocks, and `after` more once `release()` is called.
struct Feeder {
    Feeder(const QString& fifo, int before, int after) {
        thread = std::thread([this, fifo, before, after] {
            QFile out(fifo);
            if (!out.open(QIODevice::WriteOnly))
                return;
            const QByteArray block(64 * 1024, 'v');
            for (int i = 0; i < before; ++i)
                out.write(block), fed += block.size();
            out.flush();
            released.wait();
            for (int i = 0; i < after; ++i)
                out.write(block), fed += block.size();
        });
    }
    ~Feeder() {
        release();
        thread.join();
    }
    void release() {
        std::call_once(releasedOnce, [this] { releasing.set_value(); });
    }
    std::promise<void> releasing;
    std::shared_future<void> released = releasing.get_future().share();
    std::once_flag releasedOnce;
    std::atomic<qint64> fed{0};
    std::thread thread;
};

} // namespace

TEST(VideoFileCopy, TheCopyRunsUnderTheSheetAndCancelLeavesNoPartialMovie) {
    struct Case {
        const char* name;
        bool cancel;
    };
    for (const Case c : {Case{"copied whole", false}, Case{"cancelled", true}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TemporaryFolder folder;
        const QString fifo = folder.file(QStringLiteral("recording.mp4"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString copy = folder.file(QStringLiteral("Dropped.mp4"));
        Feeder feeder(fifo, 3, 2);
        // What a person does while the copy waits on the rest of the movie: sees the sheet,
        // and presses Cancel or lets it go on.
        bool sawSheet = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QDialog* sheet = copyingSheet();
            if (!sheet)
                return;
            sawSheet = true;
            look.stop();
            if (c.cancel) {
                for (QPushButton* button : sheet->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Cancel"))
                        button->click();
            }
            feeder.release();
        });
        look.start(10);
        const bool copied = WholeDocPasteboardProvider::copyVideoFile(fifo, copy);
        EXPECT_TRUE(sawSheet);
        EXPECT_EQ(copied, !c.cancel);
        if (c.cancel) {
            EXPECT_FALSE(QFileInfo::exists(copy)) << "a partial copy was left";
        } else {
            EXPECT_EQ(QFileInfo(copy).size(), 5 * 64 * 1024);
        }
    }
}

TEST(VideoFileCopy, ASourceThatCannotBeReadLeavesNothingAndNeverReplacesAFile) {
    TestSupport::TemporaryFolder folder;
    const QString copy = folder.file(QStringLiteral("Dropped.mp4"));
    EXPECT_FALSE(WholeDocPasteboardProvider::copyVideoFile(folder.file(QStringLiteral("gone.mp4")),
                                                           copy, false));
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Something already at the destination stays as it was.
    TestSupport::writeFile(folder.file(QStringLiteral("movie.mp4")), "the movie");
    TestSupport::writeFile(copy, "the user's own file");
    EXPECT_FALSE(WholeDocPasteboardProvider::copyVideoFile(folder.file(QStringLiteral("movie.mp4")),
                                                           copy, false));
    EXPECT_EQ(TestSupport::readFile(copy), QByteArray("the user's own file"));
}
