/*
 * Stores and reads single text attributes through Platform::ExtendedAttributes, treating an empty
 * text as none; a transfer is one such read followed by a write.
 */
#include "Common/VistrelCommon/Files/FileTextAttributes.h"

#include "Platform/Core/ExtendedAttributes.h"

namespace URLVistrelCommon1 {

void setMetadataStringValue(const QString& file, const QString& value, const QString& key) {
    Platform::ExtendedAttributes::setString(file, key, value);
}

std::optional<QString> metadataStringValueForKey(const QString& file, const QString& key) {
    std::optional<QString> value = Platform::ExtendedAttributes::string(file, key);
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

// When the source has no text or an empty one, nothing is written, so the destination keeps any
// value it already has.
void transferMetadataToURL(const QString& file, const QString& destination, const QString& key) {
    if (const auto value = metadataStringValueForKey(file, key))
        setMetadataStringValue(destination, *value, key);
}

} // namespace URLVistrelCommon1
