/*
 * Finds a Hunspell dictionary pair on disk and uses it to judge words, offer replacements and
 * locate the mistakes in a text. The folder search runs once, when shared() builds its checker,
 * and its result goes to the constructor as two paths. The queries depend on m_hunspell, which
 * stays null when no pair could be opened, so each of them tests it before use. misspelledRanges()
 * cuts the text into words and puts them to isCorrect().
 */
#include "QuorbitEditor/Controls/SpellChecker.h"

#include "Platform/Core/Log.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <hunspell/hunspell.hxx>

namespace {

// Where Debian keeps the dictionaries: <folder>/<language>.aff and .dic.
const QStringList& dictionaryFolders() {
    static const QStringList folders = {QStringLiteral("/usr/share/hunspell"),
                                        QStringLiteral("/usr/share/myspell"),
                                        QStringLiteral("/usr/share/myspell/dicts")};
    return folders;
}

// Language outranks folder: every folder is tried for one language before the next language gets a
// turn. The system's "de-DE" becomes "de_DE" to match the file names, so the first path tried is
// /usr/share/hunspell/de_DE.
QString dictionaryBase() {
    QStringList languages;
    for (const QString& language : QLocale::system().uiLanguages())
        languages << QString(language).replace(QLatin1Char('-'), QLatin1Char('_'));
    languages << QStringLiteral("en_US") << QStringLiteral("en_GB");
    for (const QString& language : languages)
        for (const QString& folder : dictionaryFolders()) {
            const QString base = folder + QLatin1Char('/') + language;
            if (QFileInfo::exists(base + QStringLiteral(".aff")) &&
                QFileInfo::exists(base + QStringLiteral(".dic")))
                return base;
        }
    return {};
}

} // namespace

SpellChecker& SpellChecker::shared() {
    // Never deleted, so the reference stays valid while other statics are destroyed at exit.
    static SpellChecker* checker = [] {
        const QString base = dictionaryBase();
        if (base.isEmpty())
            Platform::log(
                QStringLiteral("No spelling dictionary is installed; text is not checked"));
        return new SpellChecker(base.isEmpty() ? QString() : base + QStringLiteral(".aff"),
                                base.isEmpty() ? QString() : base + QStringLiteral(".dic"));
    }();
    return *checker;
}

SpellChecker::SpellChecker(const QString& affixPath, const QString& dictionaryPath) {
    if (affixPath.isEmpty() || !QFileInfo::exists(affixPath) || !QFileInfo::exists(dictionaryPath))
        return;
    // The byte arrays behind both pointers are temporaries that live until this whole statement
    // ends, which covers the Hunspell constructor.
    m_hunspell = std::make_unique<Hunspell>(
        QFileInfo(affixPath).absoluteFilePath().toLocal8Bit().constData(),
        QFileInfo(dictionaryPath).absoluteFilePath().toLocal8Bit().constData());
}

// Defined here because the header only declares Hunspell, and unique_ptr needs the full type to
// delete it.
SpellChecker::~SpellChecker() = default;

bool SpellChecker::isCorrect(const QString& word) const {
    return !m_hunspell || word.isEmpty() || m_hunspell->spell(word.toStdString());
}

QStringList SpellChecker::suggestions(const QString& word) const {
    QStringList answer;
    if (!m_hunspell || word.isEmpty())
        return answer;
    for (const std::string& suggestion : m_hunspell->suggest(word.toStdString()))
        answer << QString::fromStdString(suggestion);
    return answer;
}

QList<std::pair<int, int>> SpellChecker::misspelledRanges(const QString& text) const {
    QList<std::pair<int, int>> ranges;
    if (!m_hunspell)
        return ranges;
    // Words of letters with inner apostrophes; numbers and single letters are not checked.
    static const QRegularExpression words(QStringLiteral("\\p{L}+(?:['\u2019]\\p{L}+)*"));
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // In "a teh cat" the "a" is passed over for its length and "teh" yields {2, 3}. Positions
        // count UTF-16 units, as QString does.
        if (match.capturedLength() > 1 && !isCorrect(match.captured()))
            ranges.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    return ranges;
}
