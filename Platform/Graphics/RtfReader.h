#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Platform {

// The text of an RTF file, paragraph by paragraph, each paragraph as runs that are either
// shown or hidden (\v). Reads groups and control words, \uN with its \ucN stand-ins, \'hh in
// the document's code page (\ansicpg, \ansi, \mac, \pc, \pca), \par, \line, \tab and the
// escaped symbols; skips the tables, pictures, \binN data and every ignorable destination.
// Formatting other than hiding is not kept; hidden text of separate groups gives separate
// runs. Qt reads no RTF, so the translation import reads
// it here.
namespace RtfReader {

struct Run {
    QString text;
    bool hidden = false;
    bool operator==(const Run& other) const = default;
};
using Paragraph = QList<Run>;

// Nesting deeper than this is refused rather than followed.
inline constexpr int kMaximumGroupDepth = 256;

// A file that does not open with "{\rtf", has unbalanced braces, nests too deeply or cuts a
// control off is an error; nothing of it is returned then.
std::optional<QList<Paragraph>> paragraphs(const QByteArray& rtf, Platform::Error* error = nullptr);

} // namespace RtfReader

} // namespace Platform
