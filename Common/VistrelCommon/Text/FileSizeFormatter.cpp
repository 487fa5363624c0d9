/*
 * Turns a byte count into a text with one decimal, picking the unit by size and looking its format
 * up in the string table.
 */
#include "Common/VistrelCommon/Text/FileSizeFormatter.h"

#include "Common/VistrelCommon/Foundation/BundleVistrelCommon.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"

QString FileSizeFormatter::stringForObjectValue(const QVariant& value) const {
    if (value.typeId() == QMetaType::QString && value.toString() == QLatin1String("--"))
        return value.toString();
    // A value that cannot be converted becomes 0 and is shown in the KB format.
    const double bytes = value.toDouble();
    const QString table = QLatin1String(BundleVistrelCommon::kStringTable);
    // The largest unit is tested first, since such a count also passes the MB test; 1610612736 is
    // shown as 1.5 in GB.
    if (bytes > 1073741824.0)
        return Platform::format(Platform::tr(table, QStringLiteral("%.1f GB")),
                                bytes / 1073741824.0);
    if (bytes > 1048576.0)
        return Platform::format(Platform::tr(table, QStringLiteral("%.1f MB")), bytes / 1048576.0);
    return Platform::format(Platform::tr(table, QStringLiteral("%.1f KB")), bytes / 1024.0);
}
