#pragma once

#include <QString>

#include <optional>

// Text values kept on individual files as extended attributes: the UTF-8 bytes of the text,
// with no terminating zero and no length prefix. Symbolic links are followed.
namespace URLVistrelCommon1 {

// Creates or replaces the attribute; a failure is not reported.
void setMetadataStringValue(const QString& file, const QString& value, const QString& key);
// The text, or none when the attribute is missing, empty or not valid UTF-8.
std::optional<QString> metadataStringValueForKey(const QString& file, const QString& key);
// Gives `destination` the same text under the same name when `file` has it.
void transferMetadataToURL(const QString& file, const QString& destination, const QString& key);

} // namespace URLVistrelCommon1
