// libcrypto is reached only through this plug-in (RemoteMessageFeed.cpp loads it at the first
// feed taken in), so an editor that never takes in a feed does not map it.
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"

#include <QByteArray>

extern "C" __attribute__((visibility("default"))) void
quorbitFeedMessageDigest(const QByteArray* data, QByteArray* digest) {
    *digest = ConnectDigest::sha256(*data);
}
