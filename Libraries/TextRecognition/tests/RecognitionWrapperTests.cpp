// The recognition wrapper over the scripted fake engine: every failure path, progress,
// reference counts, text assembly and the facade's lifetime rules.
#include "Libraries/TextRecognition/CDocument.h"
#include "Libraries/TextRecognition/CEngine.h"
#include "Libraries/TextRecognition/CTextBlock.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/TextRecognition/OCRProgressProtocol.h"
#include "Libraries/TextRecognition/OCRUtils.h"
#include "Libraries/TextRecognition/TextRegion.h"
#include "Libraries/TextRecognition/ThrowIfFailure.h"
#include "Libraries/TextRecognition/TileRows.h"
#include "Libraries/TextRecognition/WideString.h"
#include "Libraries/TextRecognition/tests/FakeOcrBackend.h"
#include "Libraries/TextRecognition/tests/OcrTestSupport.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "TestSupport/TestSupport.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace OcrKit;
using Platform::AttributedString;

namespace {

RecognisedParagraph paragraph(int left, int top, int right, int bottom, const QString& text,
                              int twips = 240) {
    return {left, top, right, bottom, text, QString(), twips};
}

// Two text blocks around a picture: "Hello" and "World" in the first, "Again" in the last.
RecognisedPage threeBlockPage() {
    RecognisedPage page;
    page.blocks.append({true,
                        0,
                        0,
                        200,
                        65,
                        {paragraph(10, 10, 110, 30, QStringLiteral("Hello")),
                         paragraph(10, 40, 110, 60, QStringLiteral("World"))}});
    page.blocks.append({false, 120, 0, 200, 60, {}});
    page.blocks.append(
        {true, 0, 65, 200, 100, {paragraph(10, 70, 110, 90, QStringLiteral("Again"))}});
    return page;
}

QImage whiteImage(int width = 200, int height = 100) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

class RecognitionTest : public ::testing::Test {
protected:
    RecognitionTest() : script(std::make_shared<FakeOcrScript>()), scope(script) {
        script->page = threeBlockPage();
    }
    ~RecognitionTest() override { forgetEngine(); }

    std::optional<AttributedString> recognise(std::shared_ptr<OCRProgressProtocol> listener = {}) {
        testing::internal::CaptureStdout();
        auto text = OCREngine::processImage(whiteImage(), std::move(listener));
        output = QString::fromStdString(testing::internal::GetCapturedStdout());
        return text;
    }

    std::shared_ptr<FakeOcrScript> script;
    FakeBackendScope scope;
    TestSupport::LogCapture log;
    QString output;
};

} // namespace

// ---- reference counting

namespace {

class CountingBlock final : public IBlock {
public:
    HRESULT QueryInterface(const GUID&, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override {
        ++releases;
        return static_cast<ULONG>(--references);
    }
    HRESULT GetAsTextBlock(ITextBlock** textBlock) override {
        *textBlock = nullptr;
        return S_OK;
    }
    int references = 1;
    int releases = 0;
};

} // namespace

TEST(CSafePtrTest, HoldsExactlyOneReferenceThroughCopiesAssignmentsAndBuffers) {
    CountingBlock first, second;
    {
        CSafePtr<IBlock> pointer(&first);
        EXPECT_EQ(first.references, 2);
        CSafePtr<IBlock> copy(pointer);
        EXPECT_EQ(first.references, 3);
        copy = copy;
        EXPECT_EQ(first.references, 3);
        copy = &first;
        EXPECT_EQ(first.references, 3);
        copy = &second;
        EXPECT_EQ(first.references, 2);
        EXPECT_EQ(second.references, 2);
        copy = pointer;
        EXPECT_EQ(second.references, 1);
        EXPECT_EQ(first.references, 3);

        // The buffer lets go of what is held before the engine writes into it.
        IBlock** slot = pointer.GetBuffer();
        EXPECT_EQ(first.references, 2);
        EXPECT_EQ(*slot, nullptr);
        EXPECT_TRUE(pointer.IsNull());
        *slot = &second; // an out-parameter hands over its reference
        second.AddRef();
        EXPECT_EQ(second.references, 2);

        CSafePtr<IBlock> attached;
        attached.attach(&first);
        EXPECT_EQ(first.references, 3);
        attached.release();
        EXPECT_TRUE(attached.IsNull());
        EXPECT_EQ(first.references, 2);
    }
    EXPECT_EQ(first.references, 1);
    EXPECT_EQ(second.references, 1);
}

TEST_F(RecognitionTest, EveryEngineObjectIsReleasedWhenTheRecognitionEnds) {
    auto regions = OCREngine::textRegionsInImage(whiteImage());
    ASSERT_TRUE(regions);
    EXPECT_EQ(regions->size(), 3);
    auto text = OCREngine::processImage(whiteImage(), std::make_shared<RecordingListener>());
    ASSERT_TRUE(text);
    ASSERT_TRUE(OCREngine::releaseSDK());
    EXPECT_EQ(OcrKit::liveObjectCount(), 0);
}

// ---- failures

TEST(ThrowIfFailureTest, WritesTheFailureLineAndThrowsOnlyForFailures) {
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(throwIfFailure(S_OK, "fine"));
    EXPECT_NO_THROW(throwIfFailure(1, "also fine"));
    EXPECT_THROW(throwIfFailure(E_FAIL, "Error in something()"), OCRFailure);
    CountingBlock block;
    EXPECT_NO_THROW(throwIfFailure(S_OK, CSafePtr<IBlock>(&block), "held"));
    EXPECT_THROW(throwIfFailure(S_OK, CSafePtr<IBlock>(), "nothing handed out"), OCRFailure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Throw OCR Failure: Error in something()\nThrow OCR Failure: nothing handed out\n");
}

TEST_F(RecognitionTest, ErrorMessageWithoutARecordedErrorSaysSo) {
    EXPECT_EQ(CEngine::errorMessage(), QStringLiteral("Can't get FREngine error message"));
}

namespace {

struct FaultCase {
    const char* call;
    int succeedingCalls;
    bool handOutNothing;
    const char* failureLine; // what standard output shows, empty for nothing
    const char* logPrefix;   // the log line before the kit's description, null for none
    std::optional<QString> text;
};

const QString kFullText = QStringLiteral("Hello\nWorld\n\nAgain\n\n");

std::vector<FaultCase> faultCases() {
    const auto none = std::optional<QString>();
    const QString empty;
    return {
        {"IEngine::LoadPredefinedProfile", 0, false, "Error in LoadPredefinedProfile()", nullptr,
         none},
        {"IEngine::CreateFRDocument", 0, false, "Error in CreateFRDocument()", nullptr, none},
        {"IEngine::CreateFRDocument", 0, true, "Error in CreateFRDocument()", nullptr, none},
        {"IFRDocument::AddImageFromMemory", 0, false, "Error in AddImageFileFromMemory()", nullptr,
         none},
        {"IEngine::CreateDocumentProcessingParams", 0, false,
         "Error in engine->CreateDocumentProcessingParams()", "Error processing document: ", none},
        {"IEngine::CreateLanguageDatabase", 0, false, "Error in engine->CreateLanguageDatabase()",
         "Error processing document: ", none},
        {"ILanguageDatabase::CreateCompoundTextLanguage", 0, false,
         "Error in languageDB->CreateCompoundTextLanguage()", "Error processing document: ", none},
        {"IDocumentProcessingParams::get_PageProcessingParams", 0, false,
         "params->get_PageProcessingParams()", "Error processing document: ", none},
        {"IDocumentProcessingParams::get_PageProcessingParams", 0, true,
         "params->get_PageProcessingParams()", "Error processing document: ", none},
        {"IPageProcessingParams::get_RecognizerParams", 0, false,
         "Error in pageParams->get_RecognizerParams()", "Error processing document: ", none},
        {"IRecognizerParams::put_TextLanguage", 0, false,
         "Error in recognizerParams->put_TextLanguage()", "Error processing document: ", none},
        {"IPageProcessingParams::get_PageAnalysisParams", 0, false,
         "Error in pageParams->get_PageAnalysisParams()", "Error processing document: ", none},
        {"IPageAnalysisParams::put_DetectTables", 0, false,
         "Error in pageAnalysisParams->put_DetectTables()", "Error processing document: ", none},
        {"IPageProcessingParams::put_RecognizerParams", 0, false, "Error in put_RecognizerParams()",
         "Error processing document: ", none},
        {"IPageProcessingParams::put_PageAnalysisParams", 0, false,
         "Error in put_PageAnalysisParams()", "Error processing document: ", none},
        {"IDocumentProcessingParams::put_PageProcessingParams", 0, false,
         "Error in params->put_PageProcessingParams()", "Error processing document: ", none},
        {"IFRDocument::Process", 0, false, "Error in frDocument->Process()",
         "Error processing document: ", none},
        {"IFRDocument::get_Pages", 0, false, "frDocument has no pages.", "Error ", none},
        {"IFRDocument::get_Pages", 0, true, "frDocument has no pages.", "Error ", none},
        {"IFRPages::get_Count", 0, false, "frPages could not get count.", "Error ", none},
        {"IFRPages::get_Element", 0, false, "frPages could not get page", "Error ", none},
        {"IFRPage::get_Layout", 0, false, "CPage could not get_layout()",
         "Error in [CPage layout] = ", empty},
        {"ILayout::get_Blocks", 0, false, "layout could not get_Blocks.", "Error ", empty},
        {"ILayoutBlocks::get_Count", 0, false, "blocks could not get_Count.", "Error ", empty},
        // The blocks read before a failing element stay.
        {"ILayoutBlocks::get_Element", 1, false, "blocks could not get_Element", "Error ",
         QStringLiteral("Hello\nWorld\n\n")},
        // Without its text form every block is one that holds no text.
        {"IBlock::GetAsTextBlock", 0, false, "", nullptr, empty},
        {"ITextBlock::get_AnalysisParams", 0, false, "textBlock->get_AnalysisParams()",
         "CTextBlock Error ", QStringLiteral("\n\n")},
        {"ITextBlockAnalysisParams::put_AutodetectInversion", 0, false,
         "textBlockAnalysisParams->put_AutodetectInversion()", "CTextBlock Error ",
         QStringLiteral("\n\n")},
        {"ITextBlock::put_AnalysisParams", 0, false, "textBlock->put_AnalysisParams()",
         "CTextBlock Error ", QStringLiteral("\n\n")},
        {"ITextBlock::get_Text", 0, false, "CTextBlock could not get text.", "CTextBlock Error ",
         QStringLiteral("\n\n")},
        {"IText::get_Paragraphs", 0, true, "CTextBlock has no paragraph.", "CTextBlock Error ",
         QStringLiteral("\n\n")},
        {"IText::get_IsInverted", 0, false, "frText->get_IsInverted()", "CTextBlock Error ",
         QStringLiteral("\n\n")},
        {"IParagraphs::get_Count", 0, false, "frParagraphs could not get count.",
         "CTextBlock Error ", QStringLiteral("\n\n")},
        // The paragraphs read before a failing element stay.
        {"IParagraphs::get_Element", 1, false, "frPages could not get paragraph",
         "CTextBlock Error ", QStringLiteral("Hello\n\n\n")},
        // A paragraph left at the all-zero rectangle adds only its line break.
        {"IParagraph::get_Top", 0, false, "paragraph->get_Top()",
         "Error in CParagraph initParagraphInstanceVars", QStringLiteral("\n\n\n\n\n")},
        {"IParagraph::GetText", 0, false, "paragraph->getText()",
         "Error in CParagraph initParagraphInstanceVars", QStringLiteral("\n\n\n\n\n")},
        {"IParagraph::get_ParagraphStyle", 0, false, "paragraph->get_ParagraphStyle()",
         "Error in CParagraph initParagraphInstanceVars", kFullText},
        {"IParagraphStyle::get_BaseFont", 0, false, "paragraphStyle->get_BaseFont()",
         "Error in CParagraph initParagraphInstanceVars", kFullText},
        {"IFontStyle::GetFontName", 0, false, "fontStyle->getFontName()",
         "Error in CParagraph initParagraphInstanceVars", kFullText},
        {"IFontStyle::get_FontSize", 0, false, "fontStyle->get_FontSize()",
         "Error in CParagraph initParagraphInstanceVars", kFullText},
        {"IFRPage::get_ImageDocument", 0, false, "frPage->get_ImageDocument()",
         "Error in [CPage colorsWithinLeft:top:right:bottom:] = ", kFullText},
        {"IImageDocument::GetTextBackgroundColor", 0, false,
         "imageDocument->GetTextBackgroundColor()",
         "Error in [CPage colorsWithinLeft:top:right:bottom:] = ", kFullText},
    };
}

} // namespace

TEST_F(RecognitionTest, EveryFailingEngineCallEndsInItsOwnLineAndResult) {
    const auto baseline = recognise();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->string(), kFullText);
    EXPECT_TRUE(output.isEmpty());

    for (const FaultCase& fault : faultCases()) {
        SCOPED_TRACE(std::string(fault.call) +
                     (fault.handOutNothing ? " (nothing handed out)" : ""));
        script->faults.clear();
        if (fault.handOutNothing)
            script->handOutNothing(QString::fromLatin1(fault.call));
        else
            script->fail(QString::fromLatin1(fault.call), fault.succeedingCalls);
        script->calls.clear();
        TestSupport::LogCapture caseLog;

        const auto text = recognise();

        const QString line = QString::fromLatin1(fault.failureLine);
        if (line.isEmpty()) {
            EXPECT_TRUE(output.isEmpty()) << output.toStdString();
        } else {
            EXPECT_TRUE(
                output.startsWith(QStringLiteral("Throw OCR Failure: ") + line + QLatin1Char('\n')))
                << output.toStdString();
        }
        if (fault.logPrefix) {
            QString expected = QString::fromLatin1(fault.logPrefix);
            if (expected.endsWith(QLatin1Char(' ')) && !fault.handOutNothing)
                expected += FakeOcrScript::failureText(QString::fromLatin1(fault.call));
            const QStringList messages = caseLog.messages();
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const QString& message) {
                return message.startsWith(expected);
            })) << messages.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_TRUE(caseLog.messages().isEmpty())
                << caseLog.messages().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(text.has_value(), fault.text.has_value());
        if (text && fault.text) {
            EXPECT_EQ(text->string(), *fault.text);
        }
    }
    script->faults.clear();
    EXPECT_TRUE(OCREngine::releaseSDK());
    EXPECT_EQ(OcrKit::liveObjectCount(), 0);
}

TEST_F(RecognitionTest, ColoursFallBackToOpaqueBlackWhenTheEngineCannotTellThem) {
    script->fail(QStringLiteral("IImageDocument::GetTextBackgroundColor"));
    testing::internal::CaptureStdout();
    const auto regions = OCREngine::textRegionsInImage(whiteImage());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(regions);
    ASSERT_FALSE(regions->isEmpty());
    EXPECT_EQ(regions->first()->foregroundColor(), Platform::Color::rgb(0, 0, 0, 1));
    EXPECT_EQ(regions->first()->backgroundColor(), Platform::Color::rgb(0, 0, 0, 1));
}

TEST_F(RecognitionTest, AStopThatFailsIsReportedAndTheHolderIsForgottenAllTheSame) {
    ASSERT_TRUE(recognise());
    script->stopResult = E_FAIL;
    EXPECT_FALSE(OCREngine::releaseSDK());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Error deinitializing FREngine: The fake engine was told not to stop.")));
    script->stopResult = S_OK;
    ASSERT_TRUE(recognise());
    EXPECT_EQ(script->starts, 2);
}

// ---- lifetime of the engine

TEST_F(RecognitionTest, ReleasingBeforeAnyRecognitionLeavesTheKitAlone) {
    EXPECT_TRUE(OCREngine::releaseSDK());
    EXPECT_EQ(script->starts, 0);
    EXPECT_EQ(script->stops, 0);
}

TEST_F(RecognitionTest, AFailedStartIsNotTriedAgain) {
    script->startResult = E_FAIL;
    EXPECT_FALSE(recognise());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Error initializing FREngine: The fake engine was told not to start.")));
    script->startResult = S_OK;
    EXPECT_FALSE(recognise());
    EXPECT_FALSE(OCREngine::initializeSDK());
    EXPECT_EQ(script->starts, 1);
    EXPECT_TRUE(OCREngine::releaseSDK());
    EXPECT_EQ(script->stops, 0);
}

TEST_F(RecognitionTest, TheEngineStartsWithTheFirstRecognitionAndServesTheNextOnes) {
    ASSERT_TRUE(recognise());
    ASSERT_TRUE(recognise());
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(script->recognitions, 2);
    EXPECT_EQ(script->languagesSeen,
              (QStringList{QStringLiteral("eng"), QStringLiteral("deu"), QStringLiteral("fra")}));
    EXPECT_EQ(script->callCount(QStringLiteral("IPageAnalysisParams::put_DetectTables")), 2);
    EXPECT_TRUE(OCREngine::releaseSDK());
    EXPECT_EQ(script->stops, 1);
}

TEST_F(RecognitionTest, RecognitionsFromManyThreadsTakeTurnsOnTheEngine) {
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 3; ++j)
                if (OCREngine::textRegionsInImage(whiteImage()))
                    ++answered;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered, 18);
    EXPECT_FALSE(script->overlapped);
    EXPECT_EQ(script->starts, 1);
}

// ---- bad input

TEST_F(RecognitionTest, AnEmptyImageIsRefusedBeforeTheEngineStarts) {
    EXPECT_FALSE(OCREngine::processImage(QImage()));
    EXPECT_FALSE(OCREngine::textRegionsInImage(Platform::Image()));
    EXPECT_TRUE(log.contains(QStringLiteral("Can't recognise text in an empty image")));
    EXPECT_EQ(script->starts, 0);
}

TEST_F(RecognitionTest, AMissingLanguageNamesThePackageToInstall) {
    script->missingLanguages = {QStringLiteral("German")};
    EXPECT_FALSE(recognise());
    EXPECT_TRUE(log.contains(QStringLiteral("Error processing document: No recognition data for "
                                            "German: install the package tesseract-ocr-deu.")));
}

TEST_F(RecognitionTest, ACancelledRecognitionAnswersNothing) {
    script->progress = {{0, PPS_Analysis}, {10, PPS_Recognition}, {50, PPS_Recognition}};
    auto listener = std::make_shared<RecordingListener>();
    listener->cancel = true;
    EXPECT_FALSE(recognise(listener));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Error processing document: The recognition was cancelled.")));
    EXPECT_TRUE(
        output.startsWith(QStringLiteral("Throw OCR Failure: Error in frDocument->Process()")));
}

// ---- progress

TEST_F(RecognitionTest, ProgressIsReportedFromTheRecognitionStageOnOncePerPercentage) {
    script->progress = {{0, PPS_Analysis},     {5, PPS_Analysis},     {20, PPS_Recognition},
                        {40, PPS_Recognition}, {40, PPS_Recognition}, {100, PPS_Finished}};
    auto listener = std::make_shared<RecordingListener>();
    ASSERT_TRUE(recognise(listener));
    EXPECT_EQ(listener->reports, (QVector<int>{20, 40, 100}));
}

TEST(ABBYYProgressTest, AnswersItsOwnInterfaceAndFiltersReports) {
    auto listener = std::make_shared<RecordingListener>();
    ABBYYProgress sink(CSafePtr<IFRDocument>(), listener);
    EXPECT_TRUE(FAILED(sink.adviseResult()));

    void* object = &sink;
    EXPECT_EQ(sink.QueryInterface(IID_IFRDocumentEvents, nullptr), E_POINTER);
    GUID other = IID_IFRDocumentEvents;
    other.data4[7] ^= 1;
    EXPECT_EQ(sink.QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(sink.QueryInterface(IID_IFRDocumentEvents, &object), S_OK);
    EXPECT_EQ(object, static_cast<IFRDocumentEvents*>(&sink));
    EXPECT_EQ(sink.AddRef(), 1u);
    EXPECT_EQ(sink.Release(), 1u);

    VARIANT_BOOL cancel = VARIANT_FALSE;
    sink.OnProgress(nullptr, 10, &cancel); // before the recognition stage: not reported
    sink.OnPageProcessed(nullptr, 0, PPS_Recognition);
    sink.OnProgress(nullptr, 10, &cancel);
    sink.OnProgress(nullptr, 10, &cancel);
    sink.OnProgress(nullptr, 30, &cancel);
    EXPECT_EQ(listener->reports, (QVector<int>{10, 30}));
    EXPECT_EQ(cancel, VARIANT_FALSE);
    listener->cancel = true;
    sink.OnProgress(nullptr, 30, &cancel);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    listener.reset();
    EXPECT_EQ(sink.OnProgress(nullptr, 50, &cancel), S_OK);
}

TEST_F(RecognitionTest, ARecognitionWithoutAListenerHasNoEventSink) {
    ASSERT_TRUE(OCREngine::initializeSDK());
    auto plain = CDocument::initWithImage(whiteImage());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasEventSink());
    auto listened = CDocument::initWithImage(whiteImage(), std::make_shared<RecordingListener>());
    ASSERT_TRUE(listened);
    EXPECT_TRUE(listened->hasEventSink());
}

// ---- text and regions

TEST_F(RecognitionTest, RegionsCarryBoundsTextSizeAndColoursAndSkipEmptyAndZeroWidthParagraphs) {
    QImage image = whiteImage();
    {
        QPainter painter(&image);
        painter.fillRect(QRect(10, 10, 40, 20), QColor(20, 40, 160)); // a third of P1 is "ink"
    }
    script->page.blocks[0].paragraphs.append(paragraph(0, 0, 0, 0, QStringLiteral("nowhere")));
    script->page.blocks[0].paragraphs.append(paragraph(50, 10, 50, 30, QStringLiteral("no width")));
    script->page.blocks[0].paragraphs[0].fontTwips = 219;
    const auto regions = OCREngine::textRegionsInImage(image);
    ASSERT_TRUE(regions);
    ASSERT_EQ(regions->size(), 3);
    const TextRegion& first = *regions->at(0);
    EXPECT_EQ(first.pixelBounds(), QRectF(10, 10, 100, 20));
    EXPECT_EQ(first.text(), QStringLiteral("Hello"));
    EXPECT_EQ(first.fontSize(), 10.0); // 219 twips are 10 whole points
    EXPECT_EQ(first.foregroundColor().toQColor().rgb(), qRgb(20, 40, 160));
    EXPECT_EQ(first.backgroundColor().toQColor().rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(regions->at(2)->text(), QStringLiteral("Again"));
}

TEST_F(RecognitionTest, CharactersBeyondTheBasicPlaneSurviveTheEngine) {
    const QString text = QStringLiteral("Grin \U0001F600 and \U0001D518");
    script->page.blocks[0].paragraphs[0].text = text;
    const auto result = recognise();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->string().startsWith(text + QLatin1Char('\n')));
}

TEST(WideStringTest, ConvertsWithSurrogatePairsAndReplacesUnitsThatAreNoCharacter) {
    EXPECT_EQ(WideString::stringWithWString(U""), QString());
    EXPECT_EQ(WideString::stringWithWString(nullptr), QString());
    const QString astral = QStringLiteral("a\U0001F600\u00E9\U00020000");
    const std::u32string wide = WideString::wString(astral);
    EXPECT_EQ(wide, std::u32string(U"a\U0001F600\u00E9\U00020000"));
    EXPECT_EQ(WideString::stringWithWString(wide.c_str()), astral);

    const char32_t invalid[] = {U'x', 0xD800, 0x110000, U'y', 0};
    EXPECT_EQ(WideString::stringWithWString(invalid), QStringLiteral("x\uFFFD\uFFFDy"));
    QString loneSurrogate = QStringLiteral("a");
    loneSurrogate.append(QChar(0xDC00));
    loneSurrogate.append(QLatin1Char('b'));
    EXPECT_EQ(WideString::wString(loneSurrogate), std::u32string(U"a\uFFFDb"));
    QString withNul = QStringLiteral("ab");
    withNul.append(QChar(0));
    withNul.append(QLatin1Char('c'));
    EXPECT_EQ(WideString::wString(withNul), std::u32string(U"ab"));
}

TEST_F(RecognitionTest, APageWithoutTextBlocksGivesNoTextAndNoRegions) {
    script->page.blocks = {{false, 0, 0, 100, 100, {}}};
    const auto text = recognise();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->string().isEmpty());
    const auto regions = OCREngine::textRegionsInImage(whiteImage());
    ASSERT_TRUE(regions);
    EXPECT_TRUE(regions->isEmpty());
}

TEST_F(RecognitionTest, ColoursAtTheAllZeroRectangleAreClearWithoutAskingTheEngine) {
    ASSERT_TRUE(OCREngine::initializeSDK());
    auto document = CDocument::initWithImage(whiteImage());
    ASSERT_TRUE(document && document->processForTextRegions());
    const auto pages = document->pages();
    ASSERT_EQ(pages.size(), 1);
    const QVariantMap colors = pages.first()->colorDictionaryWithinLeft(0, 0, 0, 0, false);
    EXPECT_EQ(colors.value(OCRAttributes::kForegroundColor).value<Platform::Color>(),
              Platform::Color::white(0, 0));
    EXPECT_EQ(colors.value(OCRAttributes::kBackgroundColor).value<Platform::Color>(),
              Platform::Color::white(0, 0));
    EXPECT_EQ(script->callCount(QStringLiteral("IImageDocument::GetTextBackgroundColor")), 0);
}

TEST(TextRegionTest, FitsItsFontToItsWidthEachTimeItIsAsked) {
    // Measured as the region measures: the default family, a point to a pixel.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    const auto widthAt = [&](const QString& text, double size) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(size);
        return QFontMetricsF(font, &device).horizontalAdvance(text);
    };
    TextRegion region(QRectF(0, 0, 200, 30), QStringLiteral("Grab Text works"), QString(), 20.0,
                      Platform::Color::rgb(0, 0, 0), Platform::Color::rgb(1, 1, 1));
    region.attributedStringWithScale(1.0);
    const double once = region.fontSize();
    EXPECT_NEAR(once, 20.0 * 200.0 / (widthAt(region.text(), 20.0) + 10.0), 1e-9);
    // The second fit starts from the size the first one stored.
    region.attributedStringWithScale(2.0);
    EXPECT_NEAR(region.fontSize(), once * 200.0 / ((widthAt(region.text(), once) + 10.0) * 2.0),
                1e-9);

    TextRegion zeroWidth(QRectF(5, 5, 0, 20), QStringLiteral("x"), QString(), 12.0,
                         Platform::Color::rgb(0, 0, 0), Platform::Color::rgb(1, 1, 1));
    const AttributedString text = zeroWidth.attributedString();
    EXPECT_EQ(zeroWidth.fontSize(), 12.0);
    EXPECT_EQ(text.string(), QStringLiteral("x"));
}

TEST(TextRegionTest, NamesAFontOnlyWhenItIsInstalled) {
    const QString installed = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    TextRegion known(QRectF(0, 0, 100, 20), QStringLiteral("a"), installed, 12.0,
                     Platform::Color::rgb(1, 0, 0), Platform::Color::rgb(1, 1, 1));
    EXPECT_TRUE(known.attributes().contains(OCRAttributes::kFont));
    EXPECT_EQ(known.attributes().value(OCRAttributes::kForegroundColor).value<Platform::Color>(),
              Platform::Color::rgb(1, 0, 0));
    EXPECT_FALSE(known.attributes().contains(OCRAttributes::kBackgroundColor));
    TextRegion unknown(QRectF(0, 0, 100, 20), QStringLiteral("a"),
                       QStringLiteral("No Such Font Anywhere"), 12.0, Platform::Color::rgb(1, 0, 0),
                       Platform::Color::rgb(1, 1, 1));
    EXPECT_FALSE(unknown.attributes().contains(OCRAttributes::kFont));
    EXPECT_TRUE(unknown.description().endsWith(
        QStringLiteral(" pixelBounds({{0, 0}, {100, 20}}); text(a)")));
}

TEST(OCRUtilsTest, JoinsAndCleansAttributedText) {
    const QVariantMap red{
        {OCRAttributes::kForegroundColor, QVariant::fromValue(Platform::Color::rgb(1, 0, 0))}};
    AttributedString empty;
    OCRUtils::appendString(empty, QStringLiteral("\n"));
    ASSERT_EQ(empty.runs().size(), 1);
    EXPECT_TRUE(empty.runs().first().attributes.isEmpty());

    AttributedString text(QStringLiteral("one\u2028two"), red);
    OCRUtils::appendString(text, QStringLiteral("\n"));
    EXPECT_EQ(text.runs().size(), 1); // the line break carries the attributes at the end
    text.append(QStringLiteral("plain\u2028"), {});
    const AttributedString cleansed = OCRUtils::cleanse(text);
    EXPECT_EQ(cleansed.string(), QStringLiteral("one\ntwo\nplain\n"));
    EXPECT_EQ(cleansed.runs(), text.runs());

    EXPECT_FALSE(
        OCRUtils::hasNonWhiteSpaceText(AttributedString(QStringLiteral(" \t\n\r \u2028"))));
    EXPECT_TRUE(OCRUtils::hasNonWhiteSpaceText(AttributedString(QStringLiteral(" \tx\n"))));
    const AttributedString marker = OCRUtils::markerWithString(QStringLiteral("m"));
    EXPECT_EQ(marker.attributesAt(0)
                  .value(OCRAttributes::kFont)
                  .value<Platform::FontDescriptor>()
                  .pointSize(),
              12.0);
    EXPECT_EQ(
        marker.attributesAt(0).value(OCRAttributes::kForegroundColor).value<Platform::Color>(),
        Platform::Color::rgb(0, 0, 1));
}

TEST(CParagraphTest, DescribesItselfWithItsRectangleAndText) {
    auto script = std::make_shared<FakeOcrScript>();
    script->page = threeBlockPage();
    FakeBackendScope scope(script);
    ASSERT_TRUE(OCREngine::initializeSDK());
    auto document = CDocument::initWithImage(whiteImage());
    ASSERT_TRUE(document && document->processForTextRegions());
    const auto blocks = document->pages().first()->layout()->textBlocks();
    ASSERT_EQ(blocks.size(), 2);
    const auto paragraphs = blocks.first()->paragraphs();
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs.first()->description(),
              QStringLiteral("CParagraph <tlbr(10, 10, 30, 110) text=Hello>"));
    document.reset();
    OCREngine::releaseSDK();
}

// ---- bands of tall images

TEST(TileRowsTest, CutsTallImagesOnBlankRowsNearTheirGreatestHeight) {
    QImage image(50, 1000, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.fillRect(QRect(0, 350, 50, 3), Qt::white); // a gap of one colour
    }
    // Rows of one colour are blank whatever the colour; stripes are not.
    for (int y = 0; y < image.height(); ++y)
        if (y < 350 || y >= 353)
            for (int x = 0; x < 50; x += 2)
                image.setPixel(x, y, qRgb(255, 255, 255));
    EXPECT_EQ(TileRows::cuts(image, 2000, 100), (QVector<int>{0, 1000}));
    const QVector<int> cuts = TileRows::cuts(image, 400, 100);
    ASSERT_GE(cuts.size(), 3);
    EXPECT_GE(cuts[1], 350);
    EXPECT_LT(cuts[1], 353);
    EXPECT_EQ(cuts.last(), 1000);
    for (int i = 1; i < cuts.size(); ++i)
        EXPECT_LE(cuts[i] - cuts[i - 1], 400);
}
