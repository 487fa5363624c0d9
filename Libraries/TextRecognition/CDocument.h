#pragma once

#include "Libraries/TextRecognition/CSafePtr.h"
#include "Platform/Graphics/AttributedString.h"

#include <QImage>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

class CBlock;
class CLayout;
class CPage;
class CTextBlock;
class OCRProgressProtocol;
class TextRegion;

// The engine's document events turned into reports to the caller's listener: nothing
// before the page's recognition stage, each percentage once. A listener that asks to
// cancel has the engine stop.
class ABBYYProgress final : public OcrKit::IFRDocumentEvents {
public:
    // The text of each run of a page read in pieces, in order, on the recognising threads.
    using PartialText = std::function<void(const Platform::AttributedString& text)>;

    ABBYYProgress(const CSafePtr<OcrKit::IFRDocument>& document,
                  std::weak_ptr<OCRProgressProtocol> listener, PartialText partial = {});
    ABBYYProgress(const ABBYYProgress&) = delete;
    ABBYYProgress& operator=(const ABBYYProgress&) = delete;
    virtual ~ABBYYProgress();

    OcrKit::HRESULT QueryInterface(const OcrKit::GUID& iid, void** object) override;
    // The owning document deletes the sink; the counts are not kept.
    OcrKit::ULONG AddRef() override { return 1; }
    OcrKit::ULONG Release() override { return 1; }
    OcrKit::HRESULT OnProgress(OcrKit::IFRDocument* document, int percentage,
                               OcrKit::VARIANT_BOOL* cancel) override;
    OcrKit::HRESULT OnWarning(OcrKit::IFRDocument* document, int index, const OcrKit::WChar* text,
                              OcrKit::VARIANT_BOOL* cancel) override;
    OcrKit::HRESULT OnPageProcessed(OcrKit::IFRDocument* document, int pageIndex,
                                    int stage) override;
    OcrKit::HRESULT OnPagePart(OcrKit::IFRDocument* document, int pageIndex,
                               OcrKit::IFRPage* part) override;

    OcrKit::HRESULT adviseResult() const { return m_adviseResult; }

private:
    CSafePtr<OcrKit::IFRDocument> m_document;
    OcrKit::DWORD m_cookie = 0;
    OcrKit::HRESULT m_adviseResult = OcrKit::E_FAIL;
    OcrKit::GUID m_interfaceId = OcrKit::IID_IFRDocumentEvents;
    int m_lastPercentage = 0;
    int m_stage = 0;
    std::weak_ptr<OCRProgressProtocol> m_listener;
    PartialText m_partial;
};

// One recognition of one image, used on the thread that made it.
class CDocument {
public:
    // Null when the engine did not start or the image could not be added.
    static std::unique_ptr<CDocument>
    initWithImage(const QImage& image, std::shared_ptr<OCRProgressProtocol> listener = {},
                  ABBYYProgress::PartialText partial = {});
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    ~CDocument();

    bool processForTextRegions();
    // On one engine instead of the pool (true by default).
    void setReadsSideBySide(bool sideBySide) { m_sideBySide = sideBySide; }
    QVector<std::shared_ptr<CPage>> pages();
    bool hasEventSink() const { return m_sink != nullptr; }

private:
    CDocument() = default;

    CSafePtr<OcrKit::IFRDocument> frDocument;
    std::unique_ptr<ABBYYProgress> m_sink;
    bool m_sideBySide = true;
};

class CPage {
public:
    static std::shared_ptr<CPage> initWithFRPage(const CSafePtr<OcrKit::IFRPage>& page);

    std::shared_ptr<CLayout> layout();
    QVector<std::shared_ptr<TextRegion>> textRegions();
    Platform::AttributedString attributedString();
    // The text colour under "NSColor" and the background colour under "NSBackgroundColor".
    QVariantMap colorDictionaryWithinLeft(int left, int top, int right, int bottom, bool invert);
    bool colorInversionAllowed() const { return m_colorInversionAllowed; }
    void setColorInversionAllowed(bool allowed) { m_colorInversionAllowed = allowed; }

private:
    explicit CPage(const CSafePtr<OcrKit::IFRPage>& page) : frPage(page) {}

    CSafePtr<OcrKit::IFRPage> frPage;
    bool m_colorInversionAllowed = false;
};

class CLayout {
public:
    static std::shared_ptr<CLayout> initWithILayout(const CSafePtr<OcrKit::ILayout>& layout);

    QVector<std::shared_ptr<CBlock>> blocks() const;
    QVector<std::shared_ptr<CTextBlock>> textBlocks() const;

private:
    explicit CLayout(const CSafePtr<OcrKit::ILayout>& layout) : layout(layout) {}
    CSafePtr<OcrKit::ILayout> layout;
};
