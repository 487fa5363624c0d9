/*
 * Wraps the engine's layout blocks and turns their paragraphs into regions and attributed text. A
 * CBlock converts itself to a CTextBlock where it can, and that one lists its CParagraph objects.
 * Each paragraph copies its box, text and font from the engine on construction, so later calls
 * work from those fields. Colours are the exception: they are asked of the CPage passed in, whose
 * inversion setting affects the answer.
 */
#include "Libraries/TextRecognition/CTextBlock.h"

#include "Libraries/TextRecognition/CDocument.h"
#include "Libraries/TextRecognition/CEngine.h"
#include "Libraries/TextRecognition/OCRUtils.h"
#include "Libraries/TextRecognition/TextRegion.h"
#include "Libraries/TextRecognition/ThrowIfFailure.h"
#include "Libraries/TextRecognition/WideString.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"

using namespace OcrKit;
using Platform::AttributedString;

// ---- CBlock

std::shared_ptr<CBlock> CBlock::initWithIBlock(const CSafePtr<IBlock>& block) {
    if (block.IsNull())
        return nullptr;
    return std::shared_ptr<CBlock>(new CBlock(block));
}

std::shared_ptr<CTextBlock> CBlock::textBlock() const {
    try {
        CSafePtr<ITextBlock> text;
        // A failed conversion is the ordinary answer for a block that is not text, so it gives
        // null without a log entry.
        if (SUCCEEDED(block->GetAsTextBlock(&text)))
            return CTextBlock::initWithITextBlock(text);
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error in [CBlock textBlock] = %@"), CEngine::errorMessage());
    }
    return nullptr;
}

AttributedString CBlock::attributedStringForPage(CPage& page) const {
    (void)page;
    // The plain block adds no text. CPage::attributedString calls this for blocks that textBlock
    // could not convert.
    return AttributedString();
}

// ---- CTextBlock

std::shared_ptr<CTextBlock> CTextBlock::initWithITextBlock(const CSafePtr<ITextBlock>& textBlock) {
    if (textBlock.IsNull())
        return nullptr;
    return std::shared_ptr<CTextBlock>(new CTextBlock(textBlock));
}

QVector<std::shared_ptr<CParagraph>> CTextBlock::paragraphs() const {
    QVector<std::shared_ptr<CParagraph>> result;
    try {
        CSafePtr<ITextBlockAnalysisParams> analysis;
        throwIfFailure(textBlock->get_AnalysisParams(&analysis), "textBlock->get_AnalysisParams()");
        // Inversion detection is switched on and the parameters are put back before the text and
        // its inverted flag are read.
        throwIfFailure(analysis->put_AutodetectInversion(VARIANT_TRUE),
                       "textBlockAnalysisParams->put_AutodetectInversion()");
        throwIfFailure(textBlock->put_AnalysisParams(analysis), "textBlock->put_AnalysisParams()");
        CSafePtr<IText> frText;
        const HRESULT textResult = textBlock->get_Text(&frText);
        throwIfFailure(textResult, frText, "CTextBlock could not get text.");
        CSafePtr<IParagraphs> frParagraphs;
        const HRESULT paragraphsResult = frText->get_Paragraphs(&frParagraphs);
        throwIfFailure(paragraphsResult, frParagraphs, "CTextBlock has no paragraph.");
        // The flag belongs to the whole text, so every paragraph of this block receives the same
        // value.
        VARIANT_BOOL inverted = VARIANT_FALSE;
        throwIfFailure(frText->get_IsInverted(&inverted), "frText->get_IsInverted()");
        int count = 0;
        throwIfFailure(frParagraphs->get_Count(&count), "frParagraphs could not get count.");
        for (int index = 0; index < count; ++index) {
            CSafePtr<IParagraph> element;
            throwIfFailure(frParagraphs->get_Element(index, &element),
                           "frPages could not get paragraph");
            // Null paragraphs are skipped. If a later read throws, those already collected are
            // still returned.
            if (auto paragraph = CParagraph::initWithIParagraph(element, inverted == VARIANT_TRUE))
                result.append(paragraph);
        }
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("CTextBlock Error %@"), CEngine::errorMessage());
    }
    return result;
}

AttributedString CTextBlock::attributedStringForPage(CPage& page) const {
    AttributedString result;
    for (const auto& paragraph : paragraphs())
        OCRUtils::appendAttributedString(result, paragraph->attributedStringForPage(page));
    // Each paragraph already ends in a line break, so this one leaves a blank line after the
    // block: paragraphs A and B give A, break, B, break, break.
    OCRUtils::appendString(result, QStringLiteral("\n"));
    return result;
}

// ---- CParagraph

std::shared_ptr<CParagraph> CParagraph::initWithIParagraph(const CSafePtr<IParagraph>& paragraph,
                                                           bool invertedColor) {
    if (paragraph.IsNull())
        return nullptr;
    return std::shared_ptr<CParagraph>(new CParagraph(paragraph, invertedColor));
}

CParagraph::CParagraph(const CSafePtr<IParagraph>& paragraph, bool invertedColor)
    : paragraph(paragraph), m_colorInverted(invertedColor) {
    initParagraphInstanceVars();
}

void CParagraph::initParagraphInstanceVars() {
    // Both strings are declared outside the try block so that they can be converted and freed
    // below whether or not a read failed.
    BSTR text = nullptr;
    BSTR fontName = nullptr;
    try {
        // The order of reads decides what survives a failure, as fields not reached keep their
        // defaults. If the style cannot be read, the box and the text remain but the font size
        // stays 0.
        throwIfFailure(paragraph->get_Top(&m_top), "paragraph->get_Top()");
        throwIfFailure(paragraph->get_Left(&m_left), "paragraph->get_Left()");
        throwIfFailure(paragraph->get_Bottom(&m_bottom), "paragraph->get_Bottom()");
        throwIfFailure(paragraph->get_Right(&m_right), "paragraph->get_Right()");
        throwIfFailure(paragraph->GetText(&text), "paragraph->getText()");
        CSafePtr<IParagraphStyle> style;
        throwIfFailure(paragraph->get_ParagraphStyle(&style), "paragraph->get_ParagraphStyle()");
        // A call can succeed and still leave the pointer null. CSafePtr does not check when
        // dereferenced, so this has to stop before style is used; the font below is treated alike.
        if (style.IsNull())
            throwIfFailure(E_POINTER, "paragraph->get_ParagraphStyle()");
        CSafePtr<IFontStyle> font;
        throwIfFailure(style->get_BaseFont(&font), "paragraphStyle->get_BaseFont()");
        if (font.IsNull())
            throwIfFailure(E_POINTER, "paragraphStyle->get_BaseFont()");
        throwIfFailure(font->GetFontName(&fontName), "fontStyle->getFontName()");
        throwIfFailure(font->get_FontSize(&m_fontTwips), "fontStyle->get_FontSize()");
    } catch (const std::exception&) {
        Platform::log(QStringLiteral("Error in CParagraph initParagraphInstanceVars"));
    }
    m_text = WideString::stringWithWString(text);
    m_fontName = WideString::stringWithWString(fontName);
    // The engine allocated these strings and the caller must free them with the kit's function,
    // after the copies above are made.
    FREngineFreeString(text);
    FREngineFreeString(fontName);
}

std::shared_ptr<TextRegion> CParagraph::textRegionForPage(CPage& page) const {
    const QVariantMap colors =
        page.colorDictionaryWithinLeft(m_left, m_top, m_right, m_bottom, m_colorInverted);
    // The box is stored as edges, while QRectF wants an origin and a size: left 10, top 20, right
    // 110, bottom 50 gives (10, 20, 100, 30). The size is in whole points, so 250 twips become 12.
    return std::make_shared<TextRegion>(
        QRectF(m_left, m_top, m_right - m_left, m_bottom - m_top), m_text, m_fontName, fontSize(),
        colors.value(OCRAttributes::kForegroundColor).value<Platform::Color>(),
        colors.value(OCRAttributes::kBackgroundColor).value<Platform::Color>());
}

AttributedString CParagraph::attributedStringForPage(CPage& page) const {
    AttributedString result;
    // An empty paragraph skips the region and its colour lookup but still yields its line break,
    // so it shows as an empty line.
    if (!isEmpty())
        result = textRegionForPage(page)->attributedString();
    OCRUtils::appendString(result, QStringLiteral("\n"));
    return result;
}

QString CParagraph::description() const {
    // The numbers are printed as top, left, bottom, right, which differs from the left, top,
    // right, bottom order used for the colour lookup.
    return Platform::format(QStringLiteral("CParagraph <tlbr(%d, %d, %d, %d) text=%@>"), m_top,
                            m_left, m_bottom, m_right, m_text);
}
