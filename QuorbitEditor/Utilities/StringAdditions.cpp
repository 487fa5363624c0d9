/*
 * Answers questions about texts: which type an extension stands for, how two version texts order,
 * and what a text's digest or encoding is. The path questions cut out the extension and then use
 * the same lookup as the extension questions, so both agree. The older and newer tests read the
 * sign of one numeric comparison.
 */
#include "QuorbitEditor/Utilities/StringAdditions.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Core/TypeIdentifiers.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>

namespace {

QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot does not start an extension: ".png" gives an empty text, as does "name.",
    // while "a.tar.gz" gives "gz".
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

// Only ASCII digits count, where code point order is also numeric order; QChar::isDigit would let
// in digits of other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString StringAdditions::stringUTTypeFromPath(const QString& path) {
    return stringUTTypeFromExtension(extensionOf(path));
}

QString StringAdditions::stringUTTypeFromExtension(const QString& extension) {
    if (extension.isEmpty())
        return {};
    return Platform::TypeIdentifiers::typeForExtension(extension);
}

QString StringAdditions::stringExtensionFromUTType(const QString& type) {
    return Platform::TypeIdentifiers::preferredExtension(type);
}

QString StringAdditions::md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool StringAdditions::isVistProjExtension(const QString& extension) {
    return stringUTTypeFromExtension(extension) == QLatin1String("com.korvane.vistproj");
}

bool StringAdditions::isVistProjPath(const QString& path) {
    return isVistProjExtension(extensionOf(path));
}

bool StringAdditions::isImageForExtension(const QString& extension) {
    const QString type = stringUTTypeFromExtension(extension);
    if (type.isEmpty())
        return false;
    // Built on the first call that gets this far and kept for the program's run. Formats without a
    // known type are left out, so the list holds no empty entries.
    static const QStringList readable = [] {
        QStringList types;
        for (const QByteArray& mime : QImageReader::supportedMimeTypes()) {
            const QString readableType =
                Platform::TypeIdentifiers::typeForMimeType(QString::fromLatin1(mime));
            if (!readableType.isEmpty())
                types.append(readableType);
        }
        return types;
    }();
    return readable.contains(type);
}

// Walks both texts with separate indexes, since equal numbers may differ in length. For "1.10"
// against "1.9", the "1" and "." match, then the runs "10" and "9" have lengths 2 and 1, so the
// answer is 1.
int StringAdditions::numericCompare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isDigit(a.at(endA)))
                ++endA;
            while (endB < b.size() && isDigit(b.at(endB)))
                ++endB;
            // Compare the runs as numbers of any length: without leading zeros, the longer
            // is larger, else digit by digit.
            qsizetype startA = i;
            qsizetype startB = j;
            // Stops before the last digit, so "000" keeps one "0" and equals "0".
            while (startA + 1 < endA && a.at(startA) == QLatin1Char('0'))
                ++startA;
            while (startB + 1 < endB && b.at(startB) == QLatin1Char('0'))
                ++startB;
            const qsizetype lengthA = endA - startA;
            const qsizetype lengthB = endB - startB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            const int digits = QStringView(a)
                                   .sliced(startA, lengthA)
                                   .compare(QStringView(b).sliced(startB, lengthB));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            // Equal runs are skipped whole, leading zeros included, so "1.02" and "1.2" compare as
            // 0.
            i = endA;
            j = endB;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    const qsizetype restA = a.size() - i;
    const qsizetype restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

bool StringAdditions::isOlderThanVersion(const QString& receiver, const QString& version) {
    // A missing part is not a zero here: "1.0" is older than "1.0.0", whereas VersionCompare calls
    // them equal.
    return numericCompare(receiver, version) < 0;
}

bool StringAdditions::isNewerThanVersion(const QString& receiver, const QString& version) {
    return numericCompare(receiver, version) > 0;
}

QString StringAdditions::stringForBool(bool value) {
    return Platform::tr(QStringLiteral("Localizable"),
                        value ? QStringLiteral("Yes") : QStringLiteral("No"));
}

QString StringAdditions::base64Encoding(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64());
}
