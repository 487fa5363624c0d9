#include "Platform/Graphics/RtfReader.h"

#include <QCoreApplication>

#include <unicode/ucnv.h>

namespace Platform::RtfReader {

namespace {

// These are free functions and a plain class without a Qt translation context, so the context is
// named here.
QString tr(const char* text) {
    return QCoreApplication::translate("RtfReader", text);
}

// Codes used with this domain: 1 for a missing RTF signature, 2 for unbalanced groups or text
// after the end, 3 for too deep nesting, 4 for input that stops inside a control word or binary
// data.
const char* kDomain = "RtfReaderErrorDomain";

// Destinations whose text is not part of the document's text.
bool isSkippedDestination(const QByteArray& word) {
    // Built once and matched with case, as RTF control words are case-sensitive.
    static const QList<QByteArray> skipped = {"fonttbl",
                                              "colortbl",
                                              "stylesheet",
                                              "info",
                                              "pict",
                                              "object",
                                              "header",
                                              "footer",
                                              "headerl",
                                              "headerr",
                                              "headerf",
                                              "footerl",
                                              "footerr",
                                              "footerf",
                                              "footnote",
                                              "listtable",
                                              "listoverridetable",
                                              "revtbl",
                                              "rsidtbl",
                                              "generator",
                                              "themedata",
                                              "colorschememapping",
                                              "latentstyles",
                                              "datastore",
                                              "xmlnstbl",
                                              "fldinst",
                                              "nonshppict",
                                              "filetbl",
                                              "expandedcolortbl",
                                              "mmathPr",
                                              "pgdsctbl"};
    return skipped.contains(word);
}

// The settings scoped to a group. A nested group starts with a copy of its parent's, so everything
// inside a skipped destination is skipped too.
struct State {
    int skipCount = 1; // \ucN: stand-in characters after each \uN
    bool hidden = false;
    bool skip = false; // inside a destination that holds no document text
};

// Bytes of \'hh in the document's code page, decoded through ICU.
class CodePageDecoder {
public:
    ~CodePageDecoder() {
        if (m_converter)
            ucnv_close(m_converter);
    }
    // Tries the ICU name "windows-N" first and then "ibm-N", which serves DOS pages such as 437.
    // If neither opens, the converter stays null and decode() reads the bytes as Latin-1.
    void setCodePage(int codePage) {
        if (m_converter)
            ucnv_close(m_converter);
        m_converter = nullptr;
        const QByteArray name = codePage == 10000
                                    ? QByteArray("macintosh")
                                    : QByteArray("windows-") + QByteArray::number(codePage);
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(name.constData(), &status);
        if (U_FAILURE(status) && codePage != 1252) {
            if (m_converter)
                ucnv_close(m_converter);
            status = U_ZERO_ERROR;
            m_converter =
                ucnv_open((QByteArray("ibm-") + QByteArray::number(codePage)).constData(), &status);
        }
        if (U_FAILURE(status)) {
            if (m_converter)
                ucnv_close(m_converter);
            m_converter = nullptr;
        }
    }
    // Falls back to Latin-1 when there is no converter or ICU reports an error, so undecodable
    // bytes still give some text instead of failing the document.
    QString decode(const QByteArray& bytes) {
        if (bytes.isEmpty())
            return {};
        if (!m_converter)
            return QString::fromLatin1(bytes);
        // ICU writes UTF-16 units into this buffer; two per byte and a few spare leave room for
        // the result and its terminator. Only the returned length is copied out.
        QList<UChar> buffer(bytes.size() * 2 + 4);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(m_converter, buffer.data(), int32_t(buffer.size()),
                                             bytes.constData(), int32_t(bytes.size()), &status);
        if (U_FAILURE(status))
            return QString::fromLatin1(bytes);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.constData()), length);
    }

private:
    UConverter* m_converter = nullptr;
};

// Holds the input by reference, so the byte array must outlive the parser. The position and the
// pending bytes carry over from call to call, which makes an instance good for one run.
class Parser {
public:
    explicit Parser(const QByteArray& rtf) : m_rtf(rtf) { m_decoder.setCodePage(1252); }

    std::optional<QList<Paragraph>> run(Platform::Error* error) {
        if (!m_rtf.startsWith("{\\rtf")) {
            fail(error, kDomain, 1, tr("The file is not an RTF document."));
            return std::nullopt;
        }
        // The depth is bounded because the input alone decides how far this stack grows.
        QList<State> stack;
        State state;
        bool seenEnd = false;
        while (m_at < m_rtf.size()) {
            const char c = m_rtf[m_at];
            if (seenEnd) {
                // Anything after the document's closing brace but white space is damage.
                if (!isspace(static_cast<unsigned char>(c)) && c != '\0') {
                    fail(error, kDomain, 2, tr("The RTF document has text after its end."));
                    return std::nullopt;
                }
                ++m_at;
                continue;
            }
            if (c == '{') {
                // Flushed under the state that was current when the bytes were read, before the
                // group changes it.
                flushBytes(state);
                if (stack.size() >= kMaximumGroupDepth) {
                    fail(error, kDomain, 3, tr("The RTF document nests its groups too deeply."));
                    return std::nullopt;
                }
                stack.append(state);
                // Only the first control in a group can name a destination; whatever comes next
                // clears this flag, except a raw line break.
                m_pendingSkipDestination = true;
                m_groupBoundary = true;
                ++m_at;
            } else if (c == '}') {
                flushBytes(state);
                if (stack.isEmpty()) {
                    fail(error, kDomain, 2,
                         tr("The RTF document closes more groups than it opens."));
                    return std::nullopt;
                }
                // Restoring the saved state undoes what the group changed: after "{\v note}" the
                // text is visible again.
                state = stack.takeLast();
                m_pendingSkipDestination = false;
                m_groupBoundary = true;
                m_standIns = 0;
                ++m_at;
                if (stack.isEmpty())
                    seenEnd = true;
            } else if (c == '\\') {
                if (!controlWord(state, error))
                    return std::nullopt;
            } else if (c == '\r' || c == '\n') {
                ++m_at;
            } else {
                m_pendingSkipDestination = false;
                if (m_standIns > 0) {
                    --m_standIns;
                } else if (!state.skip) {
                    flushBytes(state);
                    // Plain text is ASCII by the format; other bytes are read in the code page.
                    if (static_cast<unsigned char>(c) < 0x80)
                        append(state, QString(QLatin1Char(c)));
                    else
                        m_bytes.append(c);
                }
                ++m_at;
            }
        }
        if (!stack.isEmpty() || !seenEnd) {
            fail(error, kDomain, 2, tr("The RTF document ends before its groups are closed."));
            return std::nullopt;
        }
        // The text after the last \par has no mark of its own to end it. "a\par b" gives two
        // paragraphs, while "a\par" leaves an empty one that is dropped below.
        endParagraph();
        // A last paragraph without text is the document's closing \par, not a paragraph.
        if (!m_paragraphs.isEmpty() && m_paragraphs.last().isEmpty())
            m_paragraphs.removeLast();
        return m_paragraphs;
    }

private:
    // Extends the last run when visibility matches, so "a{\b b}c" becomes one run "abc", but "{\v
    // a}{\v b}" stays two hidden runs.
    void append(const State& state, const QString& text) {
        if (state.skip || text.isEmpty())
            return;
        // Hidden text of separate groups stays apart: each group is one hidden note.
        if (!m_current.isEmpty() && m_current.last().hidden == state.hidden &&
            !(state.hidden && m_groupBoundary))
            m_current.last().text += text;
        else
            m_current.append({text, state.hidden});
        m_groupBoundary = false;
    }
    // Decodes the gathered bytes together, since a multi-byte character can span several escapes:
    // in code page 932, \'82\'a0 is a single kana.
    void flushBytes(const State& state) {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = m_bytes;
        m_bytes.clear();
        append(state, m_decoder.decode(bytes));
    }
    void endParagraph() {
        m_paragraphs.append(m_current);
        m_current.clear();
    }

    // Reads a backslash sequence: up to 32 letters, an optional signed number and one delimiting
    // space. Returns false only after setting the error; unknown words are accepted and add
    // nothing.
    bool controlWord(State& state, Platform::Error* error) {
        ++m_at; // the backslash
        if (m_at >= m_rtf.size()) {
            fail(error, kDomain, 4, tr("The RTF document ends inside a control word."));
            return false;
        }
        const char c = m_rtf[m_at];
        if (!isalpha(static_cast<unsigned char>(c))) {
            return controlSymbol(state, c, error);
        }
        const qsizetype start = m_at;
        while (m_at < m_rtf.size() && isalpha(static_cast<unsigned char>(m_rtf[m_at])) &&
               m_at - start < 32)
            ++m_at;
        const QByteArray word = m_rtf.mid(start, m_at - start);
        bool hasParameter = false;
        qint64 parameter = 0;
        bool negative = false;
        if (m_at < m_rtf.size() && m_rtf[m_at] == '-') {
            negative = true;
            ++m_at;
        }
        int digits = 0;
        while (m_at < m_rtf.size() && isdigit(static_cast<unsigned char>(m_rtf[m_at]))) {
            // Ten digits fit a qint64 with ease; further ones are consumed but not counted, so a
            // long number cannot overflow.
            if (digits < 10)
                parameter = parameter * 10 + (m_rtf[m_at] - '0');
            ++digits;
            ++m_at;
        }
        hasParameter = digits > 0;
        if (negative)
            parameter = -parameter;
        // This single space belongs to the control word. A second one would be text.
        if (m_at < m_rtf.size() && m_rtf[m_at] == ' ')
            ++m_at;

        const bool firstInGroup = m_pendingSkipDestination;
        m_pendingSkipDestination = false;
        if (word == "bin") {
            // Raw bytes follow; they are never text.
            if (parameter < 0 || parameter > m_rtf.size() - m_at) {
                fail(error, kDomain, 4, tr("The RTF document ends inside its binary data."));
                return false;
            }
            m_at += parameter;
            return true;
        }
        if (m_standIns > 0) {
            // A control word stands in for one character after \uN.
            --m_standIns;
            return true;
        }
        // The flag lasts until the closing brace restores the outer state. The same word later in
        // a group is not taken as a destination.
        if (firstInGroup && isSkippedDestination(word)) {
            flushBytes(state);
            state.skip = true;
            return true;
        }
        if (state.skip)
            return true;
        if (word == "ansicpg" && hasParameter) {
            m_decoder.setCodePage(int(parameter));
        } else if (word == "ansi") {
            m_decoder.setCodePage(1252);
        } else if (word == "mac") {
            m_decoder.setCodePage(10000);
        } else if (word == "pc") {
            m_decoder.setCodePage(437);
        } else if (word == "pca") {
            m_decoder.setCodePage(850);
        } else if (word == "uc") {
            // A count outside 0 to 16 is ignored and the previous one stays in force.
            if (hasParameter && parameter >= 0 && parameter <= 16)
                state.skipCount = int(parameter);
        } else if (word == "u" && hasParameter) {
            flushBytes(state);
            qint64 unit = parameter;
            if (unit < 0)
                unit += 65536;
            if (unit >= 0 && unit <= 0xFFFF)
                append(state, QString(QChar(char16_t(unit))));
            // Set even when the unit was out of range and added nothing, as its replacement
            // follows all the same.
            m_standIns = state.skipCount;
        } else {
            // Pending bytes go out first, so in "\'e9\v" the accented letter keeps the visibility
            // it was read with.
            flushBytes(state);
            if (word == "par" || word == "sect") {
                endParagraph();
            } else if (word == "line") {
                append(state, QStringLiteral("\n"));
            } else if (word == "tab") {
                append(state, QStringLiteral("\t"));
            } else if (word == "v") {
                // Plain \v and \v1 hide the text, \v0 shows it again.
                state.hidden = !hasParameter || parameter != 0;
            } else if (word == "plain") {
                state.hidden = false;
            } else if (word == "emdash") {
                append(state, QString(QChar(0x2014)));
            } else if (word == "endash") {
                append(state, QString(QChar(0x2013)));
            } else if (word == "lquote") {
                append(state, QString(QChar(0x2018)));
            } else if (word == "rquote") {
                append(state, QString(QChar(0x2019)));
            } else if (word == "ldblquote") {
                append(state, QString(QChar(0x201C)));
            } else if (word == "rdblquote") {
                append(state, QString(QChar(0x201D)));
            } else if (word == "bullet") {
                append(state, QString(QChar(0x2022)));
            }
        }
        return true;
    }

    // Handles a backslash followed by a non-letter, with the position on that character. Each path
    // moves past the symbol, and \' past its two hex digits as well.
    bool controlSymbol(State& state, char c, Platform::Error* error) {
        const bool firstInGroup = m_pendingSkipDestination;
        m_pendingSkipDestination = false;
        if (c == '\'') {
            if (m_at + 2 >= m_rtf.size()) {
                fail(error, kDomain, 4, tr("The RTF document ends inside a control word."));
                return false;
            }
            bool ok = false;
            const int byte = m_rtf.mid(m_at + 1, 2).toInt(&ok, 16);
            m_at += 3;
            if (!ok)
                return true;
            if (m_standIns > 0) {
                --m_standIns;
                return true;
            }
            if (!state.skip)
                m_bytes.append(char(byte));
            return true;
        }
        ++m_at;
        if (c == '*') {
            // An ignorable destination: its text is not the document's.
            if (firstInGroup) {
                flushBytes(state);
                // Skips the whole group whatever word follows, so destinations absent from the
                // list above are left out too.
                state.skip = true;
            }
            return true;
        }
        if (m_standIns > 0) {
            --m_standIns;
            return true;
        }
        flushBytes(state);
        switch (c) {
        case '\\':
        case '{':
        case '}':
            append(state, QString(QLatin1Char(c)));
            break;
        case '~':
            append(state, QString(QChar(0x00A0)));
            break;
        case '_':
            append(state, QString(QChar(0x2011)));
            break;
        // A backslash before a line break acts as \par. With a CR LF pair the CR ends the
        // paragraph and the main loop passes over the LF.
        case '\n':
        case '\r':
            if (!state.skip)
                endParagraph();
            break;
        default:
            // \- (optional hyphen) and unknown symbols add nothing.
            break;
        }
        return true;
    }

    const QByteArray& m_rtf;
    qsizetype m_at = 0;
    // True from an opening brace until the first control or character in the group.
    bool m_pendingSkipDestination = false;
    // Set at either brace and cleared by the next text added; append() uses it to keep hidden
    // notes apart.
    bool m_groupBoundary = false;
    int m_standIns = 0;
    // Bytes in the document's code page that await decoding.
    QByteArray m_bytes;
    CodePageDecoder m_decoder;
    Paragraph m_current;
    QList<Paragraph> m_paragraphs;
};

} // namespace

// Gives nullopt with the error set when the document is malformed. Empty paragraphs between others
// are kept, and a document without text gives an empty list.
std::optional<QList<Paragraph>> paragraphs(const QByteArray& rtf, Platform::Error* error) {
    Parser parser(rtf);
    return parser.run(error);
}

} // namespace Platform::RtfReader
