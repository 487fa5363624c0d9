/*
 * Adds to the inherited server the steps from listing destinations to reading a published file's
 * page. Fixed identifiers chain the steps: the publish reply names job-1 in destination d1, the
 * job's reply names pub-1, and the page is served under both. The upload and publish handlers keep
 * the last body they received under `mutex`, which is separate from the base's lock.
 */
#pragma once

// The test's cloud with its library: two destinations ("Team" d1, "Clients" d2), the storage
// of one file name, publishing with one job that completes, and the published file's page
// with its share address.

#include "Libraries/KRVCloud/tests/FakeCloud.h"

#include <QJsonArray>

#include <atomic>
#include <mutex>

struct FakeCloudLibrary : FakeCloud {
    // The status of the publish reply, read at each request so a test can switch it between calls;
    // the body stays the same whatever the status.
    std::atomic<int> publishStatus{200};
    QByteArray uploaded;
    QByteArray published;
    std::mutex mutex;
    QString uploadName;
    QString uploadedPath;

    // The upload route is built from the name here, so changing `uploadName` afterwards does not
    // move it.
    explicit FakeCloudLibrary(const QString& name = QStringLiteral("shot.png")) : uploadName(name) {
        server.handle(QStringLiteral("/api/v1/destinations"), [this](const Request& request) {
            if (!authorised(request))
                return json(401, {});
            Response response = json(200, {});
            response.body =
                R"([{"DestinationId":"d1","DestinationType":"Plendor","Name":"Team","Description":"Our team"},
                                {"DestinationId":"d2","DestinationType":"Plendor","Name":"Clients"}])";
            return response;
        });
        // With no name given, a file of any name (its name is known only once uploaded).
        server.handle(
            QStringLiteral("/api/v1/files/") + uploadName, [this](const Request& request) {
                // `authorised` takes the base's mutex while this one is held, so the two must
                // never be locked in the opposite order.
                std::lock_guard lock(mutex);
                uploaded = request.body;
                uploadedPath = request.path();
                // The body is recorded before the token is judged, so a refused upload shows up in
                // `uploaded` too.
                return json(authorised(request) ? 201 : 401,
                            QJsonObject{{QStringLiteral("id"), QStringLiteral("storage-7")}});
            });
        server.handle(QStringLiteral("/api/v1/publishes"), [this](const Request& request) {
            std::lock_guard lock(mutex);
            published = request.body;
            return json(
                publishStatus,
                QJsonObject{{QStringLiteral("Jobs"),
                             QJsonArray{QJsonObject{
                                 {QStringLiteral("JobId"), QStringLiteral("job-1")},
                                 {QStringLiteral("DestinationId"), QStringLiteral("d1")}}}}});
        });
        // The job is complete at the first poll, so a client that polls needs no second round.
        server.handle(QStringLiteral("/api/v1/jobs/job-1"), [](const Request&) {
            return json(200, QJsonObject{{QStringLiteral("JobStatus"), QStringLiteral("Completed")},
                                         {QStringLiteral("PercentComplete"), 100},
                                         {QStringLiteral("PublishId"), QStringLiteral("pub-1")}});
        });
        server.handle(
            QStringLiteral("/api/v1/destinations/d1/publishes/pub-1"), [](const Request&) {
                return json(200, QJsonObject{{QStringLiteral("PublishId"), QStringLiteral("pub-1")},
                                             {QStringLiteral("ShareUrl"),
                                              QStringLiteral("https://share.invalid/p/pub-1")}});
            });
    }
};
