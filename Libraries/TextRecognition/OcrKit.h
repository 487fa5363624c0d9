#pragma once

#include <QImage>

#include <cstdint>

// The recognition engine kit the wrapper talks to: reference-counted interfaces, 32-bit
// results (negative is failure), out-parameters that hand over an owned reference and
// strings of 32-bit characters freed with FREngineFreeString. What recognises is a backend
// behind it (OcrKitBackend.h): Tesseract in the applications, a scripted fake in tests.
namespace OcrKit {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using VARIANT_BOOL = std::int16_t;
using WChar = char32_t;
using BSTR = WChar*;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool FAILED(HRESULT result) {
    return result < 0;
}
inline constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}

struct GUID {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// {11001088-0000-1056-976E-008048D53AE3}
inline constexpr GUID IID_IFRDocumentEvents = {
    0x11001088, 0x0000, 0x1056, {0x97, 0x6E, 0x00, 0x80, 0x48, 0xD5, 0x3A, 0xE3}};

// Page-processing stages reported to a document's event sink, in the order they come.
enum PageProcessingStage : int {
    PPS_Analysis = 0,    // the page is laid out into blocks
    PPS_Recognition = 1, // the text of the blocks is read
    PPS_Finished = 2,
};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IErrorInfo : public IUnknown {
public:
    virtual HRESULT GetDescription(BSTR* description) = 0;

protected:
    ~IErrorInfo() = default;
};

class IFRDocument;
class IPrepareImageMode;
class IDocumentProcessingParams;
class ILanguageDatabase;
class ITextLanguage;
class IPageProcessingParams;
class IRecognizerParams;
class IPageAnalysisParams;
class IFRPages;
class IFRPage;
class IImageDocument;
class ILayout;
class ILayoutBlocks;
class IBlock;
class ITextBlock;
class ITextBlockAnalysisParams;
class IText;
class IParagraphs;
class IParagraph;
class IParagraphStyle;
class IFontStyle;

class IEngine : public IUnknown {
public:
    virtual HRESULT LoadPredefinedProfile(const WChar* profileName) = 0;
    virtual HRESULT CreateFRDocument(IFRDocument** document) = 0;
    virtual HRESULT CreatePrepareImageMode(IPrepareImageMode** mode) = 0;
    virtual HRESULT CreateDocumentProcessingParams(IDocumentProcessingParams** params) = 0;
    virtual HRESULT CreateLanguageDatabase(ILanguageDatabase** database) = 0;

protected:
    ~IEngine() = default;
};

class IPrepareImageMode : public IUnknown {
public:
    // Screen captures carry no usable resolution; with this set the page is read as a
    // screen image instead of trusting the pixels' stated resolution.
    virtual HRESULT put_OverwriteResolution(VARIANT_BOOL value) = 0;

protected:
    ~IPrepareImageMode() = default;
};

class IFRDocument : public IUnknown {
public:
    // Pixels straight from memory: the kit keeps its own copy, so no encoded file is needed.
    virtual HRESULT AddImageFromMemory(const QImage& image, IPrepareImageMode* mode) = 0;
    virtual HRESULT Process(IDocumentProcessingParams* params) = 0;
    virtual HRESULT get_Pages(IFRPages** pages) = 0;
    virtual HRESULT Close() = 0;

protected:
    ~IFRDocument() = default;
};

class IDocumentProcessingParams : public IUnknown {
public:
    virtual HRESULT get_PageProcessingParams(IPageProcessingParams** params) = 0;
    virtual HRESULT put_PageProcessingParams(IPageProcessingParams* params) = 0;
    // Whether a page may be read in pieces on several engines at once (the default) or on
    // one engine, leaving the others to whoever waits.
    virtual HRESULT put_ReadSideBySide(VARIANT_BOOL value) {
        (void)value;
        return E_NOTIMPL;
    }

protected:
    ~IDocumentProcessingParams() = default;
};

class IPageProcessingParams : public IUnknown {
public:
    virtual HRESULT get_RecognizerParams(IRecognizerParams** params) = 0;
    virtual HRESULT put_RecognizerParams(IRecognizerParams* params) = 0;
    virtual HRESULT get_PageAnalysisParams(IPageAnalysisParams** params) = 0;
    virtual HRESULT put_PageAnalysisParams(IPageAnalysisParams* params) = 0;

protected:
    ~IPageProcessingParams() = default;
};

class IRecognizerParams : public IUnknown {
public:
    virtual HRESULT put_TextLanguage(ITextLanguage* language) = 0;

protected:
    ~IRecognizerParams() = default;
};

class IPageAnalysisParams : public IUnknown {
public:
    virtual HRESULT put_DetectTables(VARIANT_BOOL value) = 0;

protected:
    ~IPageAnalysisParams() = default;
};

class ILanguageDatabase : public IUnknown {
public:
    // Comma-separated language names ("English, German, French"); fails for a language
    // whose recognition data is not installed, naming what to install.
    virtual HRESULT CreateCompoundTextLanguage(const WChar* names, ITextLanguage** language) = 0;

protected:
    ~ILanguageDatabase() = default;
};

class ITextLanguage : public IUnknown {
protected:
    ~ITextLanguage() = default;
};

class IFRPages : public IUnknown {
public:
    virtual HRESULT get_Count(int* count) = 0;
    virtual HRESULT get_Element(int index, IFRPage** page) = 0;

protected:
    ~IFRPages() = default;
};

class IFRPage : public IUnknown {
public:
    virtual HRESULT get_Layout(ILayout** layout) = 0;
    virtual HRESULT get_ImageDocument(IImageDocument** image) = 0;

protected:
    ~IFRPage() = default;
};

class IImageDocument : public IUnknown {
public:
    // Colours are integers with red in the low byte, then green, then blue.
    virtual HRESULT GetTextBackgroundColor(int left, int top, int right, int bottom,
                                           VARIANT_BOOL inverted, int* textColor,
                                           int* backgroundColor) = 0;

protected:
    ~IImageDocument() = default;
};

class ILayout : public IUnknown {
public:
    virtual HRESULT get_Blocks(ILayoutBlocks** blocks) = 0;

protected:
    ~ILayout() = default;
};

class ILayoutBlocks : public IUnknown {
public:
    virtual HRESULT get_Count(int* count) = 0;
    virtual HRESULT get_Element(int index, IBlock** block) = 0;

protected:
    ~ILayoutBlocks() = default;
};

class IBlock : public IUnknown {
public:
    // The block as a text block: S_OK and null for a block that holds no text.
    virtual HRESULT GetAsTextBlock(ITextBlock** textBlock) = 0;

protected:
    ~IBlock() = default;
};

class ITextBlock : public IUnknown {
public:
    virtual HRESULT get_AnalysisParams(ITextBlockAnalysisParams** params) = 0;
    virtual HRESULT put_AnalysisParams(ITextBlockAnalysisParams* params) = 0;
    virtual HRESULT get_Text(IText** text) = 0;

protected:
    ~ITextBlock() = default;
};

class ITextBlockAnalysisParams : public IUnknown {
public:
    virtual HRESULT put_AutodetectInversion(VARIANT_BOOL value) = 0;

protected:
    ~ITextBlockAnalysisParams() = default;
};

class IText : public IUnknown {
public:
    virtual HRESULT get_Paragraphs(IParagraphs** paragraphs) = 0;
    virtual HRESULT get_IsInverted(VARIANT_BOOL* inverted) = 0;

protected:
    ~IText() = default;
};

class IParagraphs : public IUnknown {
public:
    virtual HRESULT get_Count(int* count) = 0;
    virtual HRESULT get_Element(int index, IParagraph** paragraph) = 0;

protected:
    ~IParagraphs() = default;
};

class IParagraph : public IUnknown {
public:
    // Image pixels from the top-left corner; right and bottom lie just outside the text.
    virtual HRESULT get_Top(int* value) = 0;
    virtual HRESULT get_Left(int* value) = 0;
    virtual HRESULT get_Bottom(int* value) = 0;
    virtual HRESULT get_Right(int* value) = 0;
    // Lines of one paragraph are joined by U+2028.
    virtual HRESULT GetText(BSTR* text) = 0;
    virtual HRESULT get_ParagraphStyle(IParagraphStyle** style) = 0;

protected:
    ~IParagraph() = default;
};

class IParagraphStyle : public IUnknown {
public:
    virtual HRESULT get_BaseFont(IFontStyle** font) = 0;

protected:
    ~IParagraphStyle() = default;
};

class IFontStyle : public IUnknown {
public:
    virtual HRESULT GetFontName(BSTR* name) = 0;
    // Twips, 20 to a point.
    virtual HRESULT get_FontSize(int* twips) = 0;

protected:
    ~IFontStyle() = default;
};

// The sink a document reports its progress to. Setting the cancel flag stops the
// recognition, which then fails with E_ABORT.
class IFRDocumentEvents : public IUnknown {
public:
    virtual HRESULT OnProgress(IFRDocument* document, int percentage, VARIANT_BOOL* cancel) = 0;
    virtual HRESULT OnWarning(IFRDocument* document, int index, const WChar* text,
                              VARIANT_BOOL* cancel) = 0;
    virtual HRESULT OnPageProcessed(IFRDocument* document, int pageIndex, int stage) = 0;
    // A page read in pieces: the next run of its blocks in reading order, as a page of its
    // own, once every piece before it is read. The runs in order make the whole page.
    // Comes on the recognising threads, one call at a time.
    virtual HRESULT OnPagePart(IFRDocument* document, int pageIndex, IFRPage* part) {
        (void)document;
        (void)pageIndex;
        (void)part;
        return S_OK;
    }

protected:
    ~IFRDocumentEvents() = default;
};

// Starts the kit once per process; fails when the backend cannot start.
HRESULT InitializeEngine(IEngine** engine);
HRESULT DeinitializeEngine();
// The last error of the calling thread: S_OK and null when there is none.
HRESULT GetFREngineErrorInfo(int reserved, IErrorInfo** errorInfo);
HRESULT AdviseFREngineObject(IUnknown* object, IFRDocumentEvents* sink, DWORD* cookie);
HRESULT UnadviseFREngineObject(IUnknown* object, DWORD cookie);
void FREngineFreeString(BSTR string);

// Kit objects alive in this process, for leak checks.
int liveObjectCount();

} // namespace OcrKit
