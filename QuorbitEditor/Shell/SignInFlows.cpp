/*
 * Keeps the set of state values handed out to sign-ins and reads the value back from a redirect's
 * URL. issue() adds a value, owns() looks without using it up, and redeem() or forget() takes it
 * out.
 */
#include "QuorbitEditor/Shell/SignInFlows.h"

#include <QRandomGenerator>
#include <QUrlQuery>

AuthorizationFlow::~AuthorizationFlow() = default;

QString SignInStates::issue() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString state;
    // Padding keeps each word at eight digits, 0x1f giving 0000001f, so the state always has 32.
    for (quint32 word : words)
        state += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    m_issued.insert(state);
    return state;
}

bool SignInStates::owns(const QString& state) const {
    return !state.isEmpty() && m_issued.contains(state);
}

bool SignInStates::redeem(const QString& state) {
    return !state.isEmpty() && m_issued.remove(state);
}

void SignInStates::forget(const QString& state) {
    m_issued.remove(state);
}

QString SignInStates::parameter(const QUrl& url, const QString& name) {
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

QString SignInStates::stateOf(const QUrl& url) {
    const QString state = parameter(url, QStringLiteral("state"));
    if (!state.isEmpty())
        return state;
    return QUrlQuery(url.fragment(QUrl::FullyEncoded))
        .queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
}
