#include "QuorbitEditor/Annotations/LaidOutTextCache.h"

#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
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

struct Store {
    std::list<Entry> entries; // the most recently used first
    QHash<Key, std::list<Entry>::iterator> index;
    qsizetype characters = 0;

    void drop(std::list<Entry>::iterator it) {
        characters -= it->text.string().size();
        index.remove(Key(it->owner, it->slot));
        entries.erase(it);
    }
    void clear() {
        entries.clear();
        index.clear();
        characters = 0;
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
    Entry entry{owner,      slot,       text, width, dpiX, dpiY, generation, applicationFont,
                laidOut(text, width)};
    store.entries.push_front(std::move(entry));
    store.index.insert(Key(owner, slot), store.entries.begin());
    store.characters += text.string().size();
    while (store.entries.size() > std::size_t(kMaxEntries) || store.characters > kMaxCharacters)
        store.drop(std::prev(store.entries.end()));
    return store.entries.front().document;
}

LaidOutTextCache::Usage LaidOutTextCache::usageOnThisThread() {
    if (!stores().hasLocalData())
        return {};
    const Store& store = *stores().localData();
    return {qsizetype(store.entries.size()), store.characters};
}

void LaidOutTextCache::clearOnThisThread() {
    if (stores().hasLocalData())
        stores().localData()->clear();
}
