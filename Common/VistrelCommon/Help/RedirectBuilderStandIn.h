#pragma once

#include <QString>
#include <QUrl>

// Stand-in for the maker's redirect-link builder until its cloud framework is here: the link
// of a tag is https://<host>/redirect?target=<tag>, the host read from "redirectURL" of the
// process's preferences each time (the default host when the stored one is not a bare host).
class RedirectBuilderStandIn {
public:
    static RedirectBuilderStandIn& defaultBuilder();

    QUrl redirectURLWithTarget(const QString& target) const;
    QString redirectStringWithTarget(const QString& target) const;
};
