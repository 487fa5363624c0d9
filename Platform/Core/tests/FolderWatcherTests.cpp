/*
 * Tests how raw inotify bytes are turned into changes of a folder's entries. The reader is driven
 * with hand-built buffers, which lets a test choose exactly where one read ends and the next
 * begins; the last test runs the whole watcher on a real folder. The heart of it is pairing: the
 * two halves of a rename share a cookie, and a first half that ends a read is held until the next
 * read, or the end of the wait, shows whether it was a rename or a move out.
 */
#include "Platform/Core/FolderWatcher.h"

#include "TestSupport/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <sys/inotify.h>

#include <cstdio>
#include <cstring>
#include <ostream>

#include <gtest/gtest.h>

using Platform::FolderChangeReader;
using Change = Platform::FolderWatcher::Change;
using Item = FolderChangeReader::Item;

namespace {

const QString kFolder = QStringLiteral("/watched");

// The cookie ties the two halves of a move together and is 0 for other events. The name is null
// for a queue overflow, which concerns no single entry.
struct Event {
    uint32_t mask;
    uint32_t cookie;
    const char* name;
};

// The bytes one read of an inotify descriptor gives for these events: each name padded with
// NULs, as the kernel pads it.
QByteArray bytesOf(const QList<Event>& events) {
    QByteArray bytes;
    for (const Event& e : events) {
        // Counts the closing NUL and rounds up to a multiple of 16. "a.tmp" needs 6 bytes and
        // takes 16, a name of 15 characters just fits in 16, and one of 16 characters takes 32. An
        // event without a name has length 0, so the next header follows directly.
        const uint32_t length = e.name ? uint32_t((std::strlen(e.name) + 1 + 15) / 16 * 16) : 0;
        inotify_event header{};
        header.wd = 1;
        header.mask = e.mask;
        header.cookie = e.cookie;
        header.len = length;
        // The size of inotify_event does not include its trailing name, so the padded name is
        // appended separately. A reader finds the next event by stepping over the header and then
        // len bytes.
        bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
        QByteArray name(int(length), '\0');
        if (e.name)
            std::memcpy(name.data(), e.name, std::strlen(e.name));
        bytes.append(name);
    }
    return bytes;
}

// Builds an expected change with full paths. Without a name the path stays empty, as for an
// overflow, and the new path is filled only for a rename.
Item item(Change change, const char* name, const char* newName = nullptr) {
    return {change, name ? kFolder + QLatin1Char('/') + QLatin1String(name) : QString(),
            newName ? kFolder + QLatin1Char('/') + QLatin1String(newName) : QString()};
}

} // namespace

namespace Platform {
// GoogleTest finds this through argument-dependent lookup, so it has to be in the namespace of the
// printed type. Without it a failed comparison would show the items in a far less readable form.
void PrintTo(const FolderChangeReader::Item& i, std::ostream* out) {
    *out << '{' << int(i.change) << ' ' << i.path.toStdString() << ' ' << i.newPath.toStdString()
         << '}';
}
} // namespace Platform

// Each case's reads in turn; with `waitEnds` the watcher then stops waiting for a held half.
TEST(FolderChangeReader, PairsARenamesHalvesWithinAReadAndAcrossTwoAndGivesUpOnlyForAMoveOut) {
    // The outer list holds the reads and each inner list the events of one read, so the same
    // events grouped differently make a different case.
    struct Case {
        const char* what;
        QList<QList<Event>> reads;
        bool waitEnds;
        QList<Item> expected;
    };
    // What a held half turns out to be is reported before the other events of the read that
    // settles it. In the third case the read holds the creation of b and then the second half, yet
    // the rename comes first. Cookies decide the pairing, not adjacency: a first half with 7
    // followed by a second half with 8 gives a removal and a move in.
    const QList<Case> cases = {
        {"both halves in one read",
         {{{IN_MOVED_FROM, 7, "a.tmp"}, {IN_MOVED_TO, 7, "a.png"}}},
         false,
         {item(Change::Renamed, "a.tmp", "a.png")}},
        {"a read ends between the halves",
         {{{IN_CREATE, 0, "a.tmp"}, {IN_CLOSE_WRITE, 0, "a.tmp"}, {IN_MOVED_FROM, 7, "a.tmp"}},
          {{IN_MOVED_TO, 7, "a.png"}}},
         false,
         {item(Change::Created, "a.tmp"), item(Change::Written, "a.tmp"),
          item(Change::Renamed, "a.tmp", "a.png")}},
        {"another entry's event comes between the halves of a split pair",
         {{{IN_MOVED_FROM, 7, "a.tmp"}}, {{IN_CREATE, 0, "b"}, {IN_MOVED_TO, 7, "a.png"}}},
         false,
         {item(Change::Renamed, "a.tmp", "a.png"), item(Change::Created, "b")}},
        {"a move out ends the read and the wait ends",
         {{{IN_MOVED_FROM, 7, "a.png"}}},
         true,
         {item(Change::Removed, "a.png")}},
        {"a move out ends the read and the next read does not hold its partner",
         {{{IN_MOVED_FROM, 7, "a.png"}}, {{IN_CREATE, 0, "b"}}},
         false,
         {item(Change::Removed, "a.png"), item(Change::Created, "b")}},
        {"a move out, then a move in of another rename",
         {{{IN_MOVED_FROM, 7, "a.png"}}, {{IN_MOVED_TO, 8, "b.png"}}},
         false,
         {item(Change::Removed, "a.png"), item(Change::MovedIn, "b.png")}},
        {"a move out in the middle of a read",
         {{{IN_MOVED_FROM, 7, "a.png"}, {IN_DELETE, 0, "b"}}},
         false,
         {item(Change::Removed, "a.png"), item(Change::Removed, "b")}},
        {"a lone move in", {{{IN_MOVED_TO, 9, "c.png"}}}, false, {item(Change::MovedIn, "c.png")}},
        {"two renames split after each first half",
         {{{IN_MOVED_FROM, 1, "a"}},
          {{IN_MOVED_TO, 1, "b"}, {IN_MOVED_FROM, 2, "c"}},
          {{IN_MOVED_TO, 2, "d"}}},
         false,
         {item(Change::Renamed, "a", "b"), item(Change::Renamed, "c", "d")}},
        {"a lost queue after a held half",
         {{{IN_MOVED_FROM, 7, "a.png"}}, {{IN_Q_OVERFLOW, 0, nullptr}}},
         false,
         {item(Change::Removed, "a.png"), item(Change::Overflow, nullptr)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One reader serves all reads of a case, because it carries the held half from one to the
        // next. Each case gets a new one, so nothing held leaks into the following case.
        FolderChangeReader reader(kFolder);
        QList<Item> got;
        for (const QList<Event>& read : c.reads) {
            const QByteArray bytes = bytesOf(read);
            got += reader.read(bytes.constData(), bytes.size());
        }
        if (c.waitEnds) {
            EXPECT_TRUE(reader.holding());
            got += reader.takeHeld();
        }
        // Applies to the cases without waitEnds, whose last read must have settled everything. In
        // the others the held half was taken just above.
        EXPECT_FALSE(reader.holding() && !c.waitEnds) << "a half still waits";
        EXPECT_EQ(got, c.expected);
    }
}

// A rename's first half, held at the end of a read, is reported with nothing else until the
// next read decides what it was.
TEST(FolderChangeReader, AFirstHalfThatEndsAReadIsHeldBackUntilTheNextRead) {
    FolderChangeReader reader(kFolder);
    const QByteArray first = bytesOf({{IN_CLOSE_WRITE, 0, "b"}, {IN_MOVED_FROM, 7, "a.tmp"}});
    EXPECT_EQ(reader.read(first.constData(), first.size()),
              QList<Item>{item(Change::Written, "b")});
    EXPECT_TRUE(reader.holding());
    const QByteArray second = bytesOf({{IN_MOVED_TO, 7, "a.png"}});
    EXPECT_EQ(reader.read(second.constData(), second.size()),
              QList<Item>{item(Change::Renamed, "a.tmp", "a.png")});
    EXPECT_FALSE(reader.holding());
    // A wait that ends after the pair was completed must find nothing to give up, or the renamed
    // file would be reported as removed as well.
    EXPECT_TRUE(reader.takeHeld().isEmpty());
}

// The watcher on a real folder: what each entry went through, in order, as the kernel tells it.
TEST(FolderWatcher, ReportsEachEntrysCreationWritingRenameMovesAndRemovalInOrder) {
    TestSupport::TemporaryFolder watched, elsewhere;
    Platform::FolderWatcher watcher;
    QList<Item> heard;
    QObject::connect(&watcher, &Platform::FolderWatcher::changed,
                     [&](Change change, const QString& path, const QString& newPath) {
                         heard.append({change, path, newPath});
                     });
    // The watch starts after the signal is connected and before any file is touched, because
    // inotify tells only of what happens once a watch exists.
    ASSERT_TRUE(watcher.watch(watched.path()));

    TestSupport::writeFile(watched.file(QStringLiteral("a.tmp")), "picture");
    ASSERT_EQ(std::rename(qPrintable(watched.file(QStringLiteral("a.tmp"))),
                          qPrintable(watched.file(QStringLiteral("a.png")))),
              0);
    // Written outside the watched folder, so the folder sees only its arrival: one MovedIn, with
    // no creation or writing before it.
    TestSupport::writeFile(elsewhere.file(QStringLiteral("in.png")), "moved");
    ASSERT_EQ(std::rename(qPrintable(elsewhere.file(QStringLiteral("in.png"))),
                          qPrintable(watched.file(QStringLiteral("in.png")))),
              0);
    ASSERT_TRUE(QFile::remove(watched.file(QStringLiteral("in.png"))));
    // Moved out last: its half ends the last read and no partner ever comes, so the watcher
    // gives up waiting for one.
    ASSERT_EQ(std::rename(qPrintable(watched.file(QStringLiteral("a.png"))),
                          qPrintable(elsewhere.file(QStringLiteral("a.png")))),
              0);

    // A deletion and a move out are both reported as Removed; a listener cannot tell them apart.
    // The rename of a.tmp is a single change with both paths, not a removal and a creation.
    const QList<Item> expected = {
        {Change::Created, watched.file(QStringLiteral("a.tmp")), {}},
        {Change::Written, watched.file(QStringLiteral("a.tmp")), {}},
        {Change::Renamed, watched.file(QStringLiteral("a.tmp")),
         watched.file(QStringLiteral("a.png"))},
        {Change::MovedIn, watched.file(QStringLiteral("in.png")), {}},
        {Change::Removed, watched.file(QStringLiteral("in.png")), {}},
        {Change::Removed, watched.file(QStringLiteral("a.png")), {}},
    };
    // The time is a limit and not a fixed delay, as the wait ends once enough changes have
    // arrived. Asking for at least the expected number lets the comparison below show any surplus
    // instead of waiting in vain for an exact count.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return heard.size() >= expected.size(); },
                                       std::chrono::seconds(20)));
    EXPECT_EQ(heard, expected);
}
