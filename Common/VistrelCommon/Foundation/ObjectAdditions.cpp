/*
 * Reads loosely typed values as floats or booleans, copies lists and removes observers. The
 * floatForKey overloads differ just in where they fetch the value; both leave the conversion and
 * the choice of default to floatValue. Nothing is kept between calls.
 */
#include "Common/VistrelCommon/Foundation/ObjectAdditions.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Object.h"

#include <charconv>

void ObjectAdditions::safeRemoveObserver(Platform::Object& receiver, const void* observer,
                                         const QString& keyPath) {
    if (receiver.removeObserver(observer, keyPath))
        return;
    Platform::log(QStringLiteral("*** safeRemoveObserver exception ***  - tried to remove "
                                 "observer, self = %@, object = %@, keypath = %@"),
                  receiver.description(),
                  QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(observer), 0, 16), keyPath);
}

float ObjectAdditions::floatValue(const QVariant& value, float defaultValue) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toFloat();
    case QMetaType::QString: {
        // The leading number in the C locale, whatever the process's locale: "3.25px" is
        // 3.25, a text without a number 0.
        QByteArray text = value.toString().trimmed().toLatin1();
        // std::from_chars accepts a minus sign but no plus, so "+2.5" would read as 0 if the plus
        // stayed.
        if (text.startsWith('+'))
            text.remove(0, 1);
        // Must start at 0: from_chars leaves it untouched when the text has no number or one too
        // large for a float, and its result is not checked.
        float number = 0;
        std::from_chars(text.constData(), text.constData() + text.size(), number);
        return number;
    }
    default:
        return defaultValue;
    }
}

float ObjectAdditions::floatForKey(const Platform::Object& receiver, const QString& key,
                                   float defaultValue) {
    Platform::Error error;
    // The error is not looked at; an invalid value ends in floatValue's default case.
    const QVariant value = receiver.valueForKey(key, &error);
    return floatValue(value, defaultValue);
}

float ObjectAdditions::floatForKey(const QVariantMap& dictionary, const QString& key,
                                   float defaultValue) {
    return floatValue(dictionary.value(key), defaultValue);
}

bool ObjectAdditions::boolForKey(const QVariantMap& dictionary, const QString& key) {
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QString)
        return value.isValid() && value.toBool();
    const QString text = value.toString().trimmed();
    for (const QChar c : text) {
        // Signs and leading zeros are skipped, and the first other character decides. "007" is
        // true through its 7, "0.5" is false because the point ends the scan, and "000" runs out
        // and is false.
        if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('0'))
            continue;
        return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') ||
               c == QLatin1Char('t') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    }
    return false;
}

QVariantList ObjectAdditions::deepCopy(const QVariantList& list) {
    QVariantList copy;
    copy.reserve(list.size());
    for (const QVariant& element : list) {
        // Only nested lists are rebuilt element by element. Other values are copied as QVariants,
        // where Qt's containers share their data until one side changes.
        if (element.typeId() == QMetaType::QVariantList)
            copy.append(QVariant(deepCopy(element.toList())));
        else
            copy.append(element);
    }
    copy.detach();
    return copy;
}

QVariantList ObjectAdditions::arrayWithDuplicatesRemoved(const QVariantList& list) {
    QVariantList result;
    for (const QVariant& element : list) {
        // QVariant's equality decides, and it compares numbers across types: an int 1 followed by
        // a double 1.0 leaves just the int. Each element searches the whole result, so time grows
        // with the square of the distinct elements.
        if (!result.contains(element))
            result.append(element);
    }
    return result;
}
