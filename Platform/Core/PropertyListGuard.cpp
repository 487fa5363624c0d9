/*
 * Bounds the nesting of XML property list text by scanning its tags once, without recursion or
 * building a tree, and answers with a reason as soon as the limit is passed.
 */
#include "Platform/Core/PropertyListGuard.h"

namespace Platform::PropertyListGuard {

namespace {

// XML: the nesting of container elements. Comments and character data could hide tags
// from this count, so archives that hold them are refused.
} // namespace

QString checkXml(const QByteArray& data, int maxNesting) {
    if (data.contains("<!--") || data.contains("<![CDATA["))
        return QStringLiteral("XML archives with comments or character data are not read");
    int depth = 0;
    for (qsizetype i = data.indexOf('<'); i >= 0; i = data.indexOf('<', i + 1)) {
        const char* p = data.constData() + i + 1;
        const qsizetype left = data.size() - i - 1;
        auto startsWith = [&](const char* word, qsizetype length) {
            return left >= length && qstrncmp(p, word, static_cast<size_t>(length)) == 0;
        };
        const bool close = startsWith("/", 1);
        const char* name = close ? p + 1 : p;
        const qsizetype nameLeft = close ? left - 1 : left;
        // Names match by prefix, so attributes or spaces after the name do not matter.
        const bool container = (nameLeft >= 5 && qstrncmp(name, "array", 5) == 0) ||
                               (nameLeft >= 4 && qstrncmp(name, "dict", 4) == 0);
        if (!container)
            continue;
        const qsizetype end = data.indexOf('>', i);
        // A self-closing container such as <dict/> has no closing tag, so it leaves the depth
        // alone. With maxNesting 2, <dict><array><dict/> passes but <dict><array><dict> reaches 3
        // and is refused.
        const bool empty = end > 0 && data.at(end - 1) == '/';
        if (close)
            --depth;
        else if (!empty && ++depth > maxNesting)
            return QStringLiteral("the property list is nested more than %1 deep").arg(maxNesting);
    }
    return {};
}

} // namespace Platform::PropertyListGuard
