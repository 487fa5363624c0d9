// The parts of mobile sharing that need no server: digests, the description, the pairing
// code's text and picture, the address rules and the pairing record.
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"
#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerConnectionInfo.h"
#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerInfo.h"
#include "Libraries/KRVConnect/KRVConnectServer/FileReceiver.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServerDatabase.h"
#include "Libraries/KRVConnect/KRVConnectServer/NetworkInterfaces.h"
#include "Libraries/KRVConnect/KRVConnectServer/QRCodeImage.h"
#include "Libraries/KRVConnect/tests/ConnectTestSupport.h"
#include "TestSupport/MobileConnectClient.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Hexadecimal is read in pairs of digits. A lone digit forms no pair, so "a" gives an answer that
// is present but empty, while letters outside the alphabet give nullopt. A caller that only tests
// whether the optional holds something takes the first as success.
TEST(ConnectDigest, DecodesHexInEitherCaseAndComparesWholeValues) {
    EXPECT_EQ(ConnectDigest::dataFromHexString("00aBfF"), QByteArray::fromHex("00abff"));
    EXPECT_EQ(ConnectDigest::dataFromHexString("abc"),
              QByteArray::fromHex("ab")); // odd tail ignored
    EXPECT_EQ(ConnectDigest::dataFromHexString("a"), QByteArray());
    EXPECT_EQ(ConnectDigest::dataFromHexString("zz"), std::nullopt);
    EXPECT_EQ(ConnectDigest::sha512("abc").toHex().left(16), "ddaf35a193617aba");
    EXPECT_EQ(ConnectDigest::sha1("abc").toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_TRUE(ConnectDigest::constantTimeEqual("same", "same"));
    // The difference sits in the last byte, and the next line gives a true prefix: a comparison
    // that stops early or goes by the shorter length would fail here.
    EXPECT_FALSE(ConnectDigest::constantTimeEqual("same", "samf"));
    EXPECT_FALSE(ConnectDigest::constantTimeEqual("same", "sam"));
}

TEST(KRVConnectServerInfo, RoundTripsItsJsonAndVersionsSpanTheirRange) {
    KRVConnectServerInfo info;
    info.hostName = QStringLiteral("desk");
    info.serviceID = QStringLiteral("SERVICE");
    info.supportedApplications = {QStringLiteral("vistrel")};
    info.maximumImageDimension = 1024;
    info.platform = QStringLiteral("linux");
    info.ipAddresses = {QStringLiteral("192.168.1.20")};
    info.hostNames = {QStringLiteral("desk")};
    info.port = 8298;
    const QByteArray json = info.encodeToJSONData();
    EXPECT_FALSE(json.contains('\n'));
    const auto back = KRVConnectServerInfo::fromJSONData(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, info);
    EXPECT_EQ(back->port, 8298u);
    EXPECT_EQ(back->maximumImageDimension, 1024);
    EXPECT_EQ(back->supportedApplications, info.supportedApplications);
    EXPECT_EQ(KRVConnectServerInfo::fromJSONData("[1]"), std::nullopt);

    const auto version = KRVConnectVersion::fromJSONData(R"({"Current":3,"Minimum":1})");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->supportedVersions(), (QSet<quint64>{1, 2, 3}));
    // Here current is 1 and minimum is 2. No version lies in such a range, so the set is empty and
    // does not wrap around, although the numbers are unsigned.
    EXPECT_TRUE((KRVConnectVersion{1, 2}.supportedVersions().isEmpty()));
}

TEST(KRVConnectServerConnectionInfo, KeepsTwelveHostsNewestFirstAndEnumeratesThem) {
    KRVConnectServerConnectionInfo info;
    for (int i = 1; i <= 13; ++i)
        info.addHost(QStringLiteral("10.0.0.%1").arg(i), 8298);
    ASSERT_EQ(info.hosts().size(), 12);
    EXPECT_EQ(info.hosts().first(), QStringLiteral("10.0.0.13:8298"));
    EXPECT_EQ(info.hosts().last(), QStringLiteral("10.0.0.2:8298"));
    const QStringList before = info.hosts();
    info.addHost(QStringLiteral("10.0.0.5"), 8298);
    EXPECT_EQ(info.hosts(), before);
    // An IPv6 address has colons of its own, so it is put in brackets; without them the port could
    // not be told from the address.
    info.addHost(QStringLiteral("fe80::1"), 8298);
    EXPECT_EQ(info.currentHost(), QStringLiteral("[fe80::1]:8298"));

    KRVConnectServerConnectionInfo three;
    for (const char* host : {"C", "B", "A"})
        three.addHost(QString::fromLatin1(host), 1);
    bool last = true;
    // Added as C, B, A, the list reads A, B, C. The flag goes up together with the last host, not
    // one call later, and the fourth call is back at A, so a caller can stop after one round
    // without counting.
    const std::vector<std::pair<QString, bool>> expected{
        {"A:1", false}, {"B:1", false}, {"C:1", true}, {"A:1", false}};
    for (const auto& [host, flag] : expected) {
        EXPECT_EQ(three.nextAvailableHost(&last), host);
        EXPECT_EQ(last, flag);
    }
    QString address;
    std::optional<quint16> port;
    KRVConnectServerConnectionInfo::splitIPAddressAndPort(QStringLiteral("192.168.1.20:8298"),
                                                          &address, &port);
    EXPECT_EQ(address, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(port, 8298);
}

// The text is five fields parted by colons: the number 2, the host, the port, the identifier and
// the secret. The server's reader and the phone's both read it, so a change of format that only
// one side follows fails here.
TEST(KRVConnectServerConnectionInfo, TheCodeCarriesAddressIdentifierAndSecretAndReadsBack) {
    KRVConnectServerConnectionInfo info;
    info.addHost(QStringLiteral("192.168.1.20"), 8298);
    info.qrCodeID = QStringLiteral("0B1C2D3E-0000-4000-8000-123456789ABC");
    // This byte brings out what differs between the base64 alphabets: three of them become the
    // values 62, 63, 47 and 59, and the first two are written - and _ in base64url but + and / in
    // plain base64. As 32 does not divide by three, plain base64 would also end in one = sign, 44
    // characters instead of 43.
    info.secret = QByteArray(32, '\xfb');
    const QString text = info.qrCodeString();
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("2:192.168.1.20:8298:0B1C2D3E-0000-4000-8000-123456789ABC:")));
    EXPECT_FALSE(text.contains(QLatin1Char('='))); // base64url without padding
    const auto back = KRVConnectServerConnectionInfo::fromQRCodeString(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->qrCodeID, info.qrCodeID);
    EXPECT_EQ(back->secret, info.secret);
    EXPECT_EQ(back->currentHost(), QStringLiteral("192.168.1.20:8298"));
    // The phone's own reading of it agrees.
    const auto phone = TestSupport::MobileConnectClient::pairingFromCodeText(text);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->port, 8298);
    EXPECT_EQ(phone->secret, info.secret);
    for (const char* bad : {"1:192.168.1.20:8298:U", "2:host:1:id:short", "2:x"})
        EXPECT_EQ(KRVConnectServerConnectionInfo::fromQRCodeString(QString::fromLatin1(bad)),
                  std::nullopt)
            << bad;
}

TEST(QRCodeImage, DrawsWholeModulesWithAQuietZoneInsideTheWidthAndDecodesToItsText) {
    KRVConnectServerConnectionInfo info;
    info.addHost(QStringLiteral("192.168.1.20"), 8298);
    info.qrCodeID = QStringLiteral("0B1C2D3E-0000-4000-8000-123456789ABC");
    info.secret = QByteArray(32, '\x11');
    const QImage image = QRCodeImage::imageWithServerConnectionInfo(info, 300);
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), 300);
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(TestSupport::MobileConnectClient::decodeCode(image), info.qrCodeString());
    // The quiet zone: no dark pixel within four modules of the edge. The top-left finder
    // pattern's first dark pixel tells the module size.
    int first = -1;
    // Walks the diagonal from the top-left corner. The margin is as wide on the left as on top, so
    // the first dark pixel met is the corner of the finder pattern and its x is the width of the
    // margin.
    for (int x = 0; x < image.width() && first < 0; ++x) {
        if (qGray(image.pixel(x, x)) < 128)
            first = x;
    }
    // With no dark pixel found, first is still -1, the module size would come out as 0 and the
    // remainder below would divide by zero, so the test must stop here.
    ASSERT_GT(first, 0);
    const int module = first / QRCodeImage::kQuietZoneModules;
    // Catches the remainder that the division dropped. With a zone of four modules, a first of 20
    // gives 5 and 5 * 4 is 20 again; a first of 22 also gives 5 and fails.
    EXPECT_EQ(first, module * QRCodeImage::kQuietZoneModules);
    EXPECT_EQ(image.width() % module, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < first; ++x) {
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
            ASSERT_EQ(image.pixel(image.width() - 1 - x, y), qRgb(255, 255, 255));
        }
    }
    // Narrower than one pixel a module: nothing.
    EXPECT_TRUE(QRCodeImage::imageWithServerConnectionInfo(info, 20).isNull());
}

// An entry is a name, an address and whether it has a netmask. Loopback, container and tunnel
// interfaces and the one without a netmask are left out first; the interface of the default route
// is preferred only among what remains.
TEST(NetworkInterfaces, AnnouncesAnAddressThePhoneCanReachPreferringTheDefaultRoute) {
    using NetworkInterfaces::Entry;
    const std::vector<Entry> entries{
        {QStringLiteral("lo"), QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("docker0"), QStringLiteral("172.17.0.1"), true},
        {QStringLiteral("wg0"), QStringLiteral("10.8.0.2"), true},
        {QStringLiteral("tun0"), QStringLiteral("10.9.0.2"), true},
        {QStringLiteral("wlan0"), QStringLiteral("192.168.1.30"), false}, // no netmask
        {QStringLiteral("enp3s0"), QStringLiteral("192.168.1.20"), true},
        {QStringLiteral("wlp2s0"), QStringLiteral("192.168.1.21"), true},
    };
    EXPECT_EQ(NetworkInterfaces::allIPAddresses(entries),
              (QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.21")}));
    // wlp2s0 stands behind enp3s0 in the list, so this answer proves that the named interface wins
    // over the order. With an empty name the first usable entry is taken.
    EXPECT_EQ(NetworkInterfaces::stringWithIPAddress(entries, QStringLiteral("wlp2s0")),
              QStringLiteral("192.168.1.21"));
    EXPECT_EQ(NetworkInterfaces::stringWithIPAddress(entries, QString()),
              QStringLiteral("192.168.1.20"));
    // The first five entries are exactly the unusable ones. Naming lo as preferred does not bring
    // it back: the answer is nullopt, not 127.0.0.1.
    const std::vector<Entry> none(entries.begin(), entries.begin() + 5);
    EXPECT_EQ(NetworkInterfaces::stringWithIPAddress(none, QStringLiteral("lo")), std::nullopt);
}

// A pairing lives in two places, its identifier in the record and its secret in the keyring, and
// MemoryStorage plays both. A second database built on the same storage plays the next run of the
// program.
TEST(KRVConnectServerDatabase, CodesExpireUnusedPairedPhonesAreBoundedAndSecretsStayInTheKeyring) {
    ConnectTest::MemoryStorage storage;
    Platform::ManualClock clock(QDateTime::currentDateTimeUtc());
    auto database = std::make_shared<KRVConnectServerDatabase>(storage.storage(), clock);
    const QString service = database->serviceID();
    EXPECT_EQ(service, service.toUpper());

    const auto unused = database->addPairing();
    const auto used = database->addPairing();
    EXPECT_NE(unused.identifier, used.identifier);
    EXPECT_EQ(used.secret.size(), 32);
    EXPECT_TRUE(database->hasQRCodeID(unused.identifier));
    EXPECT_FALSE(database->hasQRCodeID(unused.identifier.toLower()));
    // Confirming turns a code into a paired phone. Only one of the two is confirmed, so the ten
    // minutes below end the other; exactly ten minutes is already too late.
    database->confirm(used.identifier);
    QCoreApplication::processEvents();
    clock.advance(10min);
    EXPECT_FALSE(database->hasQRCodeID(unused.identifier));
    EXPECT_TRUE(database->hasQRCodeID(used.identifier));

    // The record holds no secret; a new run reads the pairing back with its secret.
    EXPECT_FALSE(ConnectTest::holdsBytes(storage.record, used.secret));
    EXPECT_TRUE(ConnectTest::holdsBytes(storage.record, used.identifier.toUtf8()));
    auto reloaded = std::make_shared<KRVConnectServerDatabase>(storage.storage(), clock);
    EXPECT_EQ(reloaded->serviceID(), service);
    EXPECT_EQ(reloaded->secretFor(used.identifier), used.secret);

    // The ninth paired phone pushes the oldest out.
    QStringList paired{used.identifier};
    // One phone was read back from the record and eight more are confirmed here, nine in all. The
    // clock moves a second before each, so that their times differ and the oldest is plainly the
    // first.
    for (int i = 0; i < 8; ++i) {
        clock.advance(1s);
        const auto next = reloaded->addPairing();
        reloaded->confirm(next.identifier);
        paired.append(next.identifier);
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !storage.secrets.contains(paired.first()); }));
    EXPECT_EQ(reloaded->pairedDeviceCount(), KRVConnectServerDatabase::kMaxPairedDevices);
    EXPECT_FALSE(reloaded->hasQRCodeID(paired.first()));
    EXPECT_TRUE(reloaded->hasQRCodeID(paired.last()));

    reloaded->clearQRCodeIDs();
    EXPECT_EQ(reloaded->pairedDeviceCount(), 0);
    EXPECT_TRUE(storage.secrets.isEmpty());

    // Without a keyring a pairing works for the run and is not written down.
    storage.keyringRuns = false;
    const auto runOnly = reloaded->addPairing();
    EXPECT_TRUE(runOnly.forThisRunOnly);
    EXPECT_FALSE(reloaded->pairingsPersist());
    EXPECT_TRUE(reloaded->hasQRCodeID(runOnly.identifier));
    auto later = std::make_shared<KRVConnectServerDatabase>(storage.storage(), clock);
    EXPECT_FALSE(later->hasQRCodeID(runOnly.identifier));
}

// The keyring answers later (a password dialog may stand meanwhile): a code pairs at once, the
// record names it only once its secret is kept, a refusal is told once, and a secret the
// keyring kept for a code that ended meanwhile does not stay behind.
TEST(KRVConnectServerDatabase, ACodePairsBeforeTheKeyringAnswersAndARefusalIsToldOnce) {
    ConnectTest::MemoryStorage storage;
    storage.answersLater = true;
    Platform::ManualClock clock(QDateTime::currentDateTimeUtc());
    auto database = std::make_shared<KRVConnectServerDatabase>(storage.storage(), clock);
    int told = 0;
    database->setPersistenceObserver([&] { ++told; });

    const auto kept = database->addPairing();
    // Marked as for this run only, since the secret is not kept yet, while pairingsPersist() stays
    // true: a keyring that has not answered has not refused.
    EXPECT_TRUE(kept.forThisRunOnly);
    EXPECT_TRUE(database->hasQRCodeID(kept.identifier));
    EXPECT_TRUE(database->pairingsPersist());
    EXPECT_FALSE(ConnectTest::holdsBytes(storage.record, kept.identifier.toUtf8()));
    storage.answer();
    EXPECT_TRUE(ConnectTest::holdsBytes(storage.record, kept.identifier.toUtf8()));
    EXPECT_EQ(told, 0);

    // Set before the two codes are made, so that one answer() refuses both: two refusals, one call
    // of the observer.
    storage.keyringRuns = false;
    const auto refused = database->addPairing();
    const auto alsoRefused = database->addPairing();
    storage.answer();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(database->pairingsPersist());
    EXPECT_TRUE(database->hasQRCodeID(refused.identifier));
    EXPECT_TRUE(database->hasQRCodeID(alsoRefused.identifier));
    EXPECT_FALSE(ConnectTest::holdsBytes(storage.record, refused.identifier.toUtf8()));

    // The next run: the kept pairing pairs again once the keyring handed its secret back.
    storage.keyringRuns = true;
    // The record gives the new run the identifier, but the secret must come from the keyring, so
    // kept is unknown until answer().
    auto next = std::make_shared<KRVConnectServerDatabase>(storage.storage(), clock);
    EXPECT_FALSE(next->hasQRCodeID(kept.identifier));
    EXPECT_FALSE(next->hasQRCodeID(refused.identifier));
    storage.answer();
    EXPECT_EQ(next->secretFor(kept.identifier), kept.secret);

    const auto forgotten = next->addPairing();
    // Clearing overtakes the keyring: the secret of forgotten is still on its way when its pairing
    // ends. The answer that follows must leave neither this secret nor that of kept behind.
    next->clearQRCodeIDs();
    storage.answer();
    EXPECT_TRUE(storage.secrets.isEmpty()) << storage.secrets.keys().join(u',').toStdString();
    EXPECT_FALSE(next->hasQRCodeID(forgotten.identifier));
}

// Finding the name and judging it are two steps. extractFileName decodes, cuts the path and drops
// spaces, and still returns a name that isAcceptableName then refuses.
TEST(FileReceiver, ReducesThePhonesNameAndRefusesUnsafeOnes) {
    struct Case {
        QByteArray disposition;
        std::optional<QByteArray> name;
        bool acceptable;
    };
    // %2e%2e%2fetc%2fx.png decodes to ../etc/x.png and is cut to x.png, so decoding must come
    // before the cut; the other way round the slashes would survive. Quotes stay part of the name,
    // and of two filename parameters the last one counts. The NUL case states its length of 7,
    // since the literal alone would end after the a.
    const std::vector<Case> cases{
        {"attachment; filename=photo.jpg", "photo.jpg", true},
        {"attachment; filename=my holiday photo.JPG", "myholidayphoto.JPG", true},
        {"attachment; filename=%2e%2e%2fetc%2fx.png", "x.png", true},
        {"attachment; filename=../../x.png", "x.png", true},
        {"attachment; filename=\"quoted.jpg\"", "\"quoted.jpg\"", true},
        {"attachment; filename=a%00b.jpg", QByteArray("a\0b.jpg", 7), false},
        {"attachment; filename=.hidden.jpg", ".hidden.jpg", false},
        {"attachment; filename=line%0Abreak.jpg", "line\nbreak.jpg", false},
        {"attachment; filename=" + QByteArray(300, 'n') + ".jpg", QByteArray(300, 'n') + ".jpg",
         false},
        {"attachment; filename=%ff%fe.jpg", "\xff\xfe.jpg", false},
        {"attachment; filename=first.jpg; filename=second.png", "second.png", true},
        {"attachment", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto name = FileReceiverFactory::extractFileName(c.disposition);
        EXPECT_EQ(name, c.name) << c.disposition.constData();
        // Without a filename parameter there is nothing to judge, so the false in the last case is
        // not looked at.
        if (name) {
            EXPECT_EQ(FileReceiverFactory::isAcceptableName(*name), c.acceptable)
                << c.disposition.constData();
        }
    }
}

} // namespace
