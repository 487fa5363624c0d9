#include "Libraries/AbbyyFreMac/OcrKitBackend.h"
#include "Libraries/AbbyyFreMac/TileRows.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <memory>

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

struct Monitor : tesseract::ETEXT_DESC {
    const ProgressCallback* callback = nullptr;
    int tile = 0;
    int tileCount = 1;
    bool cancelled = false;

    bool report(int tilePercentage, int stage) {
        const int overall = (tile * 100 + qBound(0, tilePercentage, 100)) / tileCount;
        if (*callback && !(*callback)(overall, stage))
            cancelled = true;
        return !cancelled;
    }
    static bool onProgress(tesseract::ETEXT_DESC* self, int, int, int, int) {
        auto* monitor = static_cast<Monitor*>(self);
        monitor->report(self->progress, PPS_Recognition);
        return true;
    }
    static bool onCancel(void* self, int) { return static_cast<Monitor*>(self)->cancelled; }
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
        if (m_api)
            m_api->End();
        m_api.reset();
        m_apiLanguages.clear();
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
        if (!prepare(settings, error))
            return E_FAIL;

        const QVector<int> cuts = TileRows::cuts(image);
        Monitor monitor;
        monitor.callback = &progress;
        monitor.tileCount = static_cast<int>(cuts.size()) - 1;
        monitor.progress_callback2 = &Monitor::onProgress;
        monitor.cancel = &Monitor::onCancel;
        monitor.cancel_this = &monitor;
        if (!monitor.report(0, PPS_Analysis))
            return E_ABORT;

        for (int tile = 0; tile + 1 < cuts.size(); ++tile) {
            monitor.tile = tile;
            const int top = cuts[tile];
            PixPtr pix = pixFromRows(image, top, cuts[tile + 1]);
            if (!pix) {
                *error = QStringLiteral("There is not enough memory for the image.");
                return E_OUTOFMEMORY;
            }
            m_api->SetImage(pix.get());
            m_api->SetSourceResolution(settings.overwriteResolution ? kScreenResolution
                                                                    : kUnknownResolution);
            const int status = m_api->Recognize(&monitor);
            if (monitor.cancelled) {
                m_api->Clear();
                return E_ABORT;
            }
            if (status != 0) {
                m_api->Clear();
                *error = QStringLiteral("Tesseract could not recognise the image.");
                return E_FAIL;
            }
            collect(top, page);
            m_api->Clear();
        }
        monitor.tile = monitor.tileCount - 1;
        monitor.report(100, PPS_Finished);
        return S_OK;
    }

private:
    bool prepare(const RecognitionSettings& settings, QString* error) {
        const QString languages = settings.languages.join(QLatin1Char('+'));
        if (!m_api || languages != m_apiLanguages) {
            if (m_api)
                m_api->End();
            m_api = std::make_unique<tesseract::TessBaseAPI>();
            m_apiLanguages.clear();
            if (m_api->Init(m_folder.toLocal8Bit().constData(), languages.toLatin1().constData(),
                            tesseract::OEM_LSTM_ONLY) != 0) {
                m_api.reset();
                *error = QStringLiteral("Tesseract could not load the languages %1 from %2.")
                             .arg(languages, m_folder);
                return false;
            }
            m_apiLanguages = languages;
            m_api->SetVariable("debug_file", "/dev/null");
        }
        m_api->SetPageSegMode(tesseract::PSM_AUTO);
        m_api->SetVariable("textord_tabfind_find_tables", settings.detectTables ? "1" : "0");
        return true;
    }

    void collect(int top, RecognisedPage* page) {
        std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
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
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    QString m_apiLanguages;
};

} // namespace

std::unique_ptr<RecognitionBackend> makeTesseractBackend() {
    return std::make_unique<TesseractBackend>();
}

} // namespace OcrKit
