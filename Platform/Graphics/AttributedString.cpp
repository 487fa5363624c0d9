/*
 * Keeps text beside a list of attribute runs; append grows both together, so attributesAt can find
 * a character's run by summing lengths.
 */
#include "Platform/Graphics/AttributedString.h"

namespace Platform {

AttributedString::AttributedString(const QString& text, const QVariantMap& attributes) {
    append(text, attributes);
}

void AttributedString::append(const QString& text, const QVariantMap& attributes) {
    if (text.isEmpty())
        return;
    m_string += text;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes) {
        m_runs.last().length += text.size();
        return;
    }
    m_runs.append(Run{text.size(), attributes});
}

QVariantMap AttributedString::attributesAt(qsizetype index) const {
    qsizetype start = 0;
    for (const Run& run : m_runs) {
        // With runs of 3 and 2, index 3 is the second run's first unit.
        if (index < start + run.length)
            return run.attributes;
        start += run.length;
    }
    return {};
}

} // namespace Platform
