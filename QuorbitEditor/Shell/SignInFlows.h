#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// The `state` values of the sign-ins this process started. Each browser sign-in carries a
// fresh one out and its redirect must bring it back: a redirect with any other value was
// not asked for here (another process's sign-in, or a page that opened our address with a
// code of its own) and is not redeemed. Each value is redeemed once.
class SignInStates {
public:
    // A new unguessable value (128 random bits, hex), remembered until redeemed or forgotten.
    QString issue();
    bool owns(const QString& state) const;
    // True exactly once for a value this process issued; it is forgotten then.
    bool redeem(const QString& state);
    void forget(const QString& state);

    // The redirect's "state" parameter, from its query or, for redirects that carry their
    // answer there, its fragment; empty when it has none.
    static QString stateOf(const QUrl& url);
    // A query parameter of the URL; empty when it is missing.
    static QString parameter(const QUrl& url, const QString& name);

private:
    QSet<QString> m_issued;
};

// A browser sign-in that waits for its redirect (the outside OAuth client's flow).
class AuthorizationFlow {
public:
    virtual ~AuthorizationFlow();
    // The value its request carried; a redirect must bring it back.
    virtual QString state() const = 0;
    // The redirect arrived: the client finishes the flow and calls its own completion.
    virtual void resumeAuthorizationFlowWithURL(const QUrl& url) = 0;
    virtual void cancel() = 0;
};
