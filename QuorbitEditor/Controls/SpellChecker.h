#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

// Spelling for text typed in the editor, through Hunspell and the dictionary of the user's
// language (English when the system has none for it). Without a dictionary every word counts
// as spelled right. Main thread.
class SpellChecker {
public:
    // The process's checker, made on first use.
    static SpellChecker& shared();
    // A checker with the dictionary at `affixPath` and `dictionaryPath`.
    SpellChecker(const QString& affixPath, const QString& dictionaryPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    bool isAvailable() const { return m_hunspell != nullptr; }
    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // The start and length of each misspelled word of `text`.
    QList<std::pair<int, int>> misspelledRanges(const QString& text) const;

private:
    std::unique_ptr<Hunspell> m_hunspell;
};
