#include "Libraries/TextRecognition/OcrKitBackend.h"
#include "Libraries/TextRecognition/PageRegions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace OcrKit {

namespace {

// Where Debian's language packages put Tesseract 5's data.
constexpr const char* kDefaultDataFolder = "/usr/share/tesseract-ocr/5/tessdata";
// The resolution screen captures are read at when theirs is not to be trusted; otherwise
// Tesseract's own floor, so it does not guess.
constexpr int kScreenResolution = 96;
constexpr int kUnknownResolution = 70;

struct Language {
    const char* name;
    const char* code;
};
constexpr Language kLanguages[] = {
    {"English", "eng"},
    {"German", "deu"},
    {"French", "fra"},
};

QString dataFolder() {
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QString::fromLatin1(kDefaultDataFolder)
                            : QString::fromLocal8Bit(prefix);
}

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Leptonica keeps 32-bit pixels as 0xRRGGBBAA words; the rows of the tile are copied
// straight across, with no encoded file between.
PixPtr pixFromRows(const QImage& image, int top, int bottom) {
    const int width = image.width();
    PixPtr pix(pixCreate(width, bottom - top, 32));
    if (!pix)
        return {};
    l_uint32* data = pixGetData(pix.get());
    const int wordsPerLine = pixGetWpl(pix.get());
    for (int y = top; y < bottom; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        l_uint32* target = data + static_cast<ptrdiff_t>(y - top) * wordsPerLine;
        for (int x = 0; x < width; ++x)
            target[x] = (static_cast<l_uint32>(source[x]) << 8) | 0xffu;
    }
    return pix;
}

// Small text is read enlarged, its lines to at least 36 pixels: Tesseract's models are trained
// on lines far taller than a terminal's or a menu's 12-16 pixels, and at their own size it
// misreads "l" as "1" or "L" (a 13-pixel terminal line read best at three times its size).
// The enlarged pixels cost little on a small capture; on a full page they would cost seconds,
// so only captures up to a quarter of a megapixel are enlarged.
constexpr int kSmallLineHeight = 20;
constexpr int kEnlargedLineHeight = 36;
constexpr int kMaxScale = 3;
constexpr qint64 kEnlargedPixels = 250'000;

int readingScale(const QSize& image, int medianLineHeight) {
    const bool small = qint64(image.width()) * image.height() <= kEnlargedPixels;
    if (!small || medianLineHeight <= 0 || medianLineHeight >= kSmallLineHeight)
        return 1;
    return std::min(kMaxScale, (kEnlargedLineHeight + medianLineHeight - 1) / medianLineHeight);
}

// The piece as Tesseract reads it best: light text on a dark ground (a terminal, a dark
// theme) turned to dark on light, which it otherwise finds only by reading every line a
// second time inverted; enlarged pieces in grey, smoothed by the enlargement.
PixPtr readablePix(const QImage& piece, QRgb background, int scale) {
    PixPtr pix = pixFromRows(piece, 0, piece.height());
    if (!pix)
        return {};
    if (qGray(background) < 128 && !pixInvert(pix.get(), pix.get()))
        return {};
    if (scale == 1)
        return pix;
    PixPtr grey(pixConvertRGBToLuminance(pix.get()));
    if (!grey)
        return {};
    return PixPtr(pixScale(grey.get(), float(scale), float(scale)));
}

// Progress of a page recognised in bands, perhaps side by side: the page's percentage is
// the bands' mean, so it only rises.
struct PageProgress {
    explicit PageProgress(const ProgressCallback& callback, int bands)
        : callback(callback), bandPercentages(static_cast<size_t>(bands), 0) {}

    bool report(int band, int percentage, int stage) {
        std::lock_guard lock(mutex);
        if (band >= 0)
            bandPercentages[static_cast<size_t>(band)] =
                std::max(bandPercentages[static_cast<size_t>(band)], qBound(0, percentage, 100));
        int sum = 0;
        for (int value : bandPercentages)
            sum += value;
        if (callback && !callback(sum / static_cast<int>(bandPercentages.size()), stage))
            cancelled = true;
        return !cancelled;
    }

    std::mutex mutex;
    const ProgressCallback& callback;
    std::vector<int> bandPercentages;
    std::atomic<bool> cancelled{false};
};

struct Monitor : tesseract::ETEXT_DESC {
    PageProgress* page = nullptr;
    int band = 0;

    static bool onProgress(tesseract::ETEXT_DESC* self, int, int, int, int) {
        auto* monitor = static_cast<Monitor*>(self);
        monitor->page->report(monitor->band, self->progress, PPS_Recognition);
        return true;
    }
    static bool onCancel(void* self, int) { return static_cast<Monitor*>(self)->page->cancelled; }
};

// Engines reading pieces side by side are threads enough: Tesseract's own OpenMP teams
// inside each of them only contend for the cores (a 1280 × 12000 page took 65 s with them
// and 25 s without; a dense 1920 × 1080 page on six engines 8 s with them, 2.7 s without).
// Whether teams may start is a setting of each thread, so every reading thread turns it off for
// itself; the caller's thread gets its own back afterwards.
class OpenMpTeamsOff {
public:
    explicit OpenMpTeamsOff(bool off) : m_previous(omp_get_max_active_levels()), m_off(off) {
        if (m_off)
            omp_set_max_active_levels(0);
    }
    ~OpenMpTeamsOff() {
        if (m_off)
            omp_set_max_active_levels(m_previous);
    }
    OpenMpTeamsOff(const OpenMpTeamsOff&) = delete;
    OpenMpTeamsOff& operator=(const OpenMpTeamsOff&) = delete;

private:
    int m_previous;
    bool m_off;
};

QString takeText(char* text) {
    const QString result = QString::fromUtf8(text);
    delete[] text;
    return result;
}

// One paragraph's lines joined by the line separator, as the kit hands text out.
QString paragraphText(const QString& raw) {
    QString text = raw;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    text.replace(QLatin1Char('\n'), QChar(0x2028));
    return text;
}

class TesseractBackend final : public RecognitionBackend {
public:
    HRESULT start(QString* error) override {
        const QString folder = dataFolder();
        if (!QFileInfo(folder).isDir()) {
            *error = QStringLiteral("Tesseract's language data folder %1 does not exist; install "
                                    "the package tesseract-ocr-eng.")
                         .arg(folder);
            return E_FAIL;
        }
        m_folder = folder;
        return S_OK;
    }

    HRESULT stop(QString* error) override {
        (void)error;
        stopReaper();
        std::lock_guard lock(m_poolMutex);
        for (auto& api : m_engines)
            api->End();
        m_engines.clear();
        m_languages.clear();
        return S_OK;
    }

    QString languageCode(const QString& name, QString* error) override {
        for (const Language& language : kLanguages) {
            const QString code = QString::fromLatin1(language.code);
            if (name.compare(QLatin1String(language.name), Qt::CaseInsensitive) != 0 &&
                name != code)
                continue;
            if (!QFileInfo::exists(
                    QDir(m_folder).filePath(code + QStringLiteral(".traineddata")))) {
                *error = QStringLiteral("Tesseract has no recognition data for %1: install the "
                                        "package tesseract-ocr-%2 (%3 has no %2.traineddata).")
                             .arg(QLatin1String(language.name), code, m_folder);
                return {};
            }
            return code;
        }
        *error = QStringLiteral("%1 is not a recognition language.").arg(name);
        return {};
    }

    ~TesseractBackend() override { stopReaper(); }

    HRESULT recognise(const QImage& source, const RecognitionSettings& settings,
                      const ProgressCallback& progress, RecognisedPage* page,
                      QString* error) override {
        const QImage image = source.format() == QImage::Format_RGB32
                                 ? source
                                 : source.convertToFormat(QImage::Format_RGB32);
        const PageRegions::Layout layout = PageRegions::regions(image);
        const QVector<QRect>& pieces = layout.regions;
        const int count = static_cast<int>(pieces.size());
        const Busy busy(*this);
        if (!prepare(settings, error))
            return E_FAIL;
        const int workers = settings.sideBySide ? std::max(1, std::min(count, poolSize())) : 1;

        PageProgress pageProgress(progress, std::max(count, 1));
        if (!pageProgress.report(-1, 0, PPS_Analysis))
            return E_ABORT;

        // Pieces go to the engines in turn; each engine reads one piece at a time. Engines
        // beyond the first are made by their own thread while the first already reads.
        std::vector<RecognisedPage> piecePages(static_cast<size_t>(count));
        std::vector<HRESULT> results(static_cast<size_t>(count), S_OK);
        std::vector<QString> errors(static_cast<size_t>(count));
        std::vector<char> done(static_cast<size_t>(count), 0);
        std::mutex deliveryMutex;
        int delivered = 0;
        std::atomic<int> nextPiece{0};
        const auto deliver = [&](int piece) {
            std::lock_guard lock(deliveryMutex);
            done[static_cast<size_t>(piece)] = 1;
            RecognisedPage run;
            while (delivered < count && done[static_cast<size_t>(delivered)]) {
                run.blocks += piecePages[static_cast<size_t>(delivered)].blocks;
                ++delivered;
            }
            if (!run.blocks.isEmpty() && settings.onLeadingPieces && !pageProgress.cancelled)
                settings.onLeadingPieces(run);
        };
        const auto work = [&](tesseract::TessBaseAPI* api) {
            for (int piece = nextPiece++; piece < count && !pageProgress.cancelled;
                 piece = nextPiece++) {
                const auto at = static_cast<size_t>(piece);
                results[at] = recognisePiece(*api, image, pieces[piece], layout.background,
                                             layout.medianLineHeight, settings, pageProgress, piece,
                                             &piecePages[at], &errors[at]);
                if (FAILED(results[at]))
                    break;
                deliver(piece);
            }
        };
        const OpenMpTeamsOff teams(workers > 1);
        std::vector<std::thread> helpers;
        for (int worker = 1; worker < workers; ++worker)
            helpers.emplace_back([&, worker] {
                omp_set_max_active_levels(0); // this thread's teams; it ends with the page
                if (tesseract::TessBaseAPI* api = engine(worker, settings))
                    work(api);
            });
        work(engine(0, settings));
        for (std::thread& helper : helpers)
            helper.join();

        if (pageProgress.cancelled)
            return E_ABORT;
        for (size_t piece = 0; piece < piecePages.size(); ++piece) {
            if (FAILED(results[piece])) {
                *error = errors[piece];
                return results[piece];
            }
            page->blocks += piecePages[piece].blocks;
        }
        pageProgress.report(-1, 100, PPS_Finished); // every piece is at 100 by now
        return S_OK;
    }

    // How many engines read side by side: one core stays for the rest of the program, and
    // past six the engines' memory (about 90 MB each) outweighs what they gain.
    static int poolSize() {
        return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1,
                          kMaxEngines);
    }

private:
    static constexpr int kMaxEngines = 6;
    // Engines beyond the first are let go after this long without a recognition.
    static constexpr std::chrono::seconds kIdleRelease{120};

    // Marks the pool in use, so the idle release waits for the recognition to end.
    struct Busy {
        explicit Busy(TesseractBackend& backend) : backend(backend) {
            std::lock_guard lock(backend.m_poolMutex);
            ++backend.m_busy;
        }
        ~Busy() {
            {
                std::lock_guard lock(backend.m_poolMutex);
                --backend.m_busy;
                backend.m_lastUse = std::chrono::steady_clock::now();
            }
            backend.startReaper();
            backend.m_wake.notify_all();
        }
        TesseractBackend& backend;
    };

    static HRESULT recognisePiece(tesseract::TessBaseAPI& api, const QImage& image,
                                  const QRect& region, QRgb background, int medianLineHeight,
                                  const RecognitionSettings& settings, PageProgress& pageProgress,
                                  int piece, RecognisedPage* page, QString* error) {
        // Each piece in its own image: read as a rectangle of the whole page, the line
        // nearest the rectangle's edge was lost.
        const int scale = readingScale(image.size(), medianLineHeight);
        PixPtr pix = readablePix(PageRegions::clip(image, region, background), background, scale);
        if (!pix) {
            *error = QStringLiteral("There is not enough memory for the image.");
            return E_OUTOFMEMORY;
        }
        api.SetPageSegMode(tesseract::PSM_AUTO);
        api.SetVariable("textord_tabfind_find_tables", settings.detectTables ? "1" : "0");
        api.SetImage(pix.get());
        api.SetSourceResolution(
            scale * (settings.overwriteResolution ? kScreenResolution : kUnknownResolution));
        Monitor monitor;
        monitor.page = &pageProgress;
        monitor.band = piece;
        monitor.progress_callback2 = &Monitor::onProgress;
        monitor.cancel = &Monitor::onCancel;
        monitor.cancel_this = &monitor;
        const int status = api.Recognize(&monitor);
        HRESULT result = S_OK;
        if (pageProgress.cancelled) {
            result = E_ABORT;
        } else if (status != 0) {
            *error = QStringLiteral("Tesseract could not recognise the image.");
            result = E_FAIL;
        } else {
            collect(api, region.left() - PageRegions::kBorder, region.top() - PageRegions::kBorder,
                    scale, page);
            // Tesseract's own figures stop short of the end of a piece.
            pageProgress.report(piece, 100, PPS_Recognition);
        }
        api.Clear();
        return result;
    }

    std::unique_ptr<tesseract::TessBaseAPI> makeEngine(const QString& languages) const {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(m_folder.toLocal8Bit().constData(), languages.toLatin1().constData(),
                      tesseract::OEM_LSTM_ONLY) != 0)
            return {};
        api->SetVariable("debug_file", "/dev/null");
        return api;
    }

    // The first engine is made before the page is read, so languages that cannot load fail
    // the recognition at once.
    bool prepare(const RecognitionSettings& settings, QString* error) {
        const QString languages = settings.languages.join(QLatin1Char('+'));
        std::lock_guard lock(m_poolMutex);
        if (languages != m_languages) {
            for (auto& api : m_engines)
                api->End();
            m_engines.clear();
            m_languages = languages;
        }
        if (m_engines.empty()) {
            auto api = makeEngine(languages);
            if (!api) {
                *error = QStringLiteral("Tesseract could not load the languages %1 from %2.")
                             .arg(languages, m_folder);
                return false;
            }
            m_engines.push_back(std::move(api));
        }
        return true;
    }

    // The pool's engine `index`, made now when the pool is smaller; null when it cannot be.
    tesseract::TessBaseAPI* engine(int index, const RecognitionSettings& settings) {
        {
            std::lock_guard lock(m_poolMutex);
            if (index < static_cast<int>(m_engines.size()))
                return m_engines[static_cast<size_t>(index)].get();
        }
        auto api = makeEngine(settings.languages.join(QLatin1Char('+')));
        if (!api)
            return nullptr;
        std::lock_guard lock(m_poolMutex);
        m_engines.push_back(std::move(api));
        return m_engines.back().get();
    }

    void startReaper() {
        std::lock_guard lock(m_poolMutex);
        if (m_reaper.joinable() || m_stopping)
            return;
        m_reaper = std::thread([this] { reap(); });
    }

    void stopReaper() {
        {
            std::lock_guard lock(m_poolMutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_reaper.joinable())
            m_reaper.join();
        m_stopping = false;
    }

    // Lets all engines but the first go once the pool has been idle for kIdleRelease.
    void reap() {
        std::unique_lock lock(m_poolMutex);
        while (!m_stopping) {
            if (m_engines.size() <= 1 || m_busy > 0) {
                m_wake.wait(lock);
                continue;
            }
            const auto due = m_lastUse + kIdleRelease;
            if (std::chrono::steady_clock::now() < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            while (m_engines.size() > 1) {
                m_engines.back()->End();
                m_engines.pop_back();
            }
            malloc_trim(0); // the models' pages go back to the system, not to the heap
        }
    }

    // Boxes come in the pixels of the image Tesseract read, `scale` times the capture's.
    static void collect(tesseract::TessBaseAPI& api, int left, int top, int scale,
                        RecognisedPage* page) {
        const auto place = [&](int* boxLeft, int* boxTop, int* boxRight, int* boxBottom) {
            *boxLeft = *boxLeft / scale + left;
            *boxTop = *boxTop / scale + top;
            *boxRight = (*boxRight + scale - 1) / scale + left;
            *boxBottom = (*boxBottom + scale - 1) / scale + top;
        };
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (!it)
            return;
        it->Begin();
        bool inText = false;
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                RecognisedBlock block;
                block.isText = PTIsTextType(it->BlockType());
                it->BoundingBox(tesseract::RIL_BLOCK, &block.left, &block.top, &block.right,
                                &block.bottom);
                place(&block.left, &block.top, &block.right, &block.bottom);
                page->blocks.append(block);
                inText = block.isText;
            }
            if (!inText || it->Empty(tesseract::RIL_WORD))
                continue;
            RecognisedParagraph paragraph;
            paragraph.text = paragraphText(takeText(it->GetUTF8Text(tesseract::RIL_PARA)));
            if (paragraph.text.isEmpty())
                continue;
            it->BoundingBox(tesseract::RIL_PARA, &paragraph.left, &paragraph.top, &paragraph.right,
                            &paragraph.bottom);
            place(&paragraph.left, &paragraph.top, &paragraph.right, &paragraph.bottom);
            bool bold, italic, underlined, monospace, serif, smallCaps;
            int pointSize = 0, fontId = 0;
            const char* fontName = it->WordFontAttributes(&bold, &italic, &underlined, &monospace,
                                                          &serif, &smallCaps, &pointSize, &fontId);
            if (fontName && pointSize > 0) {
                paragraph.fontName = QString::fromUtf8(fontName);
                paragraph.fontTwips = pointSize * 20 / scale;
            } else {
                // Without font attributes the first line's height from the top of the
                // ascenders to the bottom of the descenders stands for the size; the image
                // holds a point in a pixel.
                float rowHeight = 0, descenders = 0, ascenders = 0;
                it->RowAttributes(&rowHeight, &descenders, &ascenders);
                paragraph.fontTwips =
                    static_cast<int>(std::lround((rowHeight - descenders) * 20.0 / scale));
            }
            page->blocks.last().paragraphs.append(paragraph);
        } while (it->Next(tesseract::RIL_PARA));
    }

    QString m_folder;
    std::mutex m_poolMutex; // the pool, its languages and the idle bookkeeping
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
    QString m_languages;
    int m_busy = 0;
    std::chrono::steady_clock::time_point m_lastUse = std::chrono::steady_clock::now();
    std::thread m_reaper;
    bool m_stopping = false;
};

} // namespace

} // namespace OcrKit

// The plug-in's entry (TesseractPlugIn.cpp): a new backend the caller owns.
extern "C" __attribute__((visibility("default"))) OcrKit::RecognitionBackend*
vistrelMakeTesseractBackend() {
    return new OcrKit::TesseractBackend();
}
