/*
 * Implements a COM-style recognition kit on top of a replaceable RecognitionBackend.
 * InitializeEngine starts one backend at a time and hands out an Engine, from which documents,
 * parameter objects and the language database are created. FRDocument::Process copies the
 * parameters into RecognitionSettings, runs the backend on one image after another and relays
 * progress and partial pages to the advised sinks; results are then read from pages down through
 * layout, blocks and text to paragraphs. Result objects share read-only page data and the engine's
 * KitContext, so they can outlive both document and engine. Failure texts wait per thread until
 * GetFREngineErrorInfo takes them.
 */
#include "Libraries/TextRecognition/OcrKit.h"
#include "Libraries/TextRecognition/OcrKitBackend.h"
#include "Libraries/TextRecognition/PageColors.h"

#include <QStringList>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace OcrKit {

namespace {

// Counts KitObject instances, including those the kit holds inside others: a new
// DocumentProcessingParams adds four, for itself, its page parameters, and their recogniser and
// analysis parameters. Strings from copyString are not counted.
std::atomic<int> g_liveObjects{0};

// Guards g_factory, g_factoryInstalled and g_context. It is held while a factory runs and while a
// backend starts or stops, so none of these may call setBackendFactory, InitializeEngine or
// DeinitializeEngine: one thread can't lock a std::mutex twice.
std::mutex g_stateMutex;
BackendFactory g_factory;
// False stands for the default backend; installing an empty factory sets it back to false.
bool g_factoryInstalled = false;
std::shared_ptr<RecognitionBackend> g_backend;

// Kept per thread, so the text must be fetched on the thread whose call failed. A later success
// does not clear it and a null-pointer failure sets none, so ask for it straight after the failing
// call.
thread_local std::optional<QString> t_lastError;

void setError(const QString& description) {
    t_lastError = description;
}

// The backend's own words when it gave any, else `otherwise`.
void setErrorOr(const QString& description, const QString& otherwise) {
    setError(description.isEmpty() ? otherwise : description);
}

// Makes a zero-terminated buffer that the receiver owns and must give back through
// FREngineFreeString.
BSTR copyString(const QString& text) {
    // UCS-4 has one unit per code point, so a character that QString stores as a surrogate pair
    // takes one element here. Empty text still yields a buffer, holding just the terminator.
    const QList<uint> units = text.toUcs4();
    auto* buffer = new WChar[static_cast<size_t>(units.size()) + 1];
    for (qsizetype i = 0; i < units.size(); ++i)
        buffer[i] = static_cast<WChar>(units[i]);
    buffer[units.size()] = 0;
    return buffer;
}

// Null reads as an empty string, so a missing name is handled like a blank one.
QString fromWide(const WChar* text) {
    if (!text)
        return {};
    size_t length = 0;
    while (text[length])
        ++length;
    return QString::fromUcs4(text, static_cast<qsizetype>(length));
}

// A reference the kit holds inside its own objects.
template <typename T> class Ref {
public:
    Ref() = default;
    // Takes over the reference a new object is born with and adds none; a pointer that somebody
    // else owns goes through share() instead.
    explicit Ref(T* adopted) : m_ptr(adopted) {}
    Ref(const Ref& other) : m_ptr(other.m_ptr) {
        if (m_ptr)
            m_ptr->AddRef();
    }
    Ref& operator=(const Ref& other) {
        // AddRef comes before Release so that assigning a Ref to itself can't drop the last
        // reference and delete the object in between.
        if (other.m_ptr)
            other.m_ptr->AddRef();
        if (m_ptr)
            m_ptr->Release();
        m_ptr = other.m_ptr;
        return *this;
    }
    ~Ref() {
        if (m_ptr)
            m_ptr->Release();
    }
    static Ref share(T* pointer) {
        if (pointer)
            pointer->AddRef();
        return Ref(pointer);
    }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

// Hands a new reference to an out-parameter.
template <typename T, typename I> void handTo(const Ref<T>& ref, I** out) {
    if (ref)
        ref->AddRef();
    *out = ref.get();
}

// Holds the caller's object in place of `held`: only the kit's own objects can stand in.
template <typename T, typename I> HRESULT adopt(Ref<T>& held, I* offered) {
    // A null or foreign pointer casts to null and leaves `held` as it was. The Refs inside the
    // parameter objects are filled at construction, so they never become empty and are used
    // without a null check.
    auto* ours = dynamic_cast<T*>(offered);
    if (!ours)
        return E_INVALIDARG;
    // share() takes one reference for the temporary, the assignment takes another, and the end of
    // the temporary drops one. The new object gains one reference in total, and the replaced
    // object loses one.
    held = Ref<T>::share(ours);
    return S_OK;
}

// Writes a plain value to an out-parameter.
template <typename T> HRESULT give(T* out, std::type_identity_t<T> value) {
    // T is deduced from `out` alone, so `value` may arrive as another arithmetic type and is
    // converted to what the pointer expects.
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// Shared by the objects an engine creates, so the backend object lives until the last of them is
// gone, even after DeinitializeEngine has stopped it.
struct KitContext {
    std::shared_ptr<RecognitionBackend> backend;
};
using Context = std::shared_ptr<KitContext>;

// Every kit call starts here: the backend may fail it, or have it hand out nothing.
struct CallEntry {
    bool proceed = true;
    HRESULT result = S_OK;
    bool nullResult = false;
};

// Asks the backend for a verdict under the call's name. A failing verdict ends the method with the
// backend's result and leaves an error text: the backend's description, or when that is empty a
// line such as "IFRDocument::Process failed." Success codes are all reduced to S_OK.
CallEntry enter(const Context& context, const char* call) {
    const CallVerdict verdict = context->backend->verdict(call);
    if (FAILED(verdict.result)) {
        setErrorOr(verdict.description, QStringLiteral("%1 failed.").arg(QLatin1String(call)));
        return {false, verdict.result, false};
    }
    return {true, S_OK, verdict.nullResult};
}

// Puts entry_ into the method's scope and returns at once on a failing verdict, before the
// arguments are looked at. It has to come first in a method, because KIT_OUT reads entry_.
#define KIT_CALL(name)                                                                             \
    const CallEntry entry_ = enter(m_context, name);                                               \
    if (!entry_.proceed)                                                                           \
        return entry_.result;

// Rejects a null out-pointer, then clears the target so that later error returns leave null there.
// With a nullResult verdict the method reports S_OK and still hands out null, so a caller has to
// check the pointer as well as the result.
#define KIT_OUT(pointer)                                                                           \
    if (!(pointer))                                                                                \
        return E_POINTER;                                                                          \
    *(pointer) = nullptr;                                                                          \
    if (entry_.nullResult)                                                                         \
        return S_OK;

// Reference-counted base of the kit's objects. The count starts at one, so a new object written to
// an out-parameter already carries the reference its receiver must release. The object deletes
// itself at zero and therefore has to be created with new.
template <typename I> class KitObject : public I {
public:
    explicit KitObject(Context context) : m_context(std::move(context)) { ++g_liveObjects; }
    KitObject(const KitObject&) = delete;
    KitObject& operator=(const KitObject&) = delete;
    virtual ~KitObject() { --g_liveObjects; }

    // Answers to no interface at all; the kit recognises its own objects by dynamic_cast instead.
    HRESULT QueryInterface(const GUID& iid, void** object) override {
        (void)iid;
        if (!object)
            return E_POINTER;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // Decrement and read are one atomic step, so just one thread sees zero. The count lives in
        // the object, which is why the local is returned after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    Context m_context;

private:
    std::atomic<ULONG> m_references{1};
};

// ---- errors

class ErrorInfo final : public KitObject<IErrorInfo> {
public:
    ErrorInfo(Context context, QString description)
        : KitObject(std::move(context)), m_description(std::move(description)) {}
    // Does without KIT_CALL on purpose: GetFREngineErrorInfo gives this object a context that has
    // no backend, and enter() would dereference it.
    HRESULT GetDescription(BSTR* description) override {
        if (!description)
            return E_POINTER;
        *description = copyString(m_description);
        return S_OK;
    }

private:
    QString m_description;
};

// ---- settings

class TextLanguage final : public KitObject<ITextLanguage> {
public:
    TextLanguage(Context context, QStringList codes)
        : KitObject(std::move(context)), codes(std::move(codes)) {}
    // Holds the backend's codes, not the names the caller wrote. CreateCompoundTextLanguage passes
    // at least one code and no repeats.
    const QStringList codes;
};

class LanguageDatabase final : public KitObject<ILanguageDatabase> {
public:
    using KitObject::KitObject;
    // Turns a comma-separated list of names into backend codes, in order of first mention. For
    // "English, ,English" the blank part is skipped and the repeat dropped, leaving one code. A
    // single name the backend doesn't know rejects the whole list and leaves `language` null.
    HRESULT CreateCompoundTextLanguage(const WChar* names, ITextLanguage** language) override {
        KIT_CALL("ILanguageDatabase::CreateCompoundTextLanguage")
        KIT_OUT(language)
        QStringList codes;
        for (const QString& part : fromWide(names).split(QLatin1Char(','))) {
            const QString name = part.trimmed();
            if (name.isEmpty())
                continue;
            QString error;
            const QString code = m_context->backend->languageCode(name, &error);
            if (code.isEmpty()) {
                setError(error);
                return E_INVALIDARG;
            }
            // Compared by code, so two different names that the backend maps to the same code also
            // count as a repeat.
            if (!codes.contains(code))
                codes.append(code);
        }
        // Reached for null or empty input and for input made of commas and blanks.
        if (codes.isEmpty()) {
            setError(QStringLiteral("No recognition language was named."));
            return E_INVALIDARG;
        }
        *language = new TextLanguage(m_context, codes);
        return S_OK;
    }
};

class RecognizerParams final : public KitObject<IRecognizerParams> {
public:
    using KitObject::KitObject;
    HRESULT put_TextLanguage(ITextLanguage* language) override {
        KIT_CALL("IRecognizerParams::put_TextLanguage")
        auto* ours = dynamic_cast<TextLanguage*>(language);
        if (!ours)
            return E_INVALIDARG;
        // The codes are copied out and no reference to the language object is kept, so the caller
        // may release it straight away.
        codes = ours->codes;
        return S_OK;
    }
    // Empty until a language is put; Process then falls back to English.
    QStringList codes;
};

class PageAnalysisParams final : public KitObject<IPageAnalysisParams> {
public:
    using KitObject::KitObject;
    // Any value but VARIANT_FALSE counts as true, so a caller passing a plain 1 turns table
    // detection on as well.
    HRESULT put_DetectTables(VARIANT_BOOL value) override {
        KIT_CALL("IPageAnalysisParams::put_DetectTables")
        detectTables = value != VARIANT_FALSE;
        return S_OK;
    }
    bool detectTables = true;
};

class PageProcessingParams final : public KitObject<IPageProcessingParams> {
public:
    // `context` is copied into the base rather than moved, because the member initialisers after
    // it still need it.
    explicit PageProcessingParams(Context context)
        : KitObject(context), recognizer(new RecognizerParams(context)),
          analysis(new PageAnalysisParams(context)) {}
    // Hands out the held object itself, not a copy: changes made through it take effect without a
    // put call.
    HRESULT get_RecognizerParams(IRecognizerParams** params) override {
        KIT_CALL("IPageProcessingParams::get_RecognizerParams")
        KIT_OUT(params)
        handTo(recognizer, params);
        return S_OK;
    }
    // Keeps the caller's object by reference, so changes the caller makes to it afterwards still
    // count until Process reads them.
    HRESULT put_RecognizerParams(IRecognizerParams* params) override {
        KIT_CALL("IPageProcessingParams::put_RecognizerParams")
        return adopt(recognizer, params);
    }
    HRESULT get_PageAnalysisParams(IPageAnalysisParams** params) override {
        KIT_CALL("IPageProcessingParams::get_PageAnalysisParams")
        KIT_OUT(params)
        handTo(analysis, params);
        return S_OK;
    }
    HRESULT put_PageAnalysisParams(IPageAnalysisParams* params) override {
        KIT_CALL("IPageProcessingParams::put_PageAnalysisParams")
        return adopt(analysis, params);
    }
    Ref<RecognizerParams> recognizer;
    Ref<PageAnalysisParams> analysis;
};

// Root of the settings tree: Process reads the languages, table detection and side-by-side flag by
// walking from here through `page`, without further calls to the backend's verdict.
class DocumentProcessingParams final : public KitObject<IDocumentProcessingParams> {
public:
    explicit DocumentProcessingParams(Context context)
        : KitObject(context), page(new PageProcessingParams(context)) {}
    HRESULT get_PageProcessingParams(IPageProcessingParams** params) override {
        KIT_CALL("IDocumentProcessingParams::get_PageProcessingParams")
        KIT_OUT(params)
        handTo(page, params);
        return S_OK;
    }
    HRESULT put_PageProcessingParams(IPageProcessingParams* params) override {
        KIT_CALL("IDocumentProcessingParams::put_PageProcessingParams")
        return adopt(page, params);
    }
    HRESULT put_ReadSideBySide(VARIANT_BOOL value) override {
        KIT_CALL("IDocumentProcessingParams::put_ReadSideBySide")
        sideBySide = value != VARIANT_FALSE;
        return S_OK;
    }
    Ref<PageProcessingParams> page;
    bool sideBySide = true;
};

class PrepareImageMode final : public KitObject<IPrepareImageMode> {
public:
    using KitObject::KitObject;
    HRESULT put_OverwriteResolution(VARIANT_BOOL value) override {
        KIT_CALL("IPrepareImageMode::put_OverwriteResolution")
        overwriteResolution = value != VARIANT_FALSE;
        return S_OK;
    }
    // Read when an image is added, so it has to be put before AddImageFromMemory gets the mode.
    bool overwriteResolution = false;
};

// ---- results

struct PageData {
    // The image stays with its results because inversion and colours are worked out from its
    // pixels on request, after recognition has ended.
    QImage image;
    RecognisedPage page;
};
using Page = std::shared_ptr<const PageData>;

class FontStyle final : public KitObject<IFontStyle> {
public:
    FontStyle(Context context, QString name, int twips)
        : KitObject(std::move(context)), m_name(std::move(name)), m_twips(twips) {}
    HRESULT GetFontName(BSTR* name) override {
        KIT_CALL("IFontStyle::GetFontName")
        KIT_OUT(name)
        *name = copyString(m_name);
        return S_OK;
    }
    // A twip is a twentieth of a point, so 240 twips mean a 12-point font.
    HRESULT get_FontSize(int* twips) override {
        KIT_CALL("IFontStyle::get_FontSize")
        return give(twips, m_twips);
    }

private:
    QString m_name;
    int m_twips;
};

class ParagraphStyle final : public KitObject<IParagraphStyle> {
public:
    ParagraphStyle(Context context, QString fontName, int twips)
        : KitObject(std::move(context)), m_fontName(std::move(fontName)), m_twips(twips) {}
    HRESULT get_BaseFont(IFontStyle** font) override {
        KIT_CALL("IParagraphStyle::get_BaseFont")
        KIT_OUT(font)
        *font = new FontStyle(m_context, m_fontName, m_twips);
        return S_OK;
    }

private:
    QString m_fontName;
    int m_twips;
};

class Paragraph final : public KitObject<IParagraph> {
public:
    Paragraph(Context context, RecognisedParagraph data)
        : KitObject(std::move(context)), m_data(std::move(data)) {}
    HRESULT get_Top(int* value) override {
        KIT_CALL("IParagraph::get_Top")
        return give(value, m_data.top);
    }
    HRESULT get_Left(int* value) override {
        KIT_CALL("IParagraph::get_Left")
        return give(value, m_data.left);
    }
    HRESULT get_Bottom(int* value) override {
        KIT_CALL("IParagraph::get_Bottom")
        return give(value, m_data.bottom);
    }
    HRESULT get_Right(int* value) override {
        KIT_CALL("IParagraph::get_Right")
        return give(value, m_data.right);
    }
    HRESULT GetText(BSTR* text) override {
        KIT_CALL("IParagraph::GetText")
        KIT_OUT(text)
        *text = copyString(m_data.text);
        return S_OK;
    }
    HRESULT get_ParagraphStyle(IParagraphStyle** style) override {
        KIT_CALL("IParagraph::get_ParagraphStyle")
        KIT_OUT(style)
        *style = new ParagraphStyle(m_context, m_data.fontName, m_data.fontTwips);
        return S_OK;
    }

private:
    // The object's own copy, so a paragraph depends neither on the list it came from nor on the
    // page data.
    RecognisedParagraph m_data;
};

class Paragraphs final : public KitObject<IParagraphs> {
public:
    Paragraphs(Context context, Page page, int block)
        : KitObject(std::move(context)), m_page(std::move(page)), m_block(block) {}
    HRESULT get_Count(int* count) override {
        KIT_CALL("IParagraphs::get_Count")
        return give(count, static_cast<int>(paragraphs().size()));
    }
    HRESULT get_Element(int index, IParagraph** paragraph) override {
        KIT_CALL("IParagraphs::get_Element")
        KIT_OUT(paragraph)
        if (index < 0 || index >= paragraphs().size()) {
            setError(QStringLiteral("Paragraph %1 does not exist.").arg(index));
            return E_INVALIDARG;
        }
        *paragraph = new Paragraph(m_context, paragraphs().at(index));
        return S_OK;
    }

private:
    // The reference stays valid because m_page keeps the shared page data alive and read-only.
    const QVector<RecognisedParagraph>& paragraphs() const {
        return m_page->page.blocks.at(m_block).paragraphs;
    }
    Page m_page;
    // Index into the page's blocks, used without a range check here and in Text, TextBlock and
    // Block. It holds because LayoutBlocks::get_Element checks it before making a Block, and the
    // page data doesn't change afterwards.
    int m_block;
};

class Text final : public KitObject<IText> {
public:
    Text(Context context, Page page, int block, bool inverted)
        : KitObject(std::move(context)), m_page(std::move(page)), m_block(block),
          m_inverted(inverted) {}
    HRESULT get_Paragraphs(IParagraphs** paragraphs) override {
        KIT_CALL("IText::get_Paragraphs")
        KIT_OUT(paragraphs)
        *paragraphs = new Paragraphs(m_context, m_page, m_block);
        return S_OK;
    }
    // The answer was settled by TextBlock::get_Text when this object was made; changing the
    // analysis parameters later does not alter it.
    HRESULT get_IsInverted(VARIANT_BOOL* inverted) override {
        KIT_CALL("IText::get_IsInverted")
        return give(inverted, m_inverted ? VARIANT_TRUE : VARIANT_FALSE);
    }

private:
    Page m_page;
    int m_block;
    bool m_inverted;
};

class TextBlockAnalysisParams final : public KitObject<ITextBlockAnalysisParams> {
public:
    using KitObject::KitObject;
    HRESULT put_AutodetectInversion(VARIANT_BOOL value) override {
        KIT_CALL("ITextBlockAnalysisParams::put_AutodetectInversion")
        autodetectInversion = value != VARIANT_FALSE;
        return S_OK;
    }
    // Off by default: get_Text then reports the text as not inverted without looking at the
    // pixels.
    bool autodetectInversion = false;
};

class TextBlock final : public KitObject<ITextBlock> {
public:
    TextBlock(Context context, Page page, int block)
        : KitObject(context), m_page(std::move(page)), m_block(block),
          m_params(new TextBlockAnalysisParams(context)) {}
    HRESULT get_AnalysisParams(ITextBlockAnalysisParams** params) override {
        KIT_CALL("ITextBlock::get_AnalysisParams")
        KIT_OUT(params)
        handTo(m_params, params);
        return S_OK;
    }
    HRESULT put_AnalysisParams(ITextBlockAnalysisParams* params) override {
        KIT_CALL("ITextBlock::put_AnalysisParams")
        return adopt(m_params, params);
    }
    HRESULT get_Text(IText** text) override {
        KIT_CALL("ITextBlock::get_Text")
        KIT_OUT(text)
        bool inverted = false;
        // Read at the time of the call, so detection has to be switched on before get_Text.
        if (m_params->autodetectInversion) {
            const RecognisedBlock& block = m_page->page.blocks.at(m_block);
            // A block's right and bottom edges are exclusive, while both corner points of a QRect
            // lie inside it: left 10 and right 30 give columns 10 to 29, a width of 20.
            const QRect box(QPoint(block.left, block.top),
                            QPoint(block.right - 1, block.bottom - 1));
            inverted = PageColors::textAndBackground(m_page->image, box, false).textIsLighter;
        }
        *text = new Text(m_context, m_page, m_block, inverted);
        return S_OK;
    }

private:
    Page m_page;
    int m_block;
    Ref<TextBlockAnalysisParams> m_params;
};

class Block final : public KitObject<IBlock> {
public:
    Block(Context context, Page page, int block)
        : KitObject(std::move(context)), m_page(std::move(page)), m_block(block) {}
    // A block that isn't text answers S_OK with a null pointer, so callers tell the kinds apart by
    // the pointer and not by the result.
    HRESULT GetAsTextBlock(ITextBlock** textBlock) override {
        KIT_CALL("IBlock::GetAsTextBlock")
        KIT_OUT(textBlock)
        if (m_page->page.blocks.at(m_block).isText)
            *textBlock = new TextBlock(m_context, m_page, m_block);
        return S_OK;
    }

private:
    Page m_page;
    int m_block;
};

class LayoutBlocks final : public KitObject<ILayoutBlocks> {
public:
    LayoutBlocks(Context context, Page page)
        : KitObject(std::move(context)), m_page(std::move(page)) {}
    // Counts blocks of every kind, text or not; GetAsTextBlock sorts them out afterwards.
    HRESULT get_Count(int* count) override {
        KIT_CALL("ILayoutBlocks::get_Count")
        return give(count, static_cast<int>(m_page->page.blocks.size()));
    }
    HRESULT get_Element(int index, IBlock** block) override {
        KIT_CALL("ILayoutBlocks::get_Element")
        KIT_OUT(block)
        if (index < 0 || index >= m_page->page.blocks.size()) {
            setError(QStringLiteral("Block %1 does not exist.").arg(index));
            return E_INVALIDARG;
        }
        *block = new Block(m_context, m_page, index);
        return S_OK;
    }

private:
    Page m_page;
};

class Layout final : public KitObject<ILayout> {
public:
    Layout(Context context, Page page) : KitObject(std::move(context)), m_page(std::move(page)) {}
    HRESULT get_Blocks(ILayoutBlocks** blocks) override {
        KIT_CALL("ILayout::get_Blocks")
        KIT_OUT(blocks)
        *blocks = new LayoutBlocks(m_context, m_page);
        return S_OK;
    }

private:
    Page m_page;
};

class ImageDocument final : public KitObject<IImageDocument> {
public:
    ImageDocument(Context context, Page page)
        : KitObject(std::move(context)), m_page(std::move(page)) {}
    // Both out-pointers are checked before either is written. The right and bottom edges are
    // exclusive, so the smallest accepted rectangle is one pixel: (5, 5, 6, 6) becomes a QRect
    // whose two corners are both (5, 5).
    HRESULT GetTextBackgroundColor(int left, int top, int right, int bottom, VARIANT_BOOL inverted,
                                   int* textColor, int* backgroundColor) override {
        KIT_CALL("IImageDocument::GetTextBackgroundColor")
        if (!textColor || !backgroundColor)
            return E_POINTER;
        if (right <= left || bottom <= top) {
            setError(QStringLiteral("The rectangle (%1, %2, %3, %4) holds no pixels.")
                         .arg(left)
                         .arg(top)
                         .arg(right)
                         .arg(bottom));
            return E_INVALIDARG;
        }
        const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
        const PageColors::TextColors colors =
            PageColors::textAndBackground(m_page->image, box, inverted != VARIANT_FALSE);
        *textColor = packed(colors.text);
        *backgroundColor = packed(colors.background);
        return S_OK;
    }

private:
    static int packed(QRgb color) {
        // Red goes into the low byte, the reverse of the order in QRgb, and alpha is dropped: red
        // 255, green 128 and blue 0 give 255 + 32768 = 33023.
        return qRed(color) | (qGreen(color) << 8) | (qBlue(color) << 16);
    }
    Page m_page;
};

class FRPage final : public KitObject<IFRPage> {
public:
    FRPage(Context context, Page page) : KitObject(std::move(context)), m_page(std::move(page)) {}
    HRESULT get_Layout(ILayout** layout) override {
        KIT_CALL("IFRPage::get_Layout")
        KIT_OUT(layout)
        *layout = new Layout(m_context, m_page);
        return S_OK;
    }
    HRESULT get_ImageDocument(IImageDocument** image) override {
        KIT_CALL("IFRPage::get_ImageDocument")
        KIT_OUT(image)
        *image = new ImageDocument(m_context, m_page);
        return S_OK;
    }

private:
    Page m_page;
};

class FRPages final : public KitObject<IFRPages> {
public:
    FRPages(Context context, std::vector<Page> pages)
        : KitObject(std::move(context)), m_pages(std::move(pages)) {}
    HRESULT get_Count(int* count) override {
        KIT_CALL("IFRPages::get_Count")
        return give(count, static_cast<int>(m_pages.size()));
    }
    HRESULT get_Element(int index, IFRPage** page) override {
        KIT_CALL("IFRPages::get_Element")
        KIT_OUT(page)
        if (index < 0 || static_cast<size_t>(index) >= m_pages.size()) {
            setError(QStringLiteral("Page %1 does not exist.").arg(index));
            return E_INVALIDARG;
        }
        *page = new FRPage(m_context, m_pages[static_cast<size_t>(index)]);
        return S_OK;
    }

private:
    // A copy of the document's list as it was at get_Pages. The page data behind it is shared, so
    // the list keeps working after Close or another Process.
    std::vector<Page> m_pages;
};

// ---- the document

class FRDocument final : public KitObject<IFRDocument> {
public:
    using KitObject::KitObject;
    // Gives back the references that advise() took for sinks nobody has unadvised.
    ~FRDocument() override {
        for (auto& advised : m_sinks)
            advised.second->Release();
    }

    HRESULT AddImageFromMemory(const QImage& image, IPrepareImageMode* mode) override {
        KIT_CALL("IFRDocument::AddImageFromMemory")
        if (m_closed)
            return closedError();
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
            setError(QStringLiteral("The image is empty."));
            return E_INVALIDARG;
        }
        // A null or foreign mode keeps the earlier setting. The flag belongs to the document and
        // not to the image, so the last mode given applies to all images when Process runs.
        if (auto* ours = dynamic_cast<PrepareImageMode*>(mode))
            m_overwriteResolution = ours->overwriteResolution;
        m_images.push_back(image);
        return S_OK;
    }

    // Recognises the added images in order and replaces the document's pages. The call returns
    // when all are done, or at the first failure or cancellation; meanwhile the sinks are called
    // on whichever thread the backend reports from.
    HRESULT Process(IDocumentProcessingParams* params) override {
        KIT_CALL("IFRDocument::Process")
        if (m_closed)
            return closedError();
        if (m_images.empty()) {
            setError(QStringLiteral("The document holds no image."));
            return E_UNEXPECTED;
        }
        RecognitionSettings settings;
        settings.overwriteResolution = m_overwriteResolution;
        // Null or foreign parameters leave the defaults of RecognitionSettings. The values are
        // copied here, so changes made to the parameters during a run count only for the next one.
        if (auto* ours = dynamic_cast<DocumentProcessingParams*>(params)) {
            settings.languages = ours->page->recognizer->codes;
            settings.detectTables = ours->page->analysis->detectTables;
            settings.sideBySide = ours->sideBySide;
        }
        // Holds without a parameter object and also when no language was put into it.
        if (settings.languages.isEmpty()) {
            QString error;
            const QString english =
                m_context->backend->languageCode(QStringLiteral("English"), &error);
            if (english.isEmpty()) {
                setError(error);
                return E_INVALIDARG;
            }
            settings.languages = {english};
        }

        // Collected in a local and stored only after the last image succeeded, so a failed or
        // cancelled run leaves the pages of an earlier one in place.
        std::vector<Page> pages;
        for (size_t index = 0; index < m_images.size(); ++index) {
            // The backend reports from every reading thread.
            int lastStage = -1;
            // Minus one means that nothing was reported yet, so a first report of 0 still counts
            // as a change and reaches the sinks.
            std::atomic<int> lastPercentage{-1};
            std::atomic<bool> cancelled{false};
            std::mutex asking; // the sinks are asked from one thread at a time
            const ProgressCallback progress = [&](int percentage, int stage) {
                if (stage != lastStage) {
                    lastStage = stage;
                    for (auto& advised : m_sinks)
                        advised.second->OnPageProcessed(this, static_cast<int>(index), stage);
                }
                // The sinks are asked only when the number changes: reports of 10, 10 and 11 in a
                // row ask them twice.
                if (percentage != lastPercentage) {
                    lastPercentage = percentage;
                    const std::lock_guard lock(asking);
                    // One sink's wish to stop is enough, but the rest are still told the
                    // percentage.
                    for (auto& advised : m_sinks) {
                        VARIANT_BOOL cancel = VARIANT_FALSE;
                        advised.second->OnProgress(this, percentage, &cancel);
                        if (cancel != VARIANT_FALSE)
                            cancelled = true;
                    }
                }
                // Answered for an unchanged percentage too, so a reading thread also learns of a
                // stop that came from another thread's report. False asks the backend to end the
                // recognition.
                return !cancelled;
            };
            // Still writable at this point: the backend fills data->page, and the move into
            // `pages` at the end of the pass makes it read-only for the result objects.
            auto data = std::make_shared<PageData>();
            data->image = m_images[index];
            // Assigned anew for each image because it refers to this pass's locals, such as
            // `cancelled` and `data`.
            settings.onLeadingPieces = [&](const RecognisedPage& run) {
                if (cancelled)
                    return;
                // The run gets page data of its own, so a sink that keeps the partial page is not
                // affected while the backend goes on with data->page.
                auto part = std::make_shared<PageData>();
                part->image = data->image;
                part->page = run;
                auto* page = new FRPage(m_context, std::move(part));
                for (auto& advised : m_sinks)
                    advised.second->OnPagePart(this, static_cast<int>(index), page);
                // Drops the reference that came with new. The page dies here unless a sink took
                // its own with AddRef during OnPagePart.
                page->Release();
                // A partial is what a person stops on: asked at once, so that no later run is
                // handed out after the answer was to stop.
                const std::lock_guard lock(asking);
                for (auto& advised : m_sinks) {
                    VARIANT_BOOL cancel = VARIANT_FALSE;
                    // lastPercentage is still -1 when pieces arrive before the first progress
                    // report; the sinks are then told 0.
                    advised.second->OnProgress(this, std::max(0, lastPercentage.load()), &cancel);
                    if (cancel != VARIANT_FALSE)
                        cancelled = true;
                }
            };
            QString error;
            const HRESULT result =
                m_context->backend->recognise(data->image, settings, progress, &data->page, &error);
            // Tested before the result, since a recognition told to stop may come back as a
            // success or as a failure; the caller gets E_ABORT either way. A stop asked for with
            // the very last report counts as well.
            if (cancelled) {
                setError(QStringLiteral("The recognition was cancelled."));
                return E_ABORT;
            }
            if (FAILED(result)) {
                setErrorOr(error, QStringLiteral("The page could not be recognised."));
                return result;
            }
            pages.push_back(std::move(data));
        }
        m_pages = std::move(pages);
        m_processed = true;
        return S_OK;
    }

    // The new list copies m_pages. Before a successful Process it has no pages, which is not
    // reported as an error.
    HRESULT get_Pages(IFRPages** pages) override {
        KIT_CALL("IFRDocument::get_Pages")
        KIT_OUT(pages)
        if (m_closed)
            return closedError();
        *pages = new FRPages(m_context, m_pages);
        return S_OK;
    }

    // Final for this document: adding an image, Process and get_Pages answer E_UNEXPECTED from
    // here on. Page objects already handed out keep their data, and sinks stay advised until they
    // are unadvised or the document goes.
    HRESULT Close() override {
        KIT_CALL("IFRDocument::Close")
        m_closed = true;
        m_images.clear();
        m_pages.clear();
        return S_OK;
    }

    // Cookies start at 1 and count up per document. A sink advised twice gets two entries,
    // receives each event twice and needs one unadvise for each cookie.
    HRESULT advise(IFRDocumentEvents* sink, DWORD* cookie) {
        sink->AddRef();
        const DWORD next = ++m_lastCookie;
        m_sinks.emplace_back(next, sink);
        *cookie = next;
        return S_OK;
    }
    HRESULT unadvise(DWORD cookie) {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
            if (it->first == cookie) {
                it->second->Release();
                m_sinks.erase(it);
                return S_OK;
            }
        }
        setError(QStringLiteral("No event sink is advised under cookie %1.").arg(cookie));
        return E_INVALIDARG;
    }
    const Context& context() const { return m_context; }

private:
    static HRESULT closedError() {
        setError(QStringLiteral("The document is closed."));
        return E_UNEXPECTED;
    }

    std::vector<QImage> m_images;
    std::vector<Page> m_pages;
    // Each entry owns one reference to its sink. Process walks this list while it calls the sinks,
    // so the list must stay unchanged for the length of a run.
    std::vector<std::pair<DWORD, IFRDocumentEvents*>> m_sinks;
    DWORD m_lastCookie = 0;
    bool m_overwriteResolution = false;
    bool m_processed = false;
    bool m_closed = false;
};

class Engine final : public KitObject<IEngine> {
public:
    using KitObject::KitObject;
    // Checks the name and nothing more: neither of the two accepted profiles changes a setting. A
    // null name is treated as an empty one and rejected.
    HRESULT LoadPredefinedProfile(const WChar* profileName) override {
        KIT_CALL("IEngine::LoadPredefinedProfile")
        const QString name = fromWide(profileName);
        if (name != QLatin1String("DocumentConversion_Accuracy") &&
            name != QLatin1String("DocumentConversion_Speed")) {
            setError(QStringLiteral("There is no profile \"%1\".").arg(name));
            return E_INVALIDARG;
        }
        return S_OK;
    }
    HRESULT CreateFRDocument(IFRDocument** document) override {
        KIT_CALL("IEngine::CreateFRDocument")
        KIT_OUT(document)
        *document = new FRDocument(m_context);
        return S_OK;
    }
    HRESULT CreatePrepareImageMode(IPrepareImageMode** mode) override {
        KIT_CALL("IEngine::CreatePrepareImageMode")
        KIT_OUT(mode)
        *mode = new PrepareImageMode(m_context);
        return S_OK;
    }
    HRESULT CreateDocumentProcessingParams(IDocumentProcessingParams** params) override {
        KIT_CALL("IEngine::CreateDocumentProcessingParams")
        KIT_OUT(params)
        *params = new DocumentProcessingParams(m_context);
        return S_OK;
    }
    HRESULT CreateLanguageDatabase(ILanguageDatabase** database) override {
        KIT_CALL("IEngine::CreateLanguageDatabase")
        KIT_OUT(database)
        *database = new LanguageDatabase(m_context);
        return S_OK;
    }
};

// Set while an engine runs, which limits the process to one at a time. Objects hold their own
// share of the context, so resetting this pointer does not pull it away from them.
Context g_context;

// The document behind `object`, or none with the error said.
FRDocument* eventSource(IUnknown* object) {
    // Casting null gives null, so a missing object ends in the same error as one that isn't a
    // document.
    auto* document = dynamic_cast<FRDocument*>(object);
    if (!document)
        setError(QStringLiteral("Only documents report events."));
    return document;
}

} // namespace

// Takes effect at the next InitializeEngine; a running engine keeps its backend. The former
// factory is returned so that the caller can put it back later, and an empty `factory` restores
// the default.
BackendFactory setBackendFactory(BackendFactory factory) {
    std::lock_guard lock(g_stateMutex);
    BackendFactory previous =
        g_factoryInstalled ? g_factory : BackendFactory(&makeTesseractBackend);
    g_factory = std::move(factory);
    g_factoryInstalled = static_cast<bool>(g_factory);
    return previous;
}

HRESULT InitializeEngine(IEngine** engine) {
    if (!engine)
        return E_POINTER;
    *engine = nullptr;
    std::lock_guard lock(g_stateMutex);
    if (g_context) {
        setError(QStringLiteral("The recognition engine is already running."));
        return E_UNEXPECTED;
    }
    // Held in a local until it has started: if start() fails, the backend is destroyed, g_context
    // stays empty and a later call may try again.
    std::unique_ptr<RecognitionBackend> backend =
        g_factoryInstalled ? g_factory() : makeTesseractBackend();
    if (!backend) {
        setError(QStringLiteral("No recognition backend is available."));
        return E_FAIL;
    }
    QString error;
    const HRESULT result = backend->start(&error);
    if (FAILED(result)) {
        setErrorOr(error, QStringLiteral("The recognition engine could not start."));
        return result;
    }
    g_context = std::make_shared<KitContext>();
    g_context->backend = std::move(backend);
    *engine = new Engine(g_context);
    return S_OK;
}

HRESULT DeinitializeEngine() {
    std::lock_guard lock(g_stateMutex);
    if (!g_context) {
        setError(QStringLiteral("The recognition engine is not running."));
        return E_UNEXPECTED;
    }
    QString error;
    const HRESULT result = g_context->backend->stop(&error);
    // Reset even when stop() failed, so the engine counts as ended and InitializeEngine can be
    // called again; the failure is still returned to the caller.
    g_context.reset();
    if (FAILED(result)) {
        setErrorOr(error, QStringLiteral("The recognition engine did not stop cleanly."));
        return result;
    }
    return S_OK;
}

HRESULT GetFREngineErrorInfo(int reserved, IErrorInfo** errorInfo) {
    (void)reserved;
    if (!errorInfo)
        return E_POINTER;
    *errorInfo = nullptr;
    // With no failure text waiting, the answer is S_OK and a null pointer, so the caller has to
    // check the pointer.
    if (!t_lastError)
        return S_OK;
    // An empty context is enough, and it lets an error be read when no engine is running, for
    // instance after a failed InitializeEngine.
    auto context = std::make_shared<KitContext>();
    *errorInfo = new ErrorInfo(context, *t_lastError);
    // Each text is handed out once; a second request on this thread finds nothing until another
    // call fails.
    t_lastError.reset();
    return S_OK;
}

HRESULT AdviseFREngineObject(IUnknown* object, IFRDocumentEvents* sink, DWORD* cookie) {
    if (!object || !sink || !cookie)
        return E_POINTER;
    void* events = nullptr;
    // Only asks whether the sink knows the event interface. S_OK with a null pointer counts as a
    // refusal and becomes E_NOINTERFACE.
    const HRESULT answer = sink->QueryInterface(IID_IFRDocumentEvents, &events);
    if (FAILED(answer) || !events) {
        setError(QStringLiteral("The event sink does not answer to the document events."));
        return FAILED(answer) ? answer : E_NOINTERFACE;
    }
    // Gives back the reference QueryInterface added; advise() takes its own on `sink`, which lasts
    // until unadvise or the end of the document.
    static_cast<IFRDocumentEvents*>(events)->Release();
    auto* document = eventSource(object);
    if (!document)
        return E_INVALIDARG;
    return document->advise(sink, cookie);
}

// The cookie is valid only for the document that issued it, since each document counts its own
// from 1.
HRESULT UnadviseFREngineObject(IUnknown* object, DWORD cookie) {
    auto* document = eventSource(object);
    if (!document)
        return E_INVALIDARG;
    return document->unadvise(cookie);
}

// Matches the new[] in copyString, so it must be given only strings the kit handed out; null is
// allowed and does nothing.
void FREngineFreeString(BSTR string) {
    delete[] string;
}

// Returns to its earlier value once the references to objects made since then are released, so a
// higher count points to references still held.
int liveObjectCount() {
    return g_liveObjects.load();
}

} // namespace OcrKit
