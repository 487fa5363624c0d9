#include "QuorbitEditor/Annotations/LaidOutTextCache.h"

#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QThreadStorage>

#include <atomic>
#include <list>
#include <mutex>

// The resolution Qt turns point sizes into pixels at when a document has no paint device, as
// here: a document laid out at another one measures differently.
Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

std::atomic<quint64> g_nextOwner{1};
// Counts changes of the installed fonts, which a laid-out document depends on (its fallbacks).
std::atomic<quint64> g_fontGeneration{0};

struct Entry {
    quint64 owner = 0;
    int slot = 0;
    Platform::AttributedString text;
    double width = 0;
    int dpiX = 0;
    int dpiY = 0;
    quint64 fontGeneration = 0;
    // A document's default font, under the runs' own.
    QFont applicationFont;
    std::shared_ptr<QTextDocument> document;
};

using Key = std::pair<quint64, int>;

// What all threads keep together.
std::atomic<qsizetype> g_entriesInAll{0};
std::atomic<qsizetype> g_charactersInAll{0};

struct Store {
    std::list<Entry> entries; // the most recently used first
    QHash<Key, std::list<Entry>::iterator> index;
    qsizetype characters = 0;

    ~Store() { clear(); }
    void add(Entry entry) {
        const qsizetype size = entry.text.string().size();
        entries.push_front(std::move(entry));
        index.insert(Key(entries.front().owner, entries.front().slot), entries.begin());
        characters += size;
        g_entriesInAll += 1;
        g_charactersInAll += size;
    }
    void drop(std::list<Entry>::iterator it) {
        const qsizetype size = it->text.string().size();
        characters -= size;
        g_entriesInAll -= 1;
        g_charactersInAll -= size;
        index.remove(Key(it->owner, it->slot));
        entries.erase(it);
    }
    void clear() {
        while (!entries.empty())
            drop(std::prev(entries.end()));
    }
    bool overBounds() const {
        return qsizetype(entries.size()) > LaidOutTextCache::kMaxEntries ||
               characters > LaidOutTextCache::kMaxCharacters ||
               g_entriesInAll.load() > LaidOutTextCache::kMaxEntriesInAll ||
               g_charactersInAll.load() > LaidOutTextCache::kMaxCharactersInAll;
    }
};

void clearMainThreadStore();

// Per thread, freed when the thread ends. Qt frees its own per-thread font data the same way,
// in the reverse order of their making; so that the documents go before the font engines they
// hold, this storage is made only after a font has been measured (which makes Qt's).
QThreadStorage<Store*>& stores() {
    static QThreadStorage<Store*>* const storage = [] {
        QFontMetricsF(QFont()).height();
        return new QThreadStorage<Store*>;
    }();
    return *storage;
}

Store& storeOfThisThread() {
    QThreadStorage<Store*>& all = stores();
    if (!all.hasLocalData()) {
        all.setLocalData(new Store);
        // The main thread's storage is freed only after the application has taken its font
        // database down: its documents go while the application is still whole.
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine(clearMainThreadStore);
    }
    return *all.localData();
}

void clearMainThreadStore() {
    if (stores().hasLocalData())
        stores().localData()->clear();
}

void watchFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged,
                         [] { ++g_fontGeneration; });
    });
}

std::shared_ptr<QTextDocument> laidOut(const Platform::AttributedString& text, double width) {
    std::shared_ptr<QTextDocument> document = TextGraphicBase::makeDocument(text, width);
    document->documentLayout()->documentSize(); // lays the blocks out
    // Left alone, each block's layout lets go of its shaped glyphs after every use and shapes
    // its text again for the next (each glyph run asked for, each drawing).
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    return document;
}

} // namespace

quint64 LaidOutTextCache::newOwner() {
    return g_nextOwner.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<QTextDocument> LaidOutTextCache::document(quint64 owner, int slot,
                                                          const Platform::AttributedString& text,
                                                          double width) {
    // Without a GUI application nothing tells of font changes; a text too long to keep would
    // only push the others out.
    if (!qGuiApp || text.string().size() > kMaxCharacters)
        return laidOut(text, width);
    watchFonts();
    const quint64 generation = g_fontGeneration.load();
    const int dpiX = qt_defaultDpiX(), dpiY = qt_defaultDpiY();
    const QFont applicationFont = QGuiApplication::font();
    Store& store = storeOfThisThread();
    const auto found = store.index.constFind(Key(owner, slot));
    if (found != store.index.constEnd()) {
        const auto it = *found;
        if (it->width == width && it->text == text && it->fontGeneration == generation &&
            it->dpiX == dpiX && it->dpiY == dpiY && it->applicationFont == applicationFont) {
            store.entries.splice(store.entries.begin(), store.entries, it);
            return it->document;
        }
        store.drop(it);
    }
    std::shared_ptr<QTextDocument> document = laidOut(text, width);
    store.add({owner, slot, text, width, dpiX, dpiY, generation, applicationFont, document});
    // A thread can let go only of its own; when the others hold all there may be, the new one
    // goes too.
    while (store.overBounds() && !store.entries.empty())
        store.drop(std::prev(store.entries.end()));
    return document;
}

LaidOutTextCache::Usage LaidOutTextCache::usageOnThisThread() {
    if (!stores().hasLocalData())
        return {};
    const Store& store = *stores().localData();
    return {qsizetype(store.entries.size()), store.characters};
}

LaidOutTextCache::Usage LaidOutTextCache::usageOfAllThreads() {
    return {g_entriesInAll.load(), g_charactersInAll.load()};
}

void LaidOutTextCache::clearOnThisThread() {
    if (stores().hasLocalData())
        stores().localData()->clear();
}
