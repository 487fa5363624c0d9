#include "Platform/Core/fuzz/PropertyListFuzzInput.h"

#include "Platform/Core/PropertyList.h"

#include <QByteArray>

#include <cstdlib>

namespace Platform {

void propertyListFuzzInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Error error;
    const auto value = PropertyList::parse(bytes, &error);
    if (!value)
        return;
    // What a reader gives is a property list the writers take, and what they write reads.
    if (!PropertyList::isPropertyListValue(*value))
        std::abort();
    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        const QByteArray written = PropertyList::serialize(*value, format, &error);
        if (written.isEmpty() || !PropertyList::parse(written, &error))
            std::abort();
    }
}

} // namespace Platform
