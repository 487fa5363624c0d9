// The library page over a real folder: the filter column's rows and what choosing one
// shows, and a write over a shown item (an autosave) redrawing that item without a reload.
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/Library/LibraryGridModel.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString picture(const QDir& dir, const QString& name, const QStringList& tags, const QString& application) {
    const QString path = dir.filePath(name);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path));
    if (!tags.isEmpty()) {
        EXPECT_TRUE(URLTagging::setTags(path, tags));
    }
    if (!application.isEmpty())
        URLVistrelCommon1::setMetadataStringValue(path, application,
                                                  QString::fromLatin1(CaptureMetadata::kApplicationNameAttribute));
    return path;
}

QStringList rows(const LibraryViewController& library) {
    QStringList titles;
    const auto* list = library.findChild<QListWidget*>(QStringLiteral("LibraryFilterList"));
    for (int row = 0; list && row < list->count(); ++row)
        titles << list->item(row)->text();
    return titles;
}

QStringList shownTitles(LibraryViewController& library) {
    QStringList titles;
    for (const auto& item : library.browser().currentFiles())
        titles << item->imageTitle();
    titles.sort();
    return titles;
}

bool loaded(LibraryViewController& library, int count) {
    return TestSupport::waitUntil([&] { return library.loadCount() >= count; }, 20s);
}

TEST(LibraryViewController, FilterRowsCountTagsAndApplicationsAndChooseWhatShows) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    picture(folder, QStringLiteral("one.png"), {"A", "B"}, QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("two.png"), {"A", "Vistrel Favorites"}, QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("three.png"), {"A"}, QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("four.png"), {}, QStringLiteral("Firefox"));
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    // Favourites have their own row, never a tag row.
    EXPECT_EQ(rows(library), QStringList({"All Files", "Images", "Videos", "Animated GIFs", "Favorites", "Tags",
                                          "Untagged (1)", "A (3)", "B (1)", "Applications", "Firefox (4)"}));
    auto* list = library.findChild<QListWidget*>(QStringLiteral("LibraryFilterList"));
    const struct {
        int row;
        QStringList shown;
    } cases[] = {
        {6, {"four"}}, {7, {"one", "three", "two"}}, {8, {"one"}}, {4, {"two"}},
        {10, {"four", "one", "three", "two"}}, {0, {"four", "one", "three", "two"}},
    };
    for (const auto& c : cases) {
        list->setCurrentRow(c.row);
        EXPECT_EQ(shownTitles(library), c.shown) << c.row;
    }
}

TEST(LibraryViewController, AnEmptyLibraryHasOnlyTheFixedRows) {
    QTemporaryDir dir;
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    EXPECT_EQ(rows(library), QStringList({"All Files", "Images", "Videos", "Animated GIFs", "Favorites"}));
    EXPECT_TRUE(library.browser().currentFiles().isEmpty());
    EXPECT_FALSE(library.browser().showsNoResults());
}

TEST(LibraryViewController, AnAutosaveRedrawsItsItemAndANewFileReloadsOnce) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString shot = picture(folder, QStringLiteral("shot.png"), {}, {});
    picture(folder, QStringLiteral("other.png"), {}, {});
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    ASSERT_TRUE(model);
    QList<int> redrawnRows;
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from) { redrawnRows << from.row(); });
    QImage changed(40, 30, QImage::Format_RGB32);
    changed.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        changed.save(&buffer, "PNG");
    }
    ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(shot, png));
    const int row = model->rowOfPath(shot);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return redrawnRows.contains(row); }, 20s))
        << "the item is drawn again";
    // A new file reloads; the autosave before it did not.
    picture(folder, QStringLiteral("new.png"), {}, {});
    ASSERT_TRUE(loaded(library, 2));
    EXPECT_EQ(library.loadCount(), 2);
    EXPECT_EQ(shownTitles(library), QStringList({"new", "other", "shot"}));
}

} // namespace
