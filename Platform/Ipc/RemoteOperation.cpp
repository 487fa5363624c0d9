/*
 * Holds the naming and type rules for remote calls. The server uses them to key its operations,
 * name its interface, check the bus name it is asked to own and test each decoded argument. The
 * functions keep no state, so their results depend on their input alone.
 */
#include "Platform/Ipc/RemoteOperation.h"

#include <QDateTime>

namespace Platform {

// The last colon is removed before the others are replaced, so "move:to:" becomes "move_to" and
// not "move_to_".
QString RemoteOperation::memberName(const QString& selector) {
    QString member = selector;
    if (member.endsWith(QLatin1Char(':')))
        member.chop(1);
    member.replace(QLatin1Char(':'), QLatin1Char('_'));
    return member;
}

QString RemoteOperation::interfaceName(const QString& protocol) {
    if (protocol.contains(QLatin1Char('.')))
        return protocol;
    return QStringLiteral("com.korvane.vistrel.") + protocol;
}

// Refuses unique names, which start with ':' and are handed out by the bus itself. "a.b" passes;
// "a" has too few elements, "a..b" has an empty one and "a.1b" has one that starts with a digit.
bool RemoteOperation::isValidBusName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char(':')))
        return false;
    const QStringList elements = name.split(QLatin1Char('.'));
    if (elements.size() < 2)
        return false;
    for (const QString& element : elements) {
        if (element.isEmpty() || element.front().isDigit())
            return false;
        // The ranges are spelled out because only ASCII is allowed; QChar::isLetter would accept
        // other alphabets. It also means that the 255 limit above, counted in QChars, equals bytes
        // for any name that passes.
        for (const QChar c : element) {
            const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                 (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                 (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                 c == QLatin1Char('_') || c == QLatin1Char('-');
            if (!allowed)
                return false;
        }
    }
    return true;
}

// Compares the stored type and does not try conversions, so the string "5" is no Integer. The one
// widening is that Real takes whole numbers: a long long 3 passes as Real, but a double 3.0 fails
// as Integer.
bool RemoteOperation::acceptsValue(ArgumentKind kind, const QVariant& value) {
    // An invalid variant stands for nil and has no type to compare, so it is settled before the
    // switch.
    if (!value.isValid())
        return kind != ArgumentKind::Boolean && kind != ArgumentKind::Integer &&
               kind != ArgumentKind::Real;
    const int type = value.metaType().id();
    const bool integer = type == QMetaType::Int || type == QMetaType::UInt ||
                         type == QMetaType::LongLong || type == QMetaType::ULongLong ||
                         type == QMetaType::Long || type == QMetaType::ULong;
    switch (kind) {
    case ArgumentKind::Any:
        return true;
    case ArgumentKind::Boolean:
        return type == QMetaType::Bool;
    case ArgumentKind::Integer:
        return integer;
    case ArgumentKind::Real:
        return integer || type == QMetaType::Double || type == QMetaType::Float;
    case ArgumentKind::String:
        return type == QMetaType::QString;
    case ArgumentKind::Data:
        return type == QMetaType::QByteArray;
    case ArgumentKind::Date:
        return type == QMetaType::QDateTime;
    case ArgumentKind::Array:
        return type == QMetaType::QVariantList;
    case ArgumentKind::Dictionary:
        return type == QMetaType::QVariantMap;
    }
    return false;
}

} // namespace Platform
