/*
 * Checks the translation round trip of an image document: its texts are exported as localization
 * entries, and translated entries are applied back by guid. Project saves a small document to a
 * temporary folder and leaves it open, entry() builds one imported item for it, and textOf() and
 * issues() read back the two results of an import, the object's text and the messages logged for
 * the file. The issue list is shared by the whole process, so it is cleared wherever a test needs
 * to see only its own messages.
 */
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Libraries/KorvaneKit/KRKIssueList.h"
#include "Libraries/KorvaneKit/KRKLocalizationData.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);

// Step objects carry text too, but their labels are never translated.
class FakeStepGraphic : public TextGraphic {
public:
    QString className() const override { return QStringLiteral("StepGraphic"); }
    // Answers to its own name and to those of its base, so it still counts as a text object
    // wherever the kind is asked for.
    bool isKindOfClass(const QString& name) const override {
        return name == QLatin1String("StepGraphic") || TextGraphic::isKindOfClass(name);
    }
};

std::shared_ptr<TextGraphic> textObject(const QString& guid, const QString& text,
                                        const QRectF& box = {20, 20, 200, 40}) {
    auto object = std::make_shared<TextGraphic>();
    object->updatePointsForRect(box);
    object->setGuid(guid);
    // The attributes are read from the object itself, so the text carries the same style as its
    // graphic properties.
    object->setCurrentText(
        Platform::AttributedString(text, object->currentTextAttributesFromGraphicProperties()));
    return object;
}

QString textOf(const ImageDocument& document, const QString& guid) {
    // The guid must be in the map: a missing one gives a null pointer, which is dereferenced here.
    return std::static_pointer_cast<TextGraphicBase>(document.guidToTextObjectMap().value(guid))
        ->currentText()
        .string();
}

// A saved project with two texts and a step, and the document open on it.
struct Project {
    // Declared first because path is built from it; members are destroyed in reverse, so the
    // document goes before its folder.
    TestSupport::TemporaryFolder folder;
    QString path = folder.file(QStringLiteral("callouts.vistproj"));
    std::shared_ptr<ImageDocument> document = std::make_shared<ImageDocument>();

    Project() {
        registerDocumentTestClasses();
        document->setCanvasSize({400, 300});
        document->addObject(textObject(QStringLiteral("t-1"), QStringLiteral("Click here")));
        document->addObject(textObject(QStringLiteral("t-2"), QStringLiteral("Save")));
        auto step = std::make_shared<FakeStepGraphic>();
        step->setGuid(QStringLiteral("s-1"));
        step->setCurrentText(Platform::AttributedString(QStringLiteral("1")));
        document->addObject(step);
        Platform::Error error;
        // The project must be on disk before the tests run: the export test stores a language in
        // the file's metadata.
        EXPECT_TRUE(document->writeToURL(path, kProject, &error))
            << error.description().toStdString();
        // Exported entries and logged issues are both matched by this path.
        document->setFileURL(path);
        document->setFileType(kProject);
        // Cleared last, so that messages from earlier tests or from this setup do not count.
        KRKIssueList::currentIssueList().clear();
    }

    // Gives an empty list when nothing was logged for the file, so a clean import compares equal
    // to an empty expectation.
    QList<KRKIssue::Detail> issues() const {
        const KRKIssue* issue = KRKIssueList::currentIssueList().existingIssueForURL(path);
        return issue ? issue->details() : QList<KRKIssue::Detail>();
    }
};

// A translation of nullopt means the entry has none; an empty string means it has one without
// text. The import test covers both.
KRKLocalizationDataInfo entry(const Project& p, const QString& guid, const QString& source,
                              const std::optional<QString>& translation) {
    KRKLocalizationDataInfo info;
    info.fileURL = p.path;
    info.guid = guid;
    info.sourceText = source;
    info.destinationText = translation;
    return info;
}

TEST(Translation, ExportTakesTextObjectsButNoStepsAndRoundTripsThroughItsFile) {
    Project p;
    // Set before the export, which is expected to hand it on as the source language of its items.
    URLVistrelCommon1::setMetadataStringValue(p.path, QStringLiteral("de"),
                                              QStringLiteral("com.Vistrel.metaDataLanguageCode"));
    KRKLocalizationData data;
    EXPECT_TRUE(p.document->appendLocalizationData(data));
    // Three objects were added, but the step is left out. This is an assertion that stops the
    // test, because the items are indexed below.
    ASSERT_EQ(data.items().size(), 2);
    EXPECT_EQ(data.items()[0].guid, QStringLiteral("t-1"));
    EXPECT_EQ(data.items()[0].sourceText, QStringLiteral("Click here"));
    EXPECT_EQ(data.items()[0].fileURL, p.path);
    EXPECT_EQ(data.items()[1].sourceLanguage, QStringLiteral("de"));

    // Exporting the same document twice into one set: the validating add refuses repeats.
    EXPECT_FALSE(p.document->appendLocalizationData(data));
    EXPECT_EQ(data.items().size(), 2);

    // Filled in before serializing, so that the comparison also covers a translated entry.
    data.items()[0].destinationText = QStringLiteral("Hier klicken");
    const auto reread = KRKLocalizationData::fromSerialized(data.serialized());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->items(), data.items());
    // A well-formed property list without the expected content must be refused, not read as an
    // empty set.
    EXPECT_FALSE(KRKLocalizationData::fromSerialized(QByteArray("<plist><dict/></plist>")));
}

TEST(Translation, ExportWithoutIssueLoggingFallsBackToThePreferredLanguage) {
    Project p;
    KRKLocalizationData logged;
    EXPECT_TRUE(p.document->appendLocalizationData(logged, true));
    // This project has no language metadata. With logging on, the language stays unset; with
    // logging off, below, some language is filled in.
    EXPECT_EQ(logged.items().first().sourceLanguage, std::nullopt);
    KRKLocalizationData unlogged;
    EXPECT_TRUE(p.document->appendLocalizationData(unlogged, false));
    ASSERT_EQ(unlogged.items().size(), 2);
    // Only its presence is checked, because the preferred language depends on the machine.
    EXPECT_TRUE(unlogged.items().first().sourceLanguage.has_value());
    EXPECT_EQ(unlogged.items().first().destinationText, std::nullopt);
}

TEST(Translation, ImportReportsMissingChangedAndEmptyAndAppliesTheRest) {
    using Kind = KRKIssue::Kind;
    // Each row imports one entry into a new project. The text of t-1 is compared even where the
    // entry names another guid, which shows that a refused entry does not spill over to a
    // neighbour.
    const struct {
        const char* name;
        QString guid;
        QString source;
        std::optional<QString> translation;
        QString textAfter; // of t-1
        QList<KRKIssue::Detail> issues;
    } cases[] = {
        {"missing object",
         QStringLiteral("gone"),
         QStringLiteral("Click here"),
         QStringLiteral("Weg"),
         QStringLiteral("Click here"),
         {{Kind::Warning, QStringLiteral("Callout or text box missing from the original image."),
           QString()}}},
        {"step object",
         QStringLiteral("s-1"),
         QStringLiteral("1"),
         QStringLiteral("eins"),
         QStringLiteral("Click here"),
         {{Kind::Warning, QStringLiteral("Callout or text box missing from the original image."),
           QString()}}},
        {"source changed",
         QStringLiteral("t-1"),
         QStringLiteral("Click there"),
         QStringLiteral("Dort klicken"),
         QStringLiteral("Click here"),
         {{Kind::Warning, QStringLiteral("Source text has changed since extract."), QString()}}},
        {"empty translation",
         QStringLiteral("t-1"),
         QStringLiteral("Click here"),
         QString(),
         QStringLiteral("Click here"),
         {{Kind::Warning, QStringLiteral("Imported file does not contain translation."),
           QString()}}},
        {"no translation",
         QStringLiteral("t-1"),
         QStringLiteral("Click here"),
         std::nullopt,
         QStringLiteral("Click here"),
         {{Kind::Warning, QStringLiteral("Imported file does not contain translation."),
           QString()}}},
        {"translated",
         QStringLiteral("t-1"),
         QStringLiteral("Click here"),
         QStringLiteral("Hier"),
         QStringLiteral("Hier"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each row, so that neither an applied text nor a logged issue reaches
        // the next one.
        Project p;
        p.document->applyLocalizationDataInfo(entry(p, c.guid, c.source, c.translation));
        EXPECT_EQ(textOf(*p.document, QStringLiteral("t-1")), c.textAfter);
        auto expected = c.issues;
        // The temporary path is not known when the table is written, so it is filled in here. The
        // "does not contain translation" messages are expected without a url and keep their empty
        // one.
        for (auto& detail : expected)
            if (detail.text.startsWith(QLatin1String("Callout or text box")) ||
                detail.text.startsWith(QLatin1String("Source text")))
                detail.url = p.path;
        EXPECT_EQ(p.issues(), expected);
    }
}

TEST(Translation, ALongerTranslationGrowsTheCalloutAndARetranslationIsReported) {
    Project p;
    // This is the document's own object, not a copy, so the checks below see what the import did
    // to it.
    const auto object =
        std::static_pointer_cast<TextGraphic>(p.document->guidToTextObjectMap().value("t-2"));
    const double heightBefore = object->bodyBox().height();
    const QString longText =
        QStringLiteral("Speichern Sie das Dokument bitte jetzt, bevor Sie das Fenster schließen, "
                       "denn sonst gehen alle Änderungen verloren");
    p.document->applyLocalizationDataInfo(
        entry(p, QStringLiteral("t-2"), QStringLiteral("Save"), longText));
    EXPECT_EQ(object->currentText().string(), longText);
    EXPECT_GT(object->bodyBox().height(), heightBefore);
    EXPECT_EQ(p.issues(), (QList<KRKIssue::Detail>{
                              {KRKIssue::Kind::Info,
                               QStringLiteral("Callout resized to fit translation."), p.path}}));

    // Translating again: the object's text is neither the source nor the new translation.
    KRKIssueList::currentIssueList().clear();
    // The entry still names "Save", the text before the first import, while the object now holds
    // the long German text. The import is expected to replace it and log an Info, unlike the
    // "source changed" row above, where t-1 never held the entry's source text and is left alone
    // with a warning.
    p.document->applyLocalizationDataInfo(
        entry(p, QStringLiteral("t-2"), QStringLiteral("Save"), QStringLiteral("Sichern")));
    EXPECT_EQ(object->currentText().string(), QStringLiteral("Sichern"));
    EXPECT_EQ(p.issues(),
              (QList<KRKIssue::Detail>{
                  {KRKIssue::Kind::Info,
                   QStringLiteral("Localized text updated with new translation."), p.path}}));
}

} // namespace
