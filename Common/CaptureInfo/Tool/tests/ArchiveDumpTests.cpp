/*
 * Runs the built dump tool as a child process on files written to a temporary folder, then checks
 * its JSON, error text and exit status. dump() returns the raw result of a run, and dumpedRoot()
 * goes on to parse it and walk down to the archive's root object. The archives are encoded in the
 * test process, so the fixture registers the archive classes there before each test. The tool
 * itself shares nothing with the tests but the files and its arguments.
 */
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/PropertyList.h"
#include "TestSupport/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct DumpRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The tool's path is compiled in through VISTREL_ARCHIVE_DUMP. A run longer than ten seconds
// records a failure but doesn't stop the test, which goes on with whatever the process has given
// so far.
DumpRun dump(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(VISTREL_ARCHIVE_DUMP), arguments);
    EXPECT_TRUE(process.waitForFinished(10000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Qt's JSON getters return empty values for missing keys, so output of the wrong shape ends as an
// empty object and shows up as failed comparisons in the caller, not as a crash.
QJsonObject dumpedRoot(const QString& path) {
    const DumpRun run = dump({path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out)
        .object()
        .value("$top")
        .toObject()
        .value("root")
        .toObject();
}

class ArchiveDumpTest : public ::testing::Test {
protected:
    void SetUp() override { CaptureProfiles::registerAll(); }
    TestSupport::TemporaryFolder folder;
};

TEST_F(ArchiveDumpTest, ACaptureArchiveShowsItsClassesKeysAndValueKinds) {
    QImage pixels(4, 2, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    // Four by two pixels at scale 2 make a bitmap of 2 by 1 points, the same size as the frame
    // passed beside it.
    const auto capture = VistrelImageCapture::fromScreenImage(pixels, QRectF(10, 20, 2, 1), 2.0);
    capture->setCaptureTasks({GenericCaptureTask::taskWithOperation(GenericCaptureTask::GrabText)});
    const auto path = CaptureArchive::writeCaptureArchive(*capture, folder.path(), "shot");
    // Must be fatal, because the path is dereferenced on the next line.
    ASSERT_TRUE(path);
    const QJsonObject root = dumpedRoot(*path);
    EXPECT_EQ(root.value("$class").toString(), "VistrelImageCapture");
    EXPECT_EQ(root.value("frameRect").toString(), "{{10, 20}, {2, 1}}");
    // The scale is written with encodeFloat(), and such plain values are printed wrapped in
    // "$plain". Number objects, as in the preset test below, appear bare.
    EXPECT_EQ(root.value("scale").toObject().value("$plain").toDouble(), 2.0);
    EXPECT_EQ(root.value("captureMetadata").toObject().value("$class").toString(),
              "CaptureMetadata");
    const QJsonObject tasks = root.value("captureTasksKey").toObject();
    const QJsonObject task = tasks.value("NS.objects").toArray().at(0).toObject();
    EXPECT_EQ(task.value("$class").toString(), "GenericCaptureTask");
    // 4 is the number GrabText is archived under, so renumbering the operations would break this
    // check along with existing archives.
    EXPECT_EQ(task.value("captureTaskOperationKey").toObject().value("$plain").toInt(), 4);
    EXPECT_TRUE(root.value("capture")
                    .toObject()
                    .value("NSTIFFRepresentation")
                    .toObject()
                    .contains("$plain"));
}

TEST_F(ArchiveDumpTest, APresetShowsNumberObjectsAsValuesAndSharedEntriesOnce) {
    auto profile = CaptureProfile::profileWithCaptureType(2);
    profile->hotkeyCombo = Platform::Display::KeyCombo{23, 0x300};
    const QVariant shared = Platform::toVariant(profile);
    const QString path = folder.file("presets");
    // The list holds the same profile object twice, which the archiver is expected to store once.
    TestSupport::writeFile(path,
                           Platform::KeyedArchiver::archivedData(QVariantList{shared, shared}));
    const DumpRun run = dump({path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray presets = QJsonDocument::fromJson(run.out)
                                   .object()
                                   .value("$top")
                                   .toObject()
                                   .value("root")
                                   .toObject()
                                   .value("NS.objects")
                                   .toArray();
    ASSERT_EQ(presets.size(), 2);
    const QJsonObject first = presets.at(0).toObject();
    EXPECT_EQ(first.value("$class").toString(), "CaptureProfile");
    EXPECT_EQ(first.value("captureType").toInt(), 2);
    EXPECT_EQ(first.value("hotkeyKey").toObject().value("modifiers").toInt(), 0x300);
    // The second entry is only a reference, and its number has to match the "$uid" printed with
    // the first one.
    EXPECT_EQ(presets.at(1).toObject().value("$ref").toInt(), first.value("$uid").toInt());
}

TEST_F(ArchiveDumpTest, CyclesEndInReferencesAndBadFilesAreRefusedClearly) {
    using Platform::PropertyListUid;
    // Object 1 names itself as "next", the shortest possible cycle. The archive is built by hand
    // from its raw parts: index 0 is the null marker, 1 the node and 2 its class record.
    const QVariant self = QVariant::fromValue(PropertyListUid{1});
    const QVariantList objects{
        QStringLiteral("$null"),
        QVariantMap{{"$class", QVariant::fromValue(PropertyListUid{2})}, {"next", self}},
        QVariantMap{{"$classname", "Node"}, {"$classes", QStringList{"Node", "NSObject"}}}};
    const QVariantMap archive{{"$archiver", "NSKeyedArchiver"},
                              {"$version", 100000},
                              {"$top", QVariantMap{{"root", self}}},
                              {"$objects", objects}};
    const QString cyclic = folder.file("cyclic");
    TestSupport::writeFile(
        cyclic, Platform::PropertyList::serialize(archive, Platform::PropertyListFormat::Binary));
    const QJsonObject root = dumpedRoot(cyclic);
    EXPECT_EQ(root.value("$class").toString(), "Node");
    EXPECT_EQ(root.value("next").toObject().value("$ref").toInt(), 1);

    const QString damaged = folder.file("damaged");
    // The text starts with the signature of a binary property list but has no valid content after
    // it, so the parser has to refuse it after recognising the format.
    TestSupport::writeFile(damaged, "bplist00 not really");
    DumpRun run = dump({damaged});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.startsWith("vistrel-archive-dump: " + damaged.toUtf8() + " is no property list"))
        << run.err.toStdString();
    run = dump({folder.file("missing")});
    EXPECT_EQ(run.exitCode, 1);
    run = dump({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, QByteArray("usage: vistrel-archive-dump FILE\n"));
}

} // namespace
