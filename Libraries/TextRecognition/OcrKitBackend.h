#pragma once

#include "Libraries/TextRecognition/OcrKit.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// What recognises behind the kit's interfaces. The kit's objects are the same for every
// backend; a backend starts, checks languages, recognises one page into plain data and may
// veto any named kit call (the scripted fake does, to reach the wrapper's error paths).
namespace OcrKit {

struct RecognisedPage;

struct RecognitionSettings {
    QStringList languages; // the backend's own codes, in the order given
    bool detectTables = true;
    bool overwriteResolution = false;
    bool sideBySide = true; // false: one engine reads the page
    // A backend that reads a page in pieces hands over, in reading order, the blocks of each
    // run of pieces that became complete from the start of the page; the runs joined are
    // the page. Called on the backend's threads, one call at a time.
    std::function<void(const RecognisedPage& run)> onLeadingPieces;
};

struct RecognisedParagraph {
    int left = 0, top = 0, right = 0, bottom = 0;
    QString text;     // lines joined by U+2028
    QString fontName; // empty when the backend knows no font
    int fontTwips = 0;
};

struct RecognisedBlock {
    bool isText = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    QVector<RecognisedParagraph> paragraphs;
};

struct RecognisedPage {
    QVector<RecognisedBlock> blocks;
};

// Progress of one recognition: the percentage of the whole page and the stage reached.
// Answers false when the recognition is to stop.
using ProgressCallback = std::function<bool(int percentage, int stage)>;

// What a backend says of one kit call before the kit does it.
struct CallVerdict {
    HRESULT result = S_OK;   // a failure here is the call's result
    bool nullResult = false; // the call succeeds but hands out no object
    QString description;     // the error text recorded with a failure
};

class RecognitionBackend {
public:
    virtual ~RecognitionBackend() = default;

    virtual HRESULT start(QString* error) = 0;
    virtual HRESULT stop(QString* error) = 0;
    // A language name as the kit's callers give it ("English") to the backend's code, or
    // an empty string with the reason when the language cannot be recognised here.
    virtual QString languageCode(const QString& name, QString* error) = 0;
    virtual HRESULT recognise(const QImage& image, const RecognitionSettings& settings,
                              const ProgressCallback& progress, RecognisedPage* page,
                              QString* error) = 0;
    // Consulted by every kit call, named "IInterface::Method".
    virtual CallVerdict verdict(const char* call) {
        (void)call;
        return {};
    }
};

using BackendFactory = std::function<std::unique_ptr<RecognitionBackend>()>;

// The backend the next InitializeEngine starts; Tesseract unless another is installed.
// Returns the factory it replaced.
BackendFactory setBackendFactory(BackendFactory factory);
std::unique_ptr<RecognitionBackend> makeTesseractBackend();

} // namespace OcrKit
