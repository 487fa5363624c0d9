#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// The user's search terms of stamps: stamp path -> terms, kept in one keyed archive
// ("stampKeywords") in the shared group folder and rewritten whole, atomically, on every
// change. Readers on the keyword loads and the one writer (the keyword editor, main thread)
// share it under a mutex. A damaged file is moved aside and the store starts empty.
class CustomStampKeywords {
public:
    static constexpr const char* kFileName = "stampKeywords";

    explicit CustomStampKeywords(QString filePath);
    // The store of the shared group folder.
    static CustomStampKeywords& shared();

    // None when the path has no entry (an empty list is an entry).
    std::optional<QStringList> keywordsForStamp(const QString& path) const;
    // Replaces the entry and writes the file; false (logged) when the write failed, the old
    // file then stays.
    bool setKeywordsForStamp(const QStringList& keywords, const QString& path);

    QString filePath() const { return m_filePath; }
    // Counts the changes of the entries: an answer of none stays true while it holds still.
    quint64 revision() const { return m_revision.load(std::memory_order_acquire); }

    // The terms of a PDF's document information ("," or ";" between them); none when the file
    // is no readable PDF.
    static std::optional<QStringList> loadPdfTags(const QString& path);
    // Writes the terms into the PDF's document information: a new file beside it renamed over
    // it, so a failure (logged) keeps the original. A PDF that already holds these terms in
    // this order is not written. False when the terms are not in the file afterwards.
    static bool applyPdfTags(const QString& path, const QStringList& terms);
    // What is written between terms.
    static constexpr const char* kSeparator = ", ";

private:
    void load();

    QString m_filePath;
    mutable QMutex m_mutex;
    QHash<QString, QStringList> m_map;
    std::atomic<quint64> m_revision{0};
};
