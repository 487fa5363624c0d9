// The cloud library client against a library of the test's own on the local server.
#include "Libraries/KRVCloud/KRVStorage.h"
#include "Libraries/KRVCloud/tests/FakeCloud.h"
#include "Libraries/KRVCloudLibrary/KCLCore.h"
#include "Libraries/KRVCloudLibrary/KCLFileDownloader.h"
#include "Libraries/KRVCloudLibrary/KCLPublishers.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;
using Response = TestSupport::LocalHttpServer::Response;
using Request = TestSupport::LocalHttpServer::Request;

namespace {

// A value that is not an array goes out as an object, so a scalar or undefined value is sent as
// `{}` and does not fail here.
Response json(int status, const QJsonValue& value) {
    Response response;
    response.status = status;
    response.contentType = "application/json";
    response.body = value.isArray()
                        ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                        : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return response;
}

// Text that does not parse gives a null document and so an empty object. A typing error in a
// test's JSON therefore shows up as missing members in the expectations, not as a failure here.
QJsonValue parse(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Turns a callback call into a yes or no: `start` receives a function that must be run from the
// request's completion, and the result is false if that has not happened within ten seconds. The
// flag is atomic, so the completion may set it from another thread.
template <typename Start> bool finishes(Start start) {
    std::atomic<bool> done{false};
    start([&] { done = true; });
    return TestSupport::waitUntil([&] { return done.load(); }, 10s);
}

} // namespace

// Table-driven: the requests go out one at a time, and the server's log is compared with the
// literal target and body. The ids hold a space, a slash, a question mark or an ampersand, so an
// unencoded id would change the target's path or query.
TEST(KCLCore, RequestsFollowTheTableWithEncodedIdsAndBodies) {
    TestSupport::LocalHttpServer server;
    const auto core =
        std::make_shared<KCLCore>(KCLEndpoint::endpointWithHost(server.url({}).toString()));
    // The API paths hang below `/api/v1`, while the two destination pages sit directly at the
    // host's root.
    EXPECT_EQ(core->endPoint()->baseURL().path(), QStringLiteral("/api/v1"));
    EXPECT_EQ(core->endPoint()->capturesURL().path(), QStringLiteral("/api/v1/captures"));
    EXPECT_EQ(core->endPoint()->addDestinationURL().path(), QStringLiteral("/Destinations/List"));
    EXPECT_EQ(core->endPoint()->showDestinationPath().path(), QStringLiteral("/Destinations/Show"));
    // The reply is the same empty object for each path, since this test looks at the requests
    // alone. The paths are registered in their encoded form and without a query.
    const auto empty = [](const Request&) { return json(200, QJsonObject()); };
    for (const char* path :
         {"/api/v1/destinations", "/api/v1/destinations/d%201", "/api/v1/jobs/j%2F2",
          "/api/v1/publishes", "/api/v1/destinations/d%201/publishes/p%3F3", "/api/v1/mine"})
        server.handle(QString::fromLatin1(path), empty);

    // `call` must run the function it is given from the request's completion. `target` is the raw
    // request target including its query, and an empty `body` means that the request must carry
    // none.
    const struct {
        const char* name;
        std::function<void(std::function<void()>)> call;
        const char* method;
        const char* target;
        const char* body;
    } cases[] = {
        {"all destinations",
         [&](auto done) { core->destinationsWithBlock([done](auto&&, auto&&) { done(); }); }, "GET",
         "/api/v1/destinations?actions=&assetScaleFactor=2", ""},
        {"destinations for actions",
         [&](auto done) {
             // Left as they are, `&` and `=` would end the value and add a parameter `x=1`.
             // Encoded as `%26` and `%3D`, the text stays one value of `actions`.
             core->destinationsWithActions("isDrovel&x=1", [done](auto&&, auto&&) { done(); });
         },
         "GET", "/api/v1/destinations?actions=isDrovel%26x%3D1&assetScaleFactor=2", ""},
        {"delete", [&](auto done) { core->deleteDestination("d 1", [done](auto&&) { done(); }); },
         "DELETE", "/api/v1/destinations/d%201", ""},
        {"job status",
         [&](auto done) { core->jobStatusForJobID("j/2", [done](auto&&, auto&&) { done(); }); },
         "GET", "/api/v1/jobs/j%2F2", ""},
        {"publish without a folder",
         [&](auto done) {
             // A null folder is sent as an empty `FolderId`; the key is not left out. The
             // destination id travels in the JSON body here, so "d 1" keeps its space, unlike the
             // ids in the paths.
             core->publishStorageID("s1", "d 1", {}, [done](auto&&, auto&&) { done(); });
         },
         "POST", "/api/v1/publishes",
         R"({"Options":[],"PublishRequests":[{"DestinationId":"d 1","FolderId":"","KorvaneFileId":"s1"}]})"},
        {"publish to a folder",
         [&](auto done) {
             // The same request with a folder: `FolderId` is the one member that depends on it,
             // and `Options` stays an empty array.
             core->publishStorageID("s1", "d", "f", [done](auto&&, auto&&) { done(); });
         },
         "POST", "/api/v1/publishes",
         R"({"Options":[],"PublishRequests":[{"DestinationId":"d","FolderId":"f","KorvaneFileId":"s1"}]})"},
        {"file info",
         [&](auto done) {
             // The arguments come publish first, destination second, but the path has them the
             // other way round. A bare `?` in "p?3" would start the query, hence `%3F`.
             core->detailedFileInfoForPublishID("p?3", "d 1", [done](auto&&, auto&&) { done(); });
         },
         "GET", "/api/v1/destinations/d%201/publishes/p%3F3", ""},
        {"publishes without a folder",
         [&](auto done) {
             // With a null folder the query is dropped altogether, not sent as an empty `folder=`.
             core->publishesForDestinationID("d 1", {}, [done](auto&&, auto&&) { done(); });
         },
         "GET", "/api/v1/destinations/d%201", ""},
        {"publishes of a folder",
         [&](auto done) {
             // The `&` inside the folder id has to become `%26`, or the server would read the
             // folder "f" and a second parameter "g".
             core->publishesForDestinationID("d 1", "f&g", [done](auto&&, auto&&) { done(); });
         },
         "GET", "/api/v1/destinations/d%201?folder=f%26g", ""},
        {"publishes of a path",
         [&](auto done) { core->publishesWithPath("mine", [done](auto&&, auto&&) { done(); }); },
         "GET", "/api/v1/mine", ""},
    };
    // `before` is taken ahead of the call, so a log longer by exactly one entry shows that the
    // call sent one request, and that `last()` is that request.
    for (const auto& each : cases) {
        const qsizetype before = server.requestLog().size();
        ASSERT_TRUE(finishes(each.call)) << each.name;
        ASSERT_EQ(server.requestLog().size(), before + 1) << each.name;
        const Request sent = server.requestLog().last();
        EXPECT_EQ(sent.method, QByteArray(each.method)) << each.name;
        EXPECT_EQ(sent.target, QString::fromLatin1(each.target)) << each.name;
        // Tests the first character, which is the terminator for an empty string. Bodies are
        // compared as parsed documents, so the order of keys and the white space do not matter.
        if (*each.body)
            EXPECT_EQ(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(each.body))
                << each.name;
        else
            EXPECT_TRUE(sent.body.isEmpty()) << each.name;
        EXPECT_TRUE(sent.header("Authorization").isEmpty())
            << "a core without an account sends no credentials";
    }
}

// Runs through the reply side: destination lists, publish replies, job state texts, file details
// and publish types. Wrong shapes are expected to leave values unset or lists empty, while an HTTP
// refusal becomes an error.
TEST(KCLCore, RepliesMapToModelsAndWrongShapesEndEmpty) {
    TestSupport::LocalHttpServer server;
    const auto core =
        std::make_shared<KCLCore>(KCLEndpoint::endpointWithHost(server.url({}).toString()));
    // Four elements, of which two survive: "Present" is dropped by its type and the bare string
    // because it is not an object. The third stays in the list although none of its members has
    // the right type.
    QJsonValue destinations = parse(R"([
        {"DestinationId":"d1","DestinationType":"Plendor","Name":"Team","Description":"Our team","Logo":"https://logo.invalid/l.png",
         "ValidActions":["isDrovel"],"Attributes":{"teamId":"t"}},
        {"DestinationId":"d2","DestinationType":"Present","Name":"Slides"},
        {"DestinationId":7,"Name":["wrong"],"Attributes":"no"},
        "not an object"])");
    // The handler refers to `destinations` and reads it on each request, so assigning the variable
    // later changes the next reply without registering the path again.
    server.handle(QStringLiteral("/api/v1/destinations"),
                  [&](const Request&) { return json(200, destinations); });
    QList<KCLDestination> got;
    Platform::Error error;
    // The results are stored before `done()` runs, since the wait ends as soon as the flag is set
    // and the lines below read them.
    ASSERT_TRUE(finishes([&](auto done) {
        core->destinationsWithBlock(
            [&, done](const QList<KCLDestination>& list, const Platform::Error& failure) {
                got = list;
                error = failure;
                done();
            });
    }));
    EXPECT_TRUE(error.isNull());
    ASSERT_EQ(got.size(), 2) << "\"Present\" is left out";
    EXPECT_EQ(got[0].name, QStringLiteral("Team"));
    EXPECT_EQ(got[0].destinationDescription, QStringLiteral("Our team"));
    EXPECT_EQ(got[0].logoURL, QUrl(QStringLiteral("https://logo.invalid/l.png")));
    EXPECT_EQ(got[0].validActions, QVariantList{QStringLiteral("isDrovel")});
    EXPECT_EQ(got[0].attributes.value_or(QVariantMap()).value(QStringLiteral("teamId")),
              QStringLiteral("t"));
    // `got[1]` is the third element of the reply, because the "Present" entry ahead of it was
    // removed. Its numeric id, array name and text attributes are ignored one by one and do not
    // cost the whole entry.
    EXPECT_TRUE(got[1].destinationID.isEmpty() && got[1].name.isEmpty() && !got[1].attributes)
        << "wrong types stay unset";

    // Only "Present": empty, no error. An object in place of the array: the same.
    destinations = parse(R"([{"DestinationType":"Present"}])");
    // The braced list holds copies, so assigning `destinations` inside the loop does not disturb
    // the values being walked.
    for (const QJsonValue& reply : {destinations, parse(R"({"Destinations":[]})")}) {
        destinations = reply;
        // Starts with one entry, so an empty list afterwards must have come from the completion
        // and cannot be left over from the start.
        got = {KCLDestination()};
        ASSERT_TRUE(finishes([&](auto done) {
            core->destinationsWithBlock(
                [&, done](const QList<KCLDestination>& list, const Platform::Error& failure) {
                    got = list;
                    error = failure;
                    done();
                });
        }));
        EXPECT_TRUE(got.isEmpty());
        EXPECT_TRUE(error.isNull());
    }

    // Publish replies: the first job; an empty "Jobs" gives neither job nor error; a refusal its
    // error.
    QJsonValue publish = parse(R"({"Jobs":[{"JobId":"j1","DestinationId":"d1"},{"JobId":"j2"}]})");
    // `status` and `publish` are read by the handler at each request, and the three calls below
    // set them beforehand: 200 with two jobs, 200 with none, then 403.
    int status = 200;
    server.handle(QStringLiteral("/api/v1/publishes"),
                  [&](const Request&) { return json(status, publish); });
    // Returns the job and leaves the failure in the outer `error`. It uses `EXPECT_TRUE` because
    // the fatal `ASSERT_` macros return without a value and cannot be used in a function that
    // returns one.
    const auto publishOnce = [&]() -> std::optional<KCLJob> {
        std::optional<KCLJob> job;
        EXPECT_TRUE(finishes([&](auto done) {
            core->publishStorageID(
                "s", "d1", {},
                [&, done](const std::optional<KCLJob>& made, const Platform::Error& failure) {
                    job = made;
                    error = failure;
                    done();
                });
        }));
        return job;
    };
    // The reply lists j1 and j2; the single job handed back must be the first.
    const std::optional<KCLJob> job = publishOnce();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->jobID, QStringLiteral("j1"));
    publish = parse(R"({"Jobs":[]})");
    EXPECT_FALSE(publishOnce());
    EXPECT_TRUE(error.isNull());
    // The refusal's body is well-formed JSON, so it is the HTTP status that makes this an error,
    // and the status becomes the error's code.
    status = 403;
    publish = parse(R"({"error":"no"})");
    EXPECT_FALSE(publishOnce());
    EXPECT_EQ(error.code, 403);

    // Job states by their exact texts; file details with their date under any locale.
    const struct {
        // The last row has "completed" in lower case and must map to Unknown: the texts are
        // matched with their case, and an unfamiliar text is a state of its own, not a failure.
        const char* text;
        KCLJobState state;
    } states[] = {{"Queued", KCLJobStateQueued},           {"Accepted", KCLJobStateAccepted},
                  {"Provisioned", KCLJobStateProvisioned}, {"Completed", KCLJobStateCompleted},
                  {"Failed", KCLJobStateFailed},           {"completed", KCLJobStateUnknown}};
    for (const auto& each : states)
        EXPECT_EQ(KCLJobStatus::stateForText(QString::fromLatin1(each.text)), each.state)
            << each.text;
    // A default-constructed `QLocale` is the current default, kept here to be put back. The
    // default holds for the whole process, so later tests would otherwise run under the German
    // one.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Parsed while German is the default: the date text is month first with an AM/PM marker, and
    // reading it must not depend on the user's locale.
    const KCLDetailedFileInfo info = KCLDetailedFileInfo::fromJSON(
        parse(
            R"({"PublishId":"p","Url":"https://filestorage.invalid/a.png","ShareUrl":"https://share.invalid/a",
                  "FileName":"a.png","UtcTimeLastModified":"01/02/2019 01:05:09 PM","FileSizeInBytes":2048,
                  "Credentials":5})")
            .toObject());
    QLocale::setDefault(previous);
    // "01/02/2019 01:05:09 PM" is the second of January, not the first of February, and 1 PM is
    // hour 13. The time is taken as UTC.
    EXPECT_EQ(info.lastModifiedDate,
              QDateTime(QDate(2019, 1, 2), QTime(13, 5, 9), QTimeZone::utc()));
    // The way back must give the same text, including the leading zeros and the 12-hour clock.
    EXPECT_EQ(KCLDetailedFileInfo::textFromDate(info.lastModifiedDate),
              QStringLiteral("01/02/2019 01:05:09 PM"));
    EXPECT_EQ(info.fileSizeInBytes.value_or(0), 2048);
    EXPECT_EQ(info.shareURL, QUrl(QStringLiteral("https://share.invalid/a")));
    // The reply has the number 5 where a text belongs, so the credentials stay empty and the rest
    // of the details is still read.
    EXPECT_TRUE(info.credentials.isEmpty());
    // An object with `PublishType` as its sole member counts as neither a folder nor a file, so
    // callers cannot take one as the negation of the other.
    const KCLPublish folder = KCLPublish::fromJSON(parse(R"({"PublishType":"Folder"})").toObject());
    EXPECT_FALSE(folder.isFolder() || folder.isFile());
}

namespace {

// A library whose job runs through the given statuses, one per status request.
struct JobLibrary {
    // Declared ahead of `core`, whose initializer asks the server for its address; members are
    // initialized in the order of their declaration.
    TestSupport::LocalHttpServer server;
    std::shared_ptr<KCLCore> core =
        std::make_shared<KCLCore>(KCLEndpoint::endpointWithHost(server.url({}).toString()));
    QList<QJsonObject> statuses;
    // Counted by the server's handler and read by the test, hence atomic. It keeps counting after
    // the list of statuses is used up.
    std::atomic<int> polls{0};
    KCLDestination destination;

    // Registers both replies before a test can publish. The publish reply names "job-1", which is
    // the id in the path of the second handler, so a publisher that follows the reply arrives
    // there.
    JobLibrary() {
        destination.destinationID = QStringLiteral("d1");
        server.handle(QStringLiteral("/api/v1/publishes"), [](const Request&) {
            return json(200, parse(R"({"Jobs":[{"JobId":"job-1","DestinationId":"d1"}]})"));
        });
        server.handle(QStringLiteral("/api/v1/jobs/job-1"), [this](const Request&) {
            // Past the end, the last status repeats: with three statuses, requests 1 to 5 get the
            // indices 0, 1, 2, 2, 2. With an empty list the index is -1, for which `value` gives
            // an empty object.
            const int index = std::min<int>(polls++, int(statuses.size()) - 1);
            return json(200, statuses.value(index));
        });
    }
};

} // namespace

// Every property from its own key and only with its own JSON type; members the model has no
// property for, and a key given twice, change nothing else.
TEST(KCLDestination, EachPropertyComesFromItsKeyWithItsType) {
    // The nested "Name" inside "Zzz" must not reach the destination's own name, and "Unknown"
    // stands first to show that an unfamiliar key does not stop the reading.
    const QJsonObject whole = parse(R"({
        "Unknown":"x","DestinationId":"d1","DestinationType":"Plendor","Name":"Team",
        "Description":"Our team","AccountName":"Ann","Logo":"https://logo.invalid/l.png",
        "BannerLogo":"https://logo.invalid/b.png","ValidActions":["isDrovel",2],
        "Options":{"o":true},"Attributes":{"teamId":"t"},"Zzz":{"Name":"inner"}})")
                                  .toObject();
    const KCLDestination d = KCLDestination::fromJSON(whole);
    EXPECT_EQ(d.destinationID, QStringLiteral("d1"));
    EXPECT_EQ(d.destinationType, QStringLiteral("Plendor"));
    EXPECT_EQ(d.name, QStringLiteral("Team"));
    EXPECT_EQ(d.destinationDescription, QStringLiteral("Our team"));
    EXPECT_EQ(d.accountName, QStringLiteral("Ann"));
    EXPECT_EQ(d.logoURL, QUrl(QStringLiteral("https://logo.invalid/l.png")));
    EXPECT_EQ(d.bannerLogoURL, QUrl(QStringLiteral("https://logo.invalid/b.png")));
    // The type check is on the array as a whole; its elements are passed on as they come, so the
    // number 2 stays beside the text.
    EXPECT_EQ(d.validActions, (QVariantList{QStringLiteral("isDrovel"), 2.0}));
    EXPECT_EQ(d.options, (QVariantMap{{QStringLiteral("o"), true}}));
    EXPECT_EQ(d.attributes, (QVariantMap{{QStringLiteral("teamId"), QStringLiteral("t")}}));

    // The same keys, each with a JSON type its property does not take, such as a number, null, an
    // array, an object or a boolean in place of a text.
    const KCLDestination wrong = KCLDestination::fromJSON(parse(R"({
        "DestinationId":7,"DestinationType":null,"Name":["Team"],"Description":{},
        "AccountName":false,"Logo":3,"BannerLogo":[],"ValidActions":"isDrovel",
        "Options":[1],"Attributes":"t"})")
                                                              .toObject());
    // `isNull` is stricter than `isEmpty`: a wrong type must leave a null string, not one set to
    // an empty text.
    EXPECT_TRUE(wrong.destinationID.isNull() && wrong.destinationType.isNull() &&
                wrong.name.isNull() && wrong.destinationDescription.isNull() &&
                wrong.accountName.isNull());
    EXPECT_TRUE(wrong.logoURL.isEmpty() && wrong.bannerLogoURL.isEmpty());
    // `attributes` is optional and must hold no value here, which differs from an empty map; the
    // list and the map of options have no such state and are just empty.
    EXPECT_TRUE(wrong.validActions.isEmpty() && wrong.options.isEmpty() && !wrong.attributes);

    // A key twice in the text: the value the parsed object answers for it.
    const QJsonObject twice =
        parse(R"({"Name":"first","DestinationId":"d","Name":"second"})").toObject();
    // The expected name is taken from the parsed object itself, so the test does not fix which of
    // "first" and "second" wins, only that the model agrees with the JSON object and that the id
    // beside it survives.
    const KCLDestination again = KCLDestination::fromJSON(twice);
    EXPECT_EQ(again.name, twice.value(QStringLiteral("Name")).toString());
    EXPECT_EQ(again.destinationID, QStringLiteral("d"));
}

// Drives one job through Queued, Provisioned and Completed by moving a manual clock, and checks
// the progress, the publish id and the number of requests on the way.
TEST(KCLDestinationPublisher, FollowsTheJobToItsEndAndReportsItOnce) {
    JobLibrary library;
    library.statuses = {
        parse(R"({"JobStatus":"Queued","PercentComplete":-1})").toObject(),
        parse(R"({"JobStatus":"Provisioned","PercentComplete":40,"PublishId":"pub-1"})").toObject(),
        parse(R"({"JobStatus":"Completed","PercentComplete":100})").toObject()};
    // Time stands still between calls of `advance`, so the polling timer cannot fire while the
    // test waits for a reply.
    Platform::ManualClock clock;
    const auto publisher =
        KCLDestinationPublisher::make({}, library.destination, library.core, clock);
    int calls = 0;
    Platform::Error error;
    publisher->publishStorageID(QStringLiteral("s1"),
                                [&](KCLCloudPublisher&, const Platform::Error& failure) {
                                    ++calls;
                                    error = failure;
                                });
    const auto progress = publisher->publishProgress();
    // A status arrives some time after the tick that asked for it, so both counts are waited for
    // together and not read at once.
    const auto shows = [&](qint64 completed, qint64 total) {
        return TestSupport::waitUntil(
            [&] {
                return progress->completedUnitCount() == completed &&
                       progress->totalUnitCount() == total;
            },
            10s);
    };
    EXPECT_TRUE(progress->isIndeterminate());
    // The publish request, then polling: each tick of the clock one status.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingTimerCount() == 1; }, 10s));
    // Moves on by one polling interval, after the timer is known to exist. The waits between the
    // steps matter too: a tick during an unanswered request asks for nothing, so three ticks in a
    // row could yield fewer than the three requests expected below.
    clock.advance(250ms);
    EXPECT_TRUE(shows(-1, 1)) << "Queued without a percentage: indeterminate";
    clock.advance(250ms);
    // A percentage is shown as units of 100, so `PercentComplete` 40 becomes 40 of 100, after the
    // -1 of 1 that stood for an unknown share.
    EXPECT_TRUE(shows(40, 100));
    clock.advance(250ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls > 0; }, 10s));
    EXPECT_TRUE(error.isNull()) << error.description().toStdString();
    // The id came with the second status alone; the third has no `PublishId` and must not clear
    // it.
    EXPECT_EQ(publisher->publishID(), QStringLiteral("pub-1"))
        << "a Completed status without an id keeps the id";
    // One request for each of the three statuses, and none after Completed.
    EXPECT_EQ(library.polls.load(), 3);
    EXPECT_EQ(clock.pendingTimerCount(), 0) << "polling stopped";
    // A cancel after the end reports nothing more.
    publisher->cancel();
    EXPECT_EQ(calls, 1);
}

// Four ways a job can go wrong or drag on, in three blocks. Each block has its own server, clock
// and publisher, so that timers and request counts start from zero.
TEST(KCLDestinationPublisher, AFailedJobACancelASlowLibraryAndTheLimit) {
    // A failed job: the library's error 0.
    {
        JobLibrary library;
        library.statuses = {parse(R"({"JobStatus":"Failed"})").toObject()};
        Platform::ManualClock clock;
        const auto publisher =
            KCLDestinationPublisher::make({}, library.destination, library.core, clock);
        Platform::Error error;
        int calls = 0;
        publisher->publishStorageID(QStringLiteral("s1"),
                                    [&](KCLCloudPublisher&, const Platform::Error& failure) {
                                        error = failure;
                                        ++calls;
                                    });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingTimerCount() == 1; }, 10s));
        clock.advance(250ms);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return calls > 0; }, 10s));
        // The domain is what tells this failure apart: a code of 0 is also what a successful
        // upload shows in the uploader test below.
        EXPECT_EQ(error.domain, QString::fromLatin1(kKCLErrorDomain));
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(clock.pendingTimerCount(), 0);
    }
    // A cancel while the job runs: 3072, once; polling stops.
    {
        JobLibrary library;
        // As the single status it is repeated for each request, so this job stays at 10 percent
        // and never ends by itself.
        library.statuses = {parse(R"({"JobStatus":"Accepted","PercentComplete":10})").toObject()};
        Platform::ManualClock clock;
        const auto publisher =
            KCLDestinationPublisher::make({}, library.destination, library.core, clock);
        QList<Platform::Error> errors;
        publisher->publishStorageID(
            QStringLiteral("s1"),
            [&](KCLCloudPublisher&, const Platform::Error& failure) { errors.append(failure); });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingTimerCount() == 1; }, 10s));
        clock.advance(250ms);
        // Waiting for the 10 percent makes sure that the first status has been handled, so the
        // cancel hits a job that is really being followed.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return publisher->publishProgress()->completedUnitCount() == 10; }, 10s));
        publisher->cancel();
        publisher->cancel();
        // Checked without waiting: the completion has already run by the time `cancel` returns.
        // The second cancel finds nothing left to report.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].domain, QString::fromLatin1(Platform::kGeneralErrorDomain));
        EXPECT_EQ(errors[0].code, 3072);
        EXPECT_EQ(clock.pendingTimerCount(), 0);
    }
    // A library that holds its status replies gets one request at a time, not one per tick;
    // one that never ends its job is given up after the limit.
    {
        JobLibrary library;
        Response held = json(200, parse(R"({"JobStatus":"Queued"})"));
        held.kind = Response::Kind::Held;
        // Takes the place of the handler set by the library's constructor for this path, so
        // `statuses` can stay empty here.
        library.server.route(QStringLiteral("/api/v1/jobs/job-1"), held);
        Platform::ManualClock clock;
        // The limit is static and shared by all publishers, which is why it is set back to ten
        // minutes at the end of the block.
        KCLDestinationPublisher::setPollingLimit(2s);
        const auto publisher =
            KCLDestinationPublisher::make({}, library.destination, library.core, clock);
        Platform::Error error;
        int calls = 0;
        publisher->publishStorageID(QStringLiteral("s1"),
                                    [&](KCLCloudPublisher&, const Platform::Error& failure) {
                                        error = failure;
                                        ++calls;
                                    });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingTimerCount() == 1; }, 10s));
        const QString jobs = QStringLiteral("/api/v1/jobs/job-1");
        // The first tick sends the request that the server then holds.
        clock.advance(250ms);
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return library.server.requestCount(jobs) == 1; }, 10s));
        // Four more ticks bring the clock to 1.25 s, still below the limit of 2 s. The count must
        // stay at 1, since the first request has no answer yet.
        for (int tick = 0; tick < 4; ++tick)
            clock.advance(250ms);
        EXPECT_EQ(library.server.requestCount(jobs), 1);
        library.server.release(jobs);
        // The released status must have been handled before the clock moves on, or the next tick
        // would still find a request in flight and send none.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return publisher->publishProgress()->totalUnitCount() == 1; }, 10s));
        // At 1.5 s the next tick may ask again, so the count goes to 2.
        clock.advance(250ms);
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return library.server.requestCount(jobs) == 2; }, 10s));
        // Takes the clock from 1.5 s to 3.5 s, past the limit of 2 s, and the publisher gives up
        // with code 2 of the library's own domain.
        clock.advance(2s);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return calls > 0; }, 10s));
        EXPECT_EQ(error.domain, QString::fromLatin1(kKCLErrorDomain));
        EXPECT_EQ(error.code, 2);
        EXPECT_EQ(calls, 1);
        KCLDestinationPublisher::setPollingLimit(10min);
    }
}

// Signs an account in against the fake cloud, then runs the same uploader code for a name the
// storage accepts and for one it refuses, counting how often both handlers are called.
TEST(KCLFileUploader, UploadsThenPublishesAndAFailedUploadReachesBothHandlers) {
    FakeCloud cloud;
    auto environment = KRVEnvironment::customEnvironment(cloud.environmentSettings());
    environment->registerConfiguration(KRVOAuth2ClientConfiguration::configurationWithClientID(
        QStringLiteral("client-1"), QStringLiteral("com.korvane.vistrel2019://"),
        QStringLiteral("uploader test"), QStringLiteral("uploader test"),
        QStringLiteral("krv.default")));
    const auto account = KRVAccount::accountWithConfiguration(environment);
    // The sign-in starts once the account has settled in the signed-out state, which is not
    // expected right after its creation.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return account->status() == KRVAccount::kStatusSignedOut; }, 10s));
    // The browser's part of the sign-in, by hand.
    QNetworkAccessManager manager;
    // The state "st" put into this URL is the same one that is handed in with the code below.
    QNetworkRequest authorize(account->authorizationURLWithState(QStringLiteral("st")));
    // The answer is wanted as a redirect: its `Location` carries the authorization code, and
    // following it would lead to the application's own URL scheme, which the network manager
    // cannot load.
    authorize.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(authorize);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }, 10s));
    const QUrlQuery back(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    std::atomic<bool> signedIn{false};
    // The flag takes the value of `ok`, so a refused sign-in leaves it false and the wait below
    // fails.
    account->signInWithAuthorizationCode(back.queryItemValue(QStringLiteral("code")),
                                         QStringLiteral("st"),
                                         [&](bool ok, const Platform::Error&) { signedIn = ok; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return signedIn.load(); }, 10s));

    TestSupport::TemporaryFolder folder;
    const QString file = folder.file(QStringLiteral("shot.png"));
    TestSupport::writeFile(file, QByteArray(70'000, 'p'));
    // Answers 201 if the 70,000 bytes arrive complete in a single request, and 400 otherwise, so a
    // truncated upload would show as an error code in the first case.
    cloud.server.handle(QStringLiteral("/api/v1/files/shot.png"), [](const Request& request) {
        return json(request.body.size() == 70'000 ? 201 : 400, parse(R"({"id":"storage-9"})"));
    });
    // Holds the body of the latest publish request and is not cleared between the cases.
    QByteArray published;
    cloud.server.handle(QStringLiteral("/api/v1/captures/me/publishes"),
                        [&](const Request& request) {
                            published = request.body;
                            return json(200, QJsonObject());
                        });
    const auto storage = KRVStorage::storageForAccount(account);
    const auto endpoint = KCLEndpoint::endpointForEnvironment(*environment);
    // "refused.png" has no handler on the server, and the expected upload error is the HTTP status
    // 404. `publishes` says whether the publish handler should be given a null error.
    const struct {
        const char* name;
        const char* remote;
        const char* uploadedID;
        qint64 uploadCode;
        bool publishes;
    } cases[] = {{"uploaded and published", "shot.png", "storage-9", 0, true},
                 {"refused by the storage", "refused.png", "", 404, false}};
    for (const auto& each : cases) {
        // An uploader and a publisher are made anew for each case, while the storage is shared, so
        // a task left behind by one case would be seen in the next.
        const auto uploader = KCLFileUploader::make(storage, file);
        const auto publisher = KCLCapturePublisher::make(
            account, *endpoint, QStringLiteral("topic"), QStringLiteral("hint"));
        std::atomic<int> uploads{0}, publishes{0};
        QString uploadedID;
        Platform::Error uploadError, publishError;
        uploader->uploadToRemoteFileName(
            QString::fromLatin1(each.remote), publisher,
            [&](const QString& id, const Platform::Error& error) {
                // The id and the error are stored before the counter goes up, because the wait
                // below looks at the counters alone.
                uploadedID = id;
                uploadError = error;
                ++uploads;
            },
            [&](KCLCloudPublisher&, const Platform::Error& error) {
                publishError = error;
                ++publishes;
            });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads > 0 && publishes > 0; }, 15s))
            << each.name;
        EXPECT_EQ(uploadedID, QString::fromLatin1(each.uploadedID)) << each.name;
        EXPECT_EQ(uploadError.code, each.uploadCode) << each.name;
        // For the refused upload this expects an error in the publish handler as well, although
        // there was no id to publish.
        EXPECT_EQ(publishError.isNull(), each.publishes) << each.name;
        EXPECT_EQ(uploads.load(), 1);
        EXPECT_EQ(publishes.load(), 1);
        EXPECT_TRUE(storage->tasks().isEmpty()) << "a finished upload leaves the pending tasks";
        // The body is looked at after a success alone: in the refused case `published` would still
        // hold the first case's request.
        if (each.publishes) {
            // The combined progress covers the upload and the publish, so 1.0 means that both
            // steps have ended.
            EXPECT_DOUBLE_EQ(uploader->progress()->fractionCompleted(), 1.0);
            // "storage-9" is the id the storage gave in its upload reply, so this also shows that
            // the first step's result reached the second. The topic and the hint are those given
            // to the publisher.
            EXPECT_EQ(
                QJsonDocument::fromJson(published),
                QJsonDocument::fromJson(
                    R"({"PublishRequests":[{"KorvaneFileId":"storage-9","HintTopic":"topic","Hint":"hint"}]})"));
        }
    }
    // Nothing is pending at this point; clearing must cope with an empty list and leave it empty.
    KCLFileUploader::clearPendingUploadsForStorage(*storage);
    EXPECT_TRUE(storage->tasks().isEmpty());
}

// A table of downloads into one folder, differing in the server's file name, the credentials and
// the free space, followed by a cancel while the file's details are still awaited.
TEST(KCLFileDownloader, RoomNamesLinksCredentialsAndCancel) {
    TestSupport::LocalHttpServer server;
    const auto core =
        std::make_shared<KCLCore>(KCLEndpoint::endpointWithHost(server.url({}).toString()));
    const QByteArray bytes(100, 'f');
    Response file;
    file.contentType = "image/png";
    file.body = bytes;
    server.route(QStringLiteral("/files/a.png"), file);
    // Read by the handler at each request; the loop fills it before it starts a download.
    QJsonObject info;
    server.handle(QStringLiteral("/api/v1/destinations/d1/publishes/p1"),
                  [&](const Request&) { return json(200, info); });
    KCLPublish publish;
    publish.publishID = QStringLiteral("p1");
    KCLDestination destination;
    destination.destinationID = QStringLiteral("d1");
    TestSupport::TemporaryFolder folder;
    const QString outside = folder.file(QStringLiteral("outside.txt"));
    TestSupport::writeFile(outside, "mine");
    // The folder has to exist before the link and the old file can be put into it.
    QDir().mkpath(folder.file(QStringLiteral("in")));
    const QString in = folder.file(QStringLiteral("in"));
    // The link lies inside the download folder but points to a file outside it, so writing through
    // it would overwrite "outside.txt".
    QFile::link(outside, in + QStringLiteral("/linked.png"));
    TestSupport::writeFile(in + QStringLiteral("/old.png"), "old");

    // The file has 100 bytes: 5,120,100 free bytes are enough and leave 5,120,000 over, while
    // 5,120,099 are one too few and give 640. Of a name with folders the last part counts, so
    // "../../escape/b.png" is written as "b.png". That part is empty for "sub/", and ".." is no
    // file name, so both fail with 3. An existing file is replaced, but a link under that name is
    // refused with 516.
    const struct {
        const char* name;
        const char* filename;
        const char* auth;
        qint64 free;
        const char* written; // empty: fails
        qint64 code;
    } cases[] = {
        {"room to spare by one byte", "a.png", "auth_header", 5'120'100, "a.png", 0},
        {"one byte short", "a.png", "auth_header", 5'120'099, "", 640},
        {"a path from the server", "../../escape/b.png", "none", 10'000'000'000, "b.png", 0},
        {"dot-dot", "..", "none", 10'000'000'000, "", 3},
        {"a folder's name", "sub/", "none", 10'000'000'000, "", 3},
        {"replaces a file", "old.png", "none", 10'000'000'000, "old.png", 0},
        {"never through a link", "linked.png", "none", 10'000'000'000, "", 516},
    };
    for (const auto& each : cases) {
        // The credentials are always present and the address is the same throughout; what varies
        // is `AuthStandard` and `FileName`. The local name must therefore come from `FileName`,
        // not from the address.
        info = QJsonObject{
            {QStringLiteral("PublishId"), QStringLiteral("p1")},
            {QStringLiteral("Url"), server.url(QStringLiteral("/files/a.png")).toString()},
            {QStringLiteral("AuthStandard"), QString::fromLatin1(each.auth)},
            {QStringLiteral("Credentials"), QStringLiteral("Bearer file-token")},
            {QStringLiteral("FileName"), QString::fromLatin1(each.filename)},
            {QStringLiteral("FileSizeInBytes"), 100}};
        // Copied into the function below, which answers the downloader's question for free space
        // in place of the real disk.
        const qint64 free = each.free;
        const auto downloader =
            KCLFileDownloader::make(core, publish, destination,
                                    [free](const QString&) { return std::optional<qint64>(free); });
        // The counter runs on over the cases, so the check for a refused download needs the value
        // from before it.
        const int filesBefore = server.requestCount(QStringLiteral("/files/a.png"));
        std::atomic<int> calls{0};
        QString written;
        Platform::Error error;
        // As with the uploader, the counter goes up last, so that the path and the error are in
        // place when the wait ends.
        downloader->downloadToLocalFolder(in,
                                          [&](const QString& path, const Platform::Error& failure) {
                                              written = path;
                                              error = failure;
                                              ++calls;
                                          });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return calls > 0; }, 10s)) << each.name;
        EXPECT_EQ(error.code, each.code) << each.name;
        if (*each.written) {
            // The full path is compared, which shows that the file landed directly in the chosen
            // folder even when the server's name had folders in it.
            EXPECT_EQ(written, in + QLatin1Char('/') + QString::fromLatin1(each.written))
                << each.name;
            EXPECT_EQ(TestSupport::readFile(written), bytes) << each.name;
            // The details are asked for first and the file second, so the last entry in the log is
            // the request for the file.
            const Request sent = server.requestLog().last();
            // The token may go out for "auth_header" alone; with "none" it must be held back
            // although the details contain it. `QByteArray` makes this a comparison of texts, not
            // of pointers.
            EXPECT_EQ(sent.header("Authorization").isEmpty(),
                      QByteArray(each.auth) != "auth_header")
                << each.name;
        } else {
            EXPECT_TRUE(written.isEmpty()) << each.name;
            // Lack of space is found from the size in the details, before the file itself is
            // requested.
            if (each.code == 640) {
                EXPECT_EQ(server.requestCount(QStringLiteral("/files/a.png")), filesBefore)
                    << "no file asked for";
            }
        }
        // `QDir::Hidden` is needed because names that begin with a dot are otherwise left out of
        // the list, and the check would pass without looking. It runs after failures too.
        EXPECT_EQ(
            QDir(in).entryList({QStringLiteral(".download-*")}, QDir::Files | QDir::Hidden).size(),
            0)
            << each.name << ": no temporary file left";
    }
    EXPECT_EQ(TestSupport::readFile(outside), QByteArray("mine"))
        << "the link's target is untouched";
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("escape"))));

    // A cancel before the details arrive: 3072 once, the later reply ignored.
    Response held = json(200, info);
    held.kind = Response::Kind::Held;
    server.route(QStringLiteral("/api/v1/destinations/d1/publishes/p1"), held);
    // Made without a function for the free space, so the default of `make` applies.
    const auto downloader = KCLFileDownloader::make(core, publish, destination);
    QList<Platform::Error> errors;
    downloader->downloadToLocalFolder(
        in, [&](const QString&, const Platform::Error& failure) { errors.append(failure); });
    // The seven cases account for one details request each, so an eighth means that the held
    // request has reached the server. A cancel before that would not test a reply that comes late.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return server.requestCount(QStringLiteral("/api/v1/destinations/d1/publishes/p1")) >
                   int(std::size(cases));
        },
        10s));
    // The cancel goes through the progress object, and its error is waited for, not expected at
    // once.
    downloader->progress()->cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !errors.isEmpty(); }, 10s));
    // Taken after the cancel and before the release, so a file request caused by the late reply
    // would show as a difference.
    const int filesBefore = server.requestCount(QStringLiteral("/files/a.png"));
    server.release(QStringLiteral("/api/v1/destinations/d1/publishes/p1"));
    // The released reply comes back and is dropped: a request sent after it has its answer.
    server.route(QStringLiteral("/api/v1/destinations/d1/publishes/p1"), json(200, info));
    // Acts as a marker: once this later request has been answered, the released reply has had its
    // turn as well, and the counts below are final.
    ASSERT_TRUE(finishes([&](auto done) {
        core->detailedFileInfoForPublishID("p1", "d1", [done](auto&&, auto&&) { done(); });
    }));
    // Still one error after the late reply, so the completion was not run a second time, and the
    // file was not asked for.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].code, 3072);
    EXPECT_EQ(server.requestCount(QStringLiteral("/files/a.png")), filesBefore);
}
