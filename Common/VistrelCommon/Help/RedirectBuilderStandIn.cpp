/*
 * Builds an https redirect link from a target and the host in the user defaults. The default host
 * is registered before the lookup, and the host is read anew for each link, so a changed setting
 * needs no restart.
 */
#include "Common/VistrelCommon/Help/RedirectBuilderStandIn.h"

#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Platform/Core/UserDefaults.h"

#include <QUrlQuery>

RedirectBuilderStandIn& RedirectBuilderStandIn::defaultBuilder() {
    static RedirectBuilderStandIn builder;
    return builder;
}

QUrl RedirectBuilderStandIn::redirectURLWithTarget(const QString& target) const {
    VistrelKRVRedirecter::registerDefaults();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // A stored value with a scheme, path or port is not a bare host: the default applies.
    const QString host = Platform::UserDefaults::standardUserDefaults().stringForKey(
        QLatin1String(VistrelKRVRedirecter::kRedirectURLKey));
    // Strict parsing leaves the URL without a host when the text is malformed, which the next test
    // detects.
    url.setHost(host, QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        host.contains(QLatin1Char(':')) || host.contains(QLatin1Char('/')))
        url.setHost(QLatin1String(VistrelKRVRedirecter::defaultBaseURL));
    url.setPath(QStringLiteral("/redirect"));
    QUrlQuery query;
    // Encoding first keeps reserved characters inside the value: a&b becomes a%26b instead of
    // starting a second query item.
    query.addQueryItem(QStringLiteral("target"),
                       QString::fromLatin1(QUrl::toPercentEncoding(target)));
    url.setQuery(query);
    return url;
}

QString RedirectBuilderStandIn::redirectStringWithTarget(const QString& target) const {
    return redirectURLWithTarget(target).toString(QUrl::FullyEncoded);
}
