#pragma once

#include <QString>

#include <optional>

// The pieces of a numbered file name such as "Report (3).png": the numbering component is
// the last space-separated word of the name without its extension, a number in parentheses.
namespace FileNumbering {

// The last space-separated word of the path's last component ("Report (3)" gives "(3)",
// "Report" gives "Report").
QString numberingComponent(const QString& path);
// The path text, a space and "(n)"; the caller removes the extension first.
QString appendIndex(const QString& path, qint64 n);
// The text without its last (length of suffix + 1) characters: the suffix and the space
// before it.
QString removeSuffix(const QString& text, const QString& suffix);
bool isInParenthesis(const QString& text);
// The integer between the first and the last character; none when that text is empty or
// not an integer.
std::optional<qint64> componentNumberValue(const QString& text);

// A decimal 64-bit integer with an optional leading sign and nothing else; none for any other
// text, the empty one included, and for a value outside the 64-bit range.
std::optional<qint64> parseInteger(const QString& text);

// The last component's extension: the text after its last dot, empty when there is none or
// when the only dot starts the name (".profile").
QString pathExtension(const QString& path);
// The path without "." and its extension.
QString stringByDeletingPathExtension(const QString& path);
// The text without its first characters when it begins with the prefix; otherwise unchanged.
QString stringByRemovingPrefix(const QString& text, const QString& prefix);

} // namespace FileNumbering
