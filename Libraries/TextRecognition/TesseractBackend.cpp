#include "Libraries/TextRecognition/OcrKitBackend.h"
#include "Libraries/TextRecognition/TileRows.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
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
    return prefix.isEmpty() ? QString::fromLatin1(kDefaultDataFolder) : QString::fromLocal8Bit(prefix);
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

// Engines reading bands side by side are threads enough: Tesseract's own OpenMP teams
// inside each of them only contend for the cores (a 1280 × 12000 page took 65 s with them
// and 25 s without). Recognitions never overlap, so the setting is ours while one runs.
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
        for (auto& api : m_engines)
            api->End();
        m_engines.clear();
        m_languages.clear();
        return S_OK;
    }

    QString languageCode(const QString& name, QString* error) override {
        for (const Language& language : kLanguages) {
            const QString code = QString::fromLatin1(language.code);
            if (name.compare(QLatin1String(language.name), Qt::CaseInsensitive) != 0 && name != code)
                continue;
            if (!QFileInfo::exists(QDir(m_folder).filePath(code + QStringLiteral(".traineddata")))) {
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

    HRESULT recognise(const QImage& source, const RecognitionSettings& settings,
                      const ProgressCallback& progress, RecognisedPage* page, QString* error) override {
        const QImage image = source.format() == QImage::Format_RGB32
                                 ? source
                                 : source.convertToFormat(QImage::Format_RGB32);
        const QVector<int> cuts = TileRows::cuts(image);
        const int bands = static_cast<int>(cuts.size()) - 1;
        if (!prepare(settings, std::min(bands, kMaxEngines), error))
            return E_FAIL;
        const int workers = std::min(bands, static_cast<int>(m_engines.size()));

        PageProgress pageProgress(progress, bands);
        if (!pageProgress.report(-1, 0, PPS_Analysis))
            return E_ABORT;

        // Bands go to the engines in turn; each engine reads one band at a time.
        std::vector<RecognisedPage> bandPages(static_cast<size_t>(bands));
        std::vector<HRESULT> results(static_cast<size_t>(bands), S_OK);
        std::vector<QString> errors(static_cast<size_t>(bands));
        std::atomic<int> nextBand{0};
        const auto work = [&](tesseract::TessBaseAPI* api) {
            for (int band = nextBand++; band < bands && !pageProgress.cancelled; band = nextBand++) {
                const auto at = static_cast<size_t>(band);
                results[at] = recogniseBand(*api, image, cuts[band], cuts[band + 1], settings,
                                            pageProgress, band, &bandPages[at], &errors[at]);
                if (FAILED(results[at]))
                    break;
            }
        };
        const OpenMpTeamsOff teams(workers > 1);
        std::vector<std::thread> helpers;
        for (int worker = 1; worker < workers; ++worker)
            helpers.emplace_back(work, m_engines[static_cast<size_t>(worker)].get());
        work(m_engines.front().get());
        for (std::thread& helper : helpers)
            helper.join();

        if (pageProgress.cancelled)
            return E_ABORT;
        for (size_t band = 0; band < bandPages.size(); ++band) {
            if (FAILED(results[band])) {
                *error = errors[band];
                return results[band];
            }
            page->blocks += bandPages[band].blocks;
        }
        pageProgress.report(-1, 100, PPS_Finished); // every band is at 100 by now
        return S_OK;
    }

private:
    // Engines that read bands side by side: each holds its own models, about 100 MB.
    static constexpr int kMaxEngines = 3;

    static HRESULT recogniseBand(tesseract::TessBaseAPI& api, const QImage& image, int top, int bottom,
                                 const RecognitionSettings& settings, PageProgress& pageProgress,
                                 int band, RecognisedPage* page, QString* error) {
        PixPtr pix = pixFromRows(image, top, bottom);
        if (!pix) {
            *error = QStringLiteral("There is not enough memory for the image.");
            return E_OUTOFMEMORY;
        }
        api.SetPageSegMode(tesseract::PSM_AUTO);
        api.SetVariable("textord_tabfind_find_tables", settings.detectTables ? "1" : "0");
        api.SetImage(pix.get());
        api.SetSourceResolution(settings.overwriteResolution ? kScreenResolution : kUnknownResolution);
        Monitor monitor;
        monitor.page = &pageProgress;
        monitor.band = band;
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
            collect(api, top, page);
            // Tesseract's own figures stop short of the end of a band.
            pageProgress.report(band, 100, PPS_Recognition);
        }
        api.Clear();
        return result;
    }

    bool prepare(const RecognitionSettings& settings, int engines, QString* error) {
        const QString languages = settings.languages.join(QLatin1Char('+'));
        if (languages != m_languages) {
            for (auto& api : m_engines)
                api->End();
            m_engines.clear();
            m_languages = languages;
        }
        while (static_cast<int>(m_engines.size()) < engines) {
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            if (api->Init(m_folder.toLocal8Bit().constData(), languages.toLatin1().constData(),
                          tesseract::OEM_LSTM_ONLY) != 0) {
                *error = QStringLiteral("Tesseract could not load the languages %1 from %2.")
                             .arg(languages, m_folder);
                // With one engine at least the bands are read one after the other.
                return !m_engines.empty();
            }
            api->SetVariable("debug_file", "/dev/null");
            m_engines.push_back(std::move(api));
        }
        return true;
    }

    static void collect(tesseract::TessBaseAPI& api, int top, RecognisedPage* page) {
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
                block.top += top;
                block.bottom += top;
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
            paragraph.top += top;
            paragraph.bottom += top;
            bool bold, italic, underlined, monospace, serif, smallCaps;
            int pointSize = 0, fontId = 0;
            const char* fontName = it->WordFontAttributes(&bold, &italic, &underlined, &monospace,
                                                          &serif, &smallCaps, &pointSize, &fontId);
            if (fontName && pointSize > 0) {
                paragraph.fontName = QString::fromUtf8(fontName);
                paragraph.fontTwips = pointSize * 20;
            } else {
                // Without font attributes the first line's height from the top of the
                // ascenders to the bottom of the descenders stands for the size; the image
                // holds a point in a pixel.
                float rowHeight = 0, descenders = 0, ascenders = 0;
                it->RowAttributes(&rowHeight, &descenders, &ascenders);
                paragraph.fontTwips = static_cast<int>(std::lround((rowHeight - descenders) * 20.0));
            }
            page->blocks.last().paragraphs.append(paragraph);
        } while (it->Next(tesseract::RIL_PARA));
    }

    QString m_folder;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
    QString m_languages;
};

} // namespace

std::unique_ptr<RecognitionBackend> makeTesseractBackend() {
    return std::make_unique<TesseractBackend>();
}

} // namespace OcrKit
