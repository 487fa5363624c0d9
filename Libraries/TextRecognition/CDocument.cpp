/*
 * Runs recognition of one image and turns the engine's result into text regions or attributed
 * text. Control goes from CDocument::initWithImage, which adds the image, to
 * processForTextRegions, which configures and runs the engine, and then to pages. From there each
 * CPage fetches its layout afresh on request and walks blocks and paragraphs. While the engine
 * works, it calls back into ABBYYProgress, which forwards percentages, cancel requests and partial
 * text. Engine failures are thrown inside a method and caught in the same method, so callers see
 * null, false or a shorter result instead of an exception.
 */
#include "Libraries/TextRecognition/CDocument.h"

#include "Libraries/TextRecognition/CEngine.h"
#include "Libraries/TextRecognition/CTextBlock.h"
#include "Libraries/TextRecognition/OCRProgressProtocol.h"
#include "Libraries/TextRecognition/OCRUtils.h"
#include "Libraries/TextRecognition/TextRegion.h"
#include "Libraries/TextRecognition/ThrowIfFailure.h"
#include "Libraries/TextRecognition/WideString.h"
#include "Platform/Core/Log.h"
#include "Platform/Graphics/Color.h"

#include <cstring>

using namespace OcrKit;
using Platform::AttributedString;

// ---- ABBYYProgress

ABBYYProgress::ABBYYProgress(const CSafePtr<IFRDocument>& document,
                             std::weak_ptr<OCRProgressProtocol> listener, PartialText partial)
    : m_document(document), m_listener(std::move(listener)), m_partial(std::move(partial)) {
    // Advising comes last, when the listener and the partial callback are already in place,
    // because the engine may call this object from here on.
    m_adviseResult = AdviseFREngineObject(m_document.get(), this, &m_cookie);
}

ABBYYProgress::~ABBYYProgress() {
    // The cookie is meaningful only after a successful advise. Unadvising needs the document, so
    // it comes before the reference is let go.
    if (SUCCEEDED(m_adviseResult))
        UnadviseFREngineObject(m_document.get(), m_cookie);
    m_document.release();
}

HRESULT ABBYYProgress::QueryInterface(const GUID& iid, void** object) {
    if (!object)
        return E_POINTER;
    // Interface ids are compared by value, as the caller's GUID is usually a different object from
    // m_interfaceId. A mismatch also nulls the out-pointer, so the caller is not left with a stale
    // one.
    if (std::memcmp(&iid, &m_interfaceId, sizeof(GUID)) != 0) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IFRDocumentEvents*>(this);
    AddRef();
    return S_OK;
}

HRESULT ABBYYProgress::OnProgress(IFRDocument* document, int percentage, VARIANT_BOOL* cancel) {
    (void)document;
    // The sink holds the listener weakly, so this lock keeps it alive for the length of the call.
    // Once the listener is gone, events are accepted and ignored, and recognition goes on.
    const std::shared_ptr<OCRProgressProtocol> listener = m_listener.lock();
    if (!listener)
        return S_OK;
    // Cancelling is asked before the two filters below, so a listener can stop the engine during
    // early stages and on repeated percentages too.
    if (cancel && listener->shouldCancelRecognition())
        *cancel = VARIANT_TRUE;
    // With recognition under way, 10, 10, 20 reaches the listener as 10, 20. The remembered value
    // starts at 0, so a first report of 0 is not passed on.
    if (percentage == m_lastPercentage)
        return S_OK;
    // A percentage dropped here is not remembered: 40 seen in an earlier stage does not suppress
    // 40 during recognition.
    if (m_stage < PPS_Recognition)
        return S_OK;
    m_lastPercentage = percentage;
    listener->progressReport(percentage);
    return S_OK;
}

HRESULT ABBYYProgress::OnWarning(IFRDocument* document, int index, const WChar* text,
                                 VARIANT_BOOL* cancel) {
    (void)document;
    (void)index;
    (void)text;
    (void)cancel;
    return S_OK;
}

HRESULT ABBYYProgress::OnPageProcessed(IFRDocument* document, int pageIndex, int stage) {
    (void)document;
    (void)pageIndex;
    // OnProgress compares this stage with PPS_Recognition to decide whether percentages are passed
    // on.
    m_stage = stage;
    return S_OK;
}

HRESULT ABBYYProgress::OnPagePart(IFRDocument* document, int pageIndex, IFRPage* part) {
    (void)document;
    // Partial text is delivered for the first page alone, and not at all without a callback.
    if (!m_partial || pageIndex != 0)
        return S_OK;
    try {
        // The wrapper takes its own reference to the part and drops it at the end of the
        // statement, so the engine's reference is left as it was. Exceptions from reading the part
        // or from the callback end here instead of passing into the engine that made the call.
        if (const auto page = CPage::initWithFRPage(CSafePtr<IFRPage>(part)))
            m_partial(page->attributedString());
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error %@"), CEngine::errorMessage());
    }
    return S_OK;
}

// ---- CDocument

std::unique_ptr<CDocument> CDocument::initWithImage(const QImage& image,
                                                    std::shared_ptr<OCRProgressProtocol> listener,
                                                    ABBYYProgress::PartialText partial) {
    const std::shared_ptr<CEngine> holder = CEngine::sharedEngine();
    // The raw pointer carries no reference of its own; holder keeps the CEngine behind it alive
    // during this call. It is null when the engine failed to start.
    IEngine* engine = holder->object();
    if (!engine)
        return nullptr;
    // The constructor is private, which rules out make_unique. On a later failure this pointer
    // destroys the half-built document, and its destructor closes whatever was created.
    std::unique_ptr<CDocument> document(new CDocument);
    try {
        throwIfFailure(
            engine->LoadPredefinedProfile(
                WideString::wString(QStringLiteral("DocumentConversion_Accuracy")).c_str()),
            "Error in LoadPredefinedProfile()");
        // The call stands apart from the check because taking the address of a CSafePtr empties it
        // and the order of arguments is unspecified. In one expression the pointer could be read
        // before the engine fills it. The same split recurs below.
        const HRESULT created = engine->CreateFRDocument(&document->frDocument);
        throwIfFailure(created, document->frDocument, "Error in CreateFRDocument()");
        // The sink is attached before the image is added, so it is already listening then. It
        // keeps the listener weakly: the caller must hold on to it for as long as reports are
        // wanted.
        if (listener || partial)
            document->m_sink =
                std::make_unique<ABBYYProgress>(document->frDocument, listener, std::move(partial));
        CSafePtr<IPrepareImageMode> mode;
        engine->CreatePrepareImageMode(&mode);
        if (!mode.IsNull())
            mode->put_OverwriteResolution(VARIANT_TRUE);
        throwIfFailure(document->frDocument->AddImageFromMemory(image, mode),
                       "Error in AddImageFileFromMemory()");
    } catch (const std::exception&) {
        return nullptr;
    }
    return document;
}

CDocument::~CDocument() {
    // The sink goes first, since its destructor unadvises from the document, which has to happen
    // before Close.
    m_sink.reset();
    if (!frDocument.IsNull()) {
        try {
            frDocument->Close();
        } catch (const std::exception&) {
            Platform::log(QStringLiteral("Error in CDocument dealloc: %@"),
                          CEngine::errorMessage());
        }
    }
    frDocument.release();
}

bool CDocument::processForTextRegions() {
    try {
        const std::shared_ptr<CEngine> holder = CEngine::sharedEngine();
        IEngine* engine = holder->object();
        // A missing engine takes the same path as any other failure: thrown here, logged below and
        // returned as false.
        if (!engine)
            throwIfFailure(E_UNEXPECTED, "Error in engine->CreateDocumentProcessingParams()");
        CSafePtr<IDocumentProcessingParams> params;
        HRESULT result = engine->CreateDocumentProcessingParams(&params);
        throwIfFailure(result, params, "Error in engine->CreateDocumentProcessingParams()");
        // The setting is written only to turn it off; otherwise the engine's own value stays.
        // setReadsSideBySide therefore has to be called before this method.
        if (!m_sideBySide)
            throwIfFailure(params->put_ReadSideBySide(VARIANT_FALSE),
                           "Error in params->put_ReadSideBySide()");
        CSafePtr<ILanguageDatabase> languageDB;
        result = engine->CreateLanguageDatabase(&languageDB);
        throwIfFailure(result, languageDB, "Error in engine->CreateLanguageDatabase()");
        CSafePtr<ITextLanguage> language;
        result = languageDB->CreateCompoundTextLanguage(
            WideString::wString(QStringLiteral("English, German, French")).c_str(), &language);
        throwIfFailure(result, language, "Error in languageDB->CreateCompoundTextLanguage()");
        // Nested parameters are fetched, changed and then put back from the inside out: recognizer
        // and analysis parameters into the page parameters, those into the document parameters,
        // and then Process. A new setting belongs before the put of the object it changes.
        CSafePtr<IPageProcessingParams> pageParams;
        result = params->get_PageProcessingParams(&pageParams);
        throwIfFailure(result, pageParams, "params->get_PageProcessingParams()");
        CSafePtr<IRecognizerParams> recognizerParams;
        result = pageParams->get_RecognizerParams(&recognizerParams);
        throwIfFailure(result, recognizerParams, "Error in pageParams->get_RecognizerParams()");
        throwIfFailure(recognizerParams->put_TextLanguage(language),
                       "Error in recognizerParams->put_TextLanguage()");
        CSafePtr<IPageAnalysisParams> pageAnalysisParams;
        result = pageParams->get_PageAnalysisParams(&pageAnalysisParams);
        throwIfFailure(result, pageAnalysisParams, "Error in pageParams->get_PageAnalysisParams()");
        throwIfFailure(pageAnalysisParams->put_DetectTables(VARIANT_FALSE),
                       "Error in pageAnalysisParams->put_DetectTables()");
        throwIfFailure(pageParams->put_RecognizerParams(recognizerParams),
                       "Error in put_RecognizerParams()");
        throwIfFailure(pageParams->put_PageAnalysisParams(pageAnalysisParams),
                       "Error in put_PageAnalysisParams()");
        throwIfFailure(params->put_PageProcessingParams(pageParams),
                       "Error in params->put_PageProcessingParams()");
        throwIfFailure(frDocument->Process(params), "Error in frDocument->Process()");
        return true;
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error processing document: %@"), CEngine::errorMessage());
        return false;
    }
}

QVector<std::shared_ptr<CPage>> CDocument::pages() {
    QVector<std::shared_ptr<CPage>> result;
    try {
        CSafePtr<IFRPages> frPages;
        const HRESULT read = frDocument->get_Pages(&frPages);
        throwIfFailure(read, frPages, "frDocument has no pages.");
        int count = 0;
        throwIfFailure(frPages->get_Count(&count), "frPages could not get count.");
        for (int index = 0; index < count; ++index) {
            CSafePtr<IFRPage> element;
            throwIfFailure(frPages->get_Element(index, &element), "frPages could not get page");
            // Null elements are skipped, so a position in the result need not equal the engine's
            // page index. If a read throws, the pages gathered so far are still returned.
            if (auto page = CPage::initWithFRPage(element))
                result.append(page);
        }
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error %@"), CEngine::errorMessage());
    }
    return result;
}

// ---- CPage

std::shared_ptr<CPage> CPage::initWithFRPage(const CSafePtr<IFRPage>& page) {
    if (page.IsNull())
        return nullptr;
    return std::shared_ptr<CPage>(new CPage(page));
}

std::shared_ptr<CLayout> CPage::layout() {
    try {
        CSafePtr<ILayout> frLayout;
        const HRESULT read = frPage->get_Layout(&frLayout);
        throwIfFailure(read, frLayout, "CPage could not get_layout()");
        return CLayout::initWithILayout(frLayout);
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error in [CPage layout] = %@"), CEngine::errorMessage());
        return nullptr;
    }
}

QVector<std::shared_ptr<TextRegion>> CPage::textRegions() {
    // The flag lives on the page and stays set after the call. It decides whether
    // colorDictionaryWithinLeft honours a paragraph's inversion, so it must be set before any
    // region is built.
    setColorInversionAllowed(true);
    QVector<std::shared_ptr<TextRegion>> result;
    const std::shared_ptr<CLayout> pageLayout = layout();
    if (!pageLayout)
        return result;
    for (const auto& textBlock : pageLayout->textBlocks()) {
        for (const auto& paragraph : textBlock->paragraphs()) {
            // A region without width would make its font fit divide by zero.
            if (paragraph->isEmpty() || paragraph->right() <= paragraph->left())
                continue;
            result.append(paragraph->textRegionForPage(*this));
        }
    }
    return result;
}

AttributedString CPage::attributedString() {
    // Unlike textRegions, this ignores inversion: colours are requested as not inverted even for
    // paragraphs marked so.
    setColorInversionAllowed(false);
    AttributedString result;
    const std::shared_ptr<CLayout> pageLayout = layout();
    if (!pageLayout)
        return result;
    for (const auto& block : pageLayout->blocks()) {
        // Blocks are joined in layout order. One that is not text contributes an empty string.
        if (const auto textBlock = block->textBlock())
            OCRUtils::appendAttributedString(result, textBlock->attributedStringForPage(*this));
        else
            OCRUtils::appendAttributedString(result, block->attributedStringForPage(*this));
    }
    return result;
}

namespace {

// Red sits in the lowest byte, then green, then blue; higher bits are ignored and alpha is always
// 1. For 0x336699, red is 0x99 / 255 = 0.6, green 0.4 and blue 0.2.
Platform::Color colorFromInteger(int value) {
    return Platform::Color::rgb((value & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0,
                                ((value >> 16) & 0xff) / 255.0, 1.0);
}

} // namespace

QVariantMap CPage::colorDictionaryWithinLeft(int left, int top, int right, int bottom,
                                             bool invert) {
    // An all-zero rectangle marks an empty paragraph, as in CParagraph::isEmpty. It has no pixels
    // to sample, so both colours are clear and the engine is not asked.
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        const QVariant clear = QVariant::fromValue(Platform::Color::white(0.0, 0.0));
        return {{OCRAttributes::kForegroundColor, clear}, {OCRAttributes::kBackgroundColor, clear}};
    }
    int textColor = 0, backgroundColor = 0;
    try {
        CSafePtr<IImageDocument> imageDocument;
        const HRESULT read = frPage->get_ImageDocument(&imageDocument);
        throwIfFailure(read, imageDocument, "frPage->get_ImageDocument()");
        // Inversion needs both the paragraph's flag and the page's permission.
        const VARIANT_BOOL inverted =
            invert && m_colorInversionAllowed ? VARIANT_TRUE : VARIANT_FALSE;
        throwIfFailure(imageDocument->GetTextBackgroundColor(left, top, right, bottom, inverted,
                                                             &textColor, &backgroundColor),
                       "imageDocument->GetTextBackgroundColor()");
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error in [CPage colorsWithinLeft:top:right:bottom:] = %@"),
                      CEngine::errorMessage());
        // A failed call may have written one of the two values, so both go back to 0, which
        // becomes opaque black.
        textColor = 0;
        backgroundColor = 0;
    }
    return {
        {OCRAttributes::kForegroundColor, QVariant::fromValue(colorFromInteger(textColor))},
        {OCRAttributes::kBackgroundColor, QVariant::fromValue(colorFromInteger(backgroundColor))}};
}

// ---- CLayout

std::shared_ptr<CLayout> CLayout::initWithILayout(const CSafePtr<ILayout>& layout) {
    if (layout.IsNull())
        return nullptr;
    return std::shared_ptr<CLayout>(new CLayout(layout));
}

// Each call reads the engine again and makes new wrappers. As in CDocument::pages, a failure
// partway keeps the blocks already read.
QVector<std::shared_ptr<CBlock>> CLayout::blocks() const {
    QVector<std::shared_ptr<CBlock>> result;
    try {
        CSafePtr<ILayoutBlocks> frBlocks;
        const HRESULT read = layout->get_Blocks(&frBlocks);
        throwIfFailure(read, frBlocks, "layout could not get_Blocks.");
        int count = 0;
        throwIfFailure(frBlocks->get_Count(&count), "blocks could not get_Count.");
        for (int index = 0; index < count; ++index) {
            CSafePtr<IBlock> element;
            throwIfFailure(frBlocks->get_Element(index, &element), "blocks could not get_Element");
            if (auto block = CBlock::initWithIBlock(element))
                result.append(block);
        }
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error %@"), CEngine::errorMessage());
    }
    return result;
}

QVector<std::shared_ptr<CTextBlock>> CLayout::textBlocks() const {
    QVector<std::shared_ptr<CTextBlock>> result;
    for (const auto& block : blocks()) {
        // Blocks of other kinds give null here and are left out, while the order of the rest is
        // kept.
        if (auto textBlock = block->textBlock())
            result.append(textBlock);
    }
    return result;
}
