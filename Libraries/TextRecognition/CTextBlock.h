#pragma once

#include "Libraries/TextRecognition/CSafePtr.h"
#include "Platform/Graphics/AttributedString.h"

#include <QString>
#include <QVector>

#include <memory>

class CPage;
class CTextBlock;
class CParagraph;
class TextRegion;

// One block of a page's layout; only text blocks contribute text.
class CBlock {
public:
    static std::shared_ptr<CBlock> initWithIBlock(const CSafePtr<OcrKit::IBlock>& block);

    std::shared_ptr<CTextBlock> textBlock() const;
    Platform::AttributedString attributedStringForPage(CPage& page) const;

private:
    explicit CBlock(const CSafePtr<OcrKit::IBlock>& block) : block(block) {}
    CSafePtr<OcrKit::IBlock> block;
};

class CTextBlock {
public:
    static std::shared_ptr<CTextBlock>
    initWithITextBlock(const CSafePtr<OcrKit::ITextBlock>& textBlock);

    QVector<std::shared_ptr<CParagraph>> paragraphs() const;
    // Its paragraphs, then one more line break.
    Platform::AttributedString attributedStringForPage(CPage& page) const;

private:
    explicit CTextBlock(const CSafePtr<OcrKit::ITextBlock>& textBlock) : textBlock(textBlock) {}
    CSafePtr<OcrKit::ITextBlock> textBlock;
};

// One paragraph, read from the engine all at once.
class CParagraph {
public:
    static std::shared_ptr<CParagraph>
    initWithIParagraph(const CSafePtr<OcrKit::IParagraph>& paragraph, bool invertedColor);

    bool colorInverted() const { return m_colorInverted; }
    int top() const { return m_top; }
    int left() const { return m_left; }
    int bottom() const { return m_bottom; }
    int right() const { return m_right; }
    int fontTwips() const { return m_fontTwips; }
    const QString& text() const { return m_text; }
    const QString& fontName() const { return m_fontName; }
    // Whole points: twips divided by 20, truncated.
    double fontSize() const { return static_cast<double>(m_fontTwips / 20); }
    bool isEmpty() const { return m_left == 0 && m_top == 0 && m_right == 0 && m_bottom == 0; }

    std::shared_ptr<TextRegion> textRegionForPage(CPage& page) const;
    // The region's text when the paragraph is not empty, then a line break carrying its
    // attributes.
    Platform::AttributedString attributedStringForPage(CPage& page) const;
    QString description() const;

private:
    CParagraph(const CSafePtr<OcrKit::IParagraph>& paragraph, bool invertedColor);
    void initParagraphInstanceVars();

    CSafePtr<OcrKit::IParagraph> paragraph;
    bool m_colorInverted = false;
    int m_top = 0;
    int m_left = 0;
    int m_bottom = 0;
    int m_right = 0;
    int m_fontTwips = 0;
    QString m_text;
    QString m_fontName;
};
