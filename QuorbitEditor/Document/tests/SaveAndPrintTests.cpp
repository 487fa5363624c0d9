// The save panel's accessory, Save As through the panel, every writable type read back, and
// printing a capture onto pages.
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/NumberField.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Model/ValueTransformer.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorPrintView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/SaveDialogController.h"
#include "QuorbitEditor/Document/SavePanel.h"
#include "QuorbitEditor/Document/VistrelPrintOptions.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "TestSupport/JpegQuality.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QSlider>
#include <QStackedWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Platform::Document;
using Platform::Error;

// The keys and type names in these tests are C strings, while the preferences and documents take a
// QString; every such constant goes through here.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// The remembered save choices, cleared around each test.
struct RememberedChoices {
    RememberedChoices() { clear(); }
    ~RememberedChoices() { clear(); }
    // The preferences are shared by the whole process, so a choice left behind by one test would
    // decide the type or folder in the next. A newly remembered choice has to join this list, or
    // it leaks between tests.
    static void clear() {
        for (const char* name :
             {MediaDocument::kPreviousSaveFileTypeKey, MediaDocument::kPreviousSaveQualityKey,
              MediaDocument::kPreviousSaveCompressionKey, MediaDocument::kPreviousSaveFolderKey,
              VistrelPrintOptions::kFitToOnePageKey})
            defaults().removeObjectForKey(key(name));
    }
};

// A panel whose user confirms the file `choose` answers (cancels for an empty one), after
// the accessory has appeared as it does in the real panel.
class ScriptedSavePanel : public SavePanel {
public:
    // Gets the panel itself, so the answer can depend on what the panel shows by then, such as its
    // folder. A panel with no function set is cancelled, like one whose function answers an empty
    // path.
    std::function<QString(ScriptedSavePanel&)> choose;
    int runs = 0;
    bool runModal() override {
        ++runs;
        // Runs before `choose`, so the answer is made against a panel whose accessory has already
        // set itself up. A panel without an accessory skips the step.
        if (accessoryController)
            accessoryController->viewDidAppear();
        const QString path = choose ? choose(*this) : QString();
        if (path.isEmpty())
            return false;
        // Set on confirmation only; a cancelled run leaves the panel's URL as it was.
        setURL(path);
        return true;
    }
};

// A capture of `size` points at `scale` pixels per point: blue, with a red rectangle at
// (10, 10, 20, 20) y-up.
std::shared_ptr<ImageDocument> capture(QSize size = QSize(80, 60), double scale = 1) {
    // Done with each capture, so no test needs a registration step of its own.
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    // The image is counted in pixels and the rep below in points: 80 × 60 points at scale 2 make
    // an image of 160 × 120 pixels that still measures 80 × 60.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(20, 40, 200));
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(size)));
    document->setCanvasSize(QSizeF(size));
    document->docData()->setScale(scale);
    auto shape = std::make_shared<RegularPolygonGraphic>();
    // Without a stroke the rectangle has one flat colour, which the pixel checks can compare
    // directly.
    shape->setStrokeWidth(0);
    shape->setFillColor(Platform::Color::fromQColor(QColor(220, 30, 30)));
    // On a canvas 60 high, y-up 10 to 30 is rows 30 to 50 counted from the top, so the rectangle's
    // middle is at (20, 40) in an exported image.
    shape->updatePointsForRect({10, 10, 20, 20});
    document->addObject(shape);
    return document;
}

// Chooses a type as the user would, by its title in the pop-up. The ASSERT leaves this helper and
// not the calling test, so after a missing type the test goes on with the old choice and reports
// further failures.
void selectType(SaveDialogController& accessory, const QString& type) {
    QComboBox* popUp = accessory.selectionButton();
    const int index = popUp->findText(DocumentFileTypes::humanReadableStringForUTIType(type));
    ASSERT_GE(index, 0) << type.toStdString();
    popUp->setCurrentIndex(index);
    // Setting the index from code does not emit the combo box's `activated` signal, so the change
    // is applied by an explicit call.
    accessory.changeSaveType();
}

// The TIFF compression tag of the first directory; 0 when there is none.
int tiffCompression(const QByteArray& data) {
    // The header takes eight bytes: the byte order, the magic number and the offset of the first
    // directory. Shorter data has no directory to read.
    if (data.size() < 8)
        return 0;
    // "II" marks little-endian numbers; data with any other start is read as big-endian.
    const bool little = data.startsWith("II");
    // Neither reader checks bounds, so the code below compares each position with the data's size
    // before it reads there.
    auto u16 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    auto u32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    // The directory begins with a two-byte count of its entries, so those two bytes must lie
    // inside the data before the count is read.
    const quint32 directory = u32(4);
    if (directory + 2 > quint32(data.size()))
        return 0;
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow the count: with the directory at 8, entry 0 is at
        // 10 and entry 1 at 22. An entry cut off by the end of the data ends the search with 0.
        const qsizetype entry = directory + 2 + 12 * i;
        if (entry + 12 > data.size())
            return 0;
        // An entry holds the tag (2 bytes), the value's type (2), the count (4) and the value (4).
        // A single 16-bit value fills the first two bytes of its field in either byte order, so it
        // is read at offset 8.
        if (u16(entry) == 259)
            return u16(entry + 8);
    }
    return 0;
}

// Counts the pages with the external qpdf tool, a second opinion beside Qt's own PDF reader. The
// answer is -1 when the tool can't be run, takes longer than 30 seconds or prints no number; no
// expected page count is negative, so the test then fails.
int qpdfPages(const QString& path) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path});
    if (!qpdf.waitForFinished(30000))
        return -1;
    const QByteArray out = qpdf.readAllStandardOutput();
    bool ok = false;
    const int pages = out.trimmed().toInt(&ok);
    return ok ? pages : -1;
}

} // namespace

// Walks one accessory through the types by its pop-up and checks after each choice what the panel,
// the preferences and the document have taken from it. The panel is never run, so the test calls
// `viewDidAppear` itself.
TEST(SaveAccessory, EachFormatShowsItsOptionsExtensionsAndMessage) {
    // Cleared before the panel is prepared, so the PNG found below is the default and not a type
    // remembered from another test.
    RememberedChoices remembered;
    const auto document = capture();
    ScriptedSavePanel panel;
    ASSERT_TRUE(document->prepareSavePanel(panel));
    SaveDialogController& accessory = *document->saveDialogController();
    EXPECT_EQ(panel.accessoryView(), accessory.view());
    accessory.viewDidAppear();
    // Every writable type is offered under its title, and PNG is the first choice.
    QStringList titles;
    for (const QVariantMap& item : accessory.allowedTypes())
        titles << item.value("title").toString();
    EXPECT_EQ(titles.size(), ImageDocument::writableTypes().size());
    EXPECT_TRUE(titles.contains(QStringLiteral("png - (PNG image)")))
        << titles.join(", ").toStdString();
    EXPECT_EQ(accessory.saveType(), key(DocumentFileTypes::kPNGType));

    // Tab 0 means no options, with the tab view hidden; TIFF uses tab 1 and the two JPEG types tab
    // 2. An empty extension list or a null name leaves that check out for the row. PNG comes last,
    // right after PDF, so the pass also shows that PDF's message and extension go away again.
    const struct {
        const char* type;
        int tab;
        QStringList extensions;
        const char* name;
        bool pdfMessage;
    } cases[] = {
        {DocumentFileTypes::kJPEGType, 2, {"jpg", "jpeg", "jpe"}, "Capture.jpg", false},
        {DocumentFileTypes::kJPEG2000Type, 2, {}, nullptr, false},
        {DocumentFileTypes::kTIFFType, 1, {}, "Capture.tiff", false},
        {DocumentFileTypes::kBMPType, 0, {}, "Capture.bmp", false},
        {DocumentFileTypes::kGIFType, 0, {}, "Capture.gif", false},
        {ImageDocument::kPDFType, 0, {"pdf"}, "Capture.pdf", true},
        {DocumentFileTypes::kPNGType, 0, {"png"}, "Capture.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each row starts from the same name; otherwise the expected extension would depend on
        // what the row before left in the field.
        panel.setNameFieldStringValue(QStringLiteral("Capture.png"));
        selectType(accessory, key(c.type));
        EXPECT_EQ(accessory.saveTab(), c.tab);
        EXPECT_EQ(accessory.optionsTab()->isHidden(), c.tab == 0);
        if (!c.extensions.isEmpty()) {
            EXPECT_EQ(panel.allowedFileTypes(), c.extensions);
        }
        if (c.name) {
            EXPECT_EQ(panel.nameFieldStringValue(), QString::fromLatin1(c.name));
        }
        EXPECT_EQ(panel.message(),
                  c.pdfMessage ? QString::fromUtf8(SaveDialogController::kPDFMessage) : QString());
        // The choice is remembered, and known to the document, as soon as it is made, without any
        // save.
        EXPECT_EQ(defaults().stringForKey(key(MediaDocument::kPreviousSaveFileTypeKey)),
                  key(c.type));
        EXPECT_EQ(document->savePanelSaveType(), key(c.type));
    }
    // The titles the pop-up shows are those the transformers give.
    const auto array = Platform::ValueTransformer::named(QStringLiteral("HumanReadableUTIArray"));
    // The transformer is looked up by name and used through the pointer below, so a missing one
    // has to end the test here.
    ASSERT_TRUE(array);
    EXPECT_EQ(
        array->transformedValue(QStringList{key(DocumentFileTypes::kJPEGType)}).toStringList(),
        QStringList{QStringLiteral("jpg - (JPEG image)")});
}

// The preferences are filled before the capture and its panel exist, since the remembered values
// are taken up on the way to the panel. Afterwards the test moves the controls and setters and
// compares the document with the preferences after each step.
TEST(SaveAccessory, QualityCompressionRetinaAndRememberedChoices) {
    RememberedChoices remembered;
    int beeps = 0;
    // The handler holds a reference to the local counter and belongs to the whole process, so the
    // last line of the test takes it off again.
    ControlFormatterErrorHandler::setBeepHandler([&] { ++beeps; });

    // Remembered choices reach the document, the compression read as the document keeps it,
    // and a type not offered falls back to PNG.
    defaults().setDouble(0.4, key(MediaDocument::kPreviousSaveQualityKey));
    // A stored 2 arrives in the document as 1, the value for no compression, as checked below.
    defaults().setInteger(2, key(MediaDocument::kPreviousSaveCompressionKey));
    defaults().setObject(QStringLiteral("public.heic"),
                         key(MediaDocument::kPreviousSaveFileTypeKey));
    const auto document = capture();
    ScriptedSavePanel panel;
    document->prepareSavePanel(panel);
    SaveDialogController& accessory = *document->saveDialogController();
    EXPECT_DOUBLE_EQ(document->saveQuality(), 0.4);
    EXPECT_EQ(document->saveCompression(), 1u);
    accessory.viewDidAppear();
    EXPECT_EQ(accessory.saveType(), key(DocumentFileTypes::kPNGType));
    EXPECT_EQ(accessory.selectionButton()->currentText(), QStringLiteral("png - (PNG image)"));

    // 75 % is a quality of 0.75 (the percent setter does not remember it; the controls do).
    accessory.setSaveQualityPercent(75);
    EXPECT_DOUBLE_EQ(document->saveQuality(), 0.75);
    EXPECT_DOUBLE_EQ(accessory.saveQuality(), 0.75);
    EXPECT_DOUBLE_EQ(defaults().doubleForKey(key(MediaDocument::kPreviousSaveQualityKey)), 0.4);
    // The percent setter moves the slider too, so the control and the document agree although the
    // preference still says 0.4.
    EXPECT_EQ(accessory.qualitySlider()->value(), 75);
    // Moving the slider takes the path of a control: 60 becomes 0.6 in the document and in the
    // preference.
    accessory.qualitySlider()->setValue(60);
    EXPECT_DOUBLE_EQ(document->saveQuality(), 0.6);
    EXPECT_DOUBLE_EQ(defaults().doubleForKey(key(MediaDocument::kPreviousSaveQualityKey)), 0.6);
    // A quality typed outside 0–100 % is taken at the limit, with the formatter's beep.
    accessory.qualityField()->setText(QStringLiteral("150"));
    // The text counts once it is committed. 150 is then cut to 100 %, a quality of 1.0, and the
    // formatter beeps once.
    accessory.qualityField()->commitEditing();
    EXPECT_DOUBLE_EQ(document->saveQuality(), 1.0);
    EXPECT_EQ(beeps, 1);
    accessory.setSaveQuality(-3);
    EXPECT_DOUBLE_EQ(document->saveQuality(), 0.0);

    // The compression pop-up offers exactly none, LZW and PackBits.
    QList<unsigned> offered;
    for (int i = 0; i < accessory.compressionButton()->count(); ++i)
        offered << accessory.compressionButton()->itemData(i).toUInt();
    EXPECT_EQ(offered, (QList<unsigned>{1, 5, 32773}));
    // The preference keeps the compression value itself, here 32773, and not its position in the
    // pop-up.
    accessory.setSaveCompression(32773);
    EXPECT_EQ(document->saveCompression(), 32773u);
    EXPECT_EQ(defaults().integerForKey(key(MediaDocument::kPreviousSaveCompressionKey)), 32773);

    // A capture of scale 1 has no Retina box, and its accessory is shorter by it.
    selectType(accessory, key(DocumentFileTypes::kJPEGType));
    // Measured with JPEG chosen, so the options are part of the height. The Retina accessory is
    // measured with the same type, which leaves the box as the one difference between the two.
    const int plainHeight = accessory.accessoryViewHeight();
    EXPECT_TRUE(accessory.retinaCheckbox()->isHidden());
    const auto retina = capture(QSize(80, 60), 2);
    ScriptedSavePanel retinaPanel;
    retina->prepareSavePanel(retinaPanel);
    SaveDialogController& retinaAccessory = *retina->saveDialogController();
    retinaAccessory.viewDidAppear();
    selectType(retinaAccessory, key(DocumentFileTypes::kJPEGType));
    EXPECT_FALSE(retinaAccessory.retinaCheckbox()->isHidden());
    EXPECT_EQ(retinaAccessory.accessoryViewHeight() - plainHeight,
              retinaAccessory.retinaCheckbox()->sizeHint().height());
    // No options: shorter again by the options.
    selectType(retinaAccessory, key(DocumentFileTypes::kPNGType));
    // The right side is the height this accessory had with JPEG, options and box together. PNG has
    // no options, so the accessory must now be lower than that.
    EXPECT_LT(retinaAccessory.accessoryViewHeight(),
              plainHeight + retinaAccessory.retinaCheckbox()->sizeHint().height());
    // The box decides the downsampling.
    retinaAccessory.retinaCheckbox()->setChecked(true);
    EXPECT_TRUE(retina->shouldDownsample());
    retinaAccessory.retinaCheckbox()->setChecked(false);
    EXPECT_FALSE(retina->shouldDownsample());
    // Taken off before `beeps` goes out of scope; a later beep would otherwise write to a dead
    // variable.
    ControlFormatterErrorHandler::setBeepHandler({});
}

// Writes one capture again and again with different settings and judges each file by its bytes:
// the type found in the data, the size, two pixels, and for TIFF and JPEG the compression or the
// tables in the file.
TEST(SaveAccessory, EveryWritableTypeIsWrittenAndReadsBack) {
    RememberedChoices remembered;
    TestSupport::TemporaryFolder folder;
    const auto document = capture(QSize(80, 60));
    // Pixels (y-down) inside the red rectangle and on the blue background.
    const QPoint red(20, 60 - 20), blue(70, 10);
    // The tolerance is the difference allowed in each colour channel. It is 0 for PNG, TIFF and
    // BMP, which must give the exact colours back; GIF with its palette and the JPEG types get
    // some room, the JPEG of quality 0.3 the most.
    const struct {
        const char* type;
        const char* extension;
        unsigned compression;
        double quality;
        int tolerance;
    } cases[] = {
        {DocumentFileTypes::kPNGType, "png", 1, 0.9, 0},
        {DocumentFileTypes::kJPEGType, "jpg", 1, 0.3, 40},
        {DocumentFileTypes::kJPEGType, "jpeg", 1, 0.9, 16},
        {DocumentFileTypes::kTIFFType, "tiff", 1, 0.9, 0},
        {DocumentFileTypes::kTIFFType, "tiff", 5, 0.9, 0},
        {DocumentFileTypes::kTIFFType, "tiff", 32773, 0.9, 0},
        {DocumentFileTypes::kBMPType, "bmp", 1, 0.9, 0},
        {DocumentFileTypes::kGIFType, "gif", 1, 0.9, 24},
        {DocumentFileTypes::kJPEG2000Type, "jp2", 1, 0.9, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.compression) + " " +
                     std::to_string(c.quality));
        document->setSaveCompression(c.compression);
        document->setSaveQuality(c.quality);
        // Rows with the same extension share a path, so the second and third TIFF are written over
        // the one before.
        const QString path =
            folder.file(QStringLiteral("Export.") + QString::fromLatin1(c.extension));
        Error error;
        ASSERT_TRUE(document->writeToURL(path, key(c.type), &error))
            << error.description().toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        EXPECT_EQ(Platform::ImageCodecs::typeIdentifierOfData(data), key(c.type));
        const auto decoded = Platform::ImageCodecs::read(data, &error);
        ASSERT_TRUE(decoded) << error.description().toStdString();
        const QImage image = decoded->bitmap.image();
        // Ends the test on a wrong size, since the pixels read below might then lie outside the
        // image.
        ASSERT_EQ(image.size(), QSize(80, 60));
        const auto near = [&](QPoint at, QColor expected) {
            const QColor got = image.pixelColor(at);
            return std::abs(got.red() - expected.red()) <= c.tolerance &&
                   std::abs(got.green() - expected.green()) <= c.tolerance &&
                   std::abs(got.blue() - expected.blue()) <= c.tolerance;
        };
        EXPECT_TRUE(near(red, QColor(220, 30, 30))) << image.pixelColor(red).name().toStdString();
        EXPECT_TRUE(near(blue, QColor(20, 40, 200))) << image.pixelColor(blue).name().toStdString();
        if (key(c.type) == key(DocumentFileTypes::kTIFFType)) {
            EXPECT_EQ(tiffCompression(data), int(c.compression));
        }
        if (key(c.type) == key(DocumentFileTypes::kJPEGType)) {
            // The pixel tolerance alone would let a wrong quality pass. The tables are therefore
            // compared with those of a JPEG written by Qt at the same percentage: 0.3 is compared
            // with 30 and 0.9 with 90.
            EXPECT_EQ(TestSupport::jpegTables(data),
                      TestSupport::jpegTables(TestSupport::qtJPEG(int(c.quality * 100))));
        }
    }
    // PDF: one page of the canvas size.
    const QString pdfPath = folder.file(QStringLiteral("Export.pdf"));
    Error error;
    ASSERT_TRUE(document->writeToURL(pdfPath, key(ImageDocument::kPDFType), &error));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.pagePointSize(0), QSizeF(80, 60));
}

namespace {

// An autosave folder, the editor's hooks and a scripted save panel for the test's lifetime.
struct SavingEditor {
    // Declared first, so it clears the preferences before the constructor's body sets the folder,
    // and clears them again after the other members are gone. `root` likewise has to stand before
    // the two paths made from it.
    RememberedChoices remembered;
    TestSupport::TemporaryFolder root;
    QString autosave = root.file(QStringLiteral("Autosaved Captures"));
    QString pictures = root.file(QStringLiteral("Pictures"));
    // Documents the editor was asked to open beside the saved one; the list keeps them alive for
    // the test to look at.
    QList<std::shared_ptr<ImageDocument>> added;
    // `saveAs` takes a rise in this count, together with `isSaving`, as the sign that a save has
    // ended.
    int titleUpdates = 0;
    // The name the next panel answers. It is read when the panel runs, not when it is made; empty
    // means cancel.
    QString chosen;
    // Borrowed: the panel belongs to whoever received it from the maker and may be gone after the
    // save. The tests compare it with null and do not look inside.
    ScriptedSavePanel* lastPanel = nullptr;

    // Installs hooks that are shared by the whole process and mostly point back to this object, so
    // one such editor may exist at a time and it must stay where it was built.
    SavingEditor() {
        QDir().mkpath(autosave);
        QDir().mkpath(pictures);
        MediaDocument::setAutosaveFolderProvider([p = autosave] { return p; });
        ImageDocument::EditorHooks hooks;
        hooks.addDocumentAfterSelected = [this](const std::shared_ptr<ImageDocument>& document,
                                                bool) { added.append(document); };
        hooks.updateEditorWindowTitle = [this](ImageDocument&) { ++titleUpdates; };
        ImageDocument::setEditorHooks(hooks);
        MediaDocument::setSavePanelMaker([this] {
            auto panel = std::make_unique<ScriptedSavePanel>();
            lastPanel = panel.get();
            // Joins the typed name to the folder the panel shows, or to `pictures` when it shows
            // none, so the answer also depends on the folder the document gave the panel.
            panel->choose = [this](ScriptedSavePanel& shown) {
                return chosen.isEmpty()
                           ? QString()
                           : QDir(shown.directoryURL().isEmpty() ? pictures : shown.directoryURL())
                                 .filePath(chosen);
            };
            return panel;
        });
        // Each alert gets a default answer at once instead of waiting for a user, and stays in the
        // recorded list for the tests to read.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
        defaults().setObject(pictures, key(MediaDocument::kPreviousSaveFolderKey));
    }
    // Runs before the members are destroyed, so no hook is left pointing at them. It also removes
    // hooks a test has added on top.
    ~SavingEditor() {
        Platform::Alert::setTestScript({});
        MediaDocument::setSavePanelMaker({});
        ImageDocument::setEditorHooks({});
        MediaDocument::setAutosaveFolderProvider({});
    }
    // A capture kept as an unsaved project in the autosave folder.
    std::shared_ptr<ImageDocument> unsavedCapture(const QString& name) {
        auto document = capture();
        const QString path = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
        Error error;
        // EXPECT, because the fatal ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(document->writeToURL(path, key(DocumentFileTypes::kProjectType), &error));
        // Ties the document to the project just written; `saveAs` then starts from a document that
        // already has a file in the autosave folder.
        document->setFileURL(path);
        document->setFileType(key(DocumentFileTypes::kProjectType));
        return document;
    }
    // Save As with the name `name` typed, waiting for the write.
    void saveAs(ImageDocument& document, const QString& name) {
        chosen = name;
        // Read before the save starts, since the title may be updated before `saveDocumentAs`
        // returns; a count taken afterwards could wait for an update that has already come.
        const int before = titleUpdates;
        document.saveDocumentAs();
        // A cancelled panel brings no title update to wait for. A failed save does go through the
        // wait, so it too has to update the title and leave `isSaving`.
        if (!name.isEmpty()) {
            EXPECT_TRUE(TestSupport::waitUntil(
                [&] { return titleUpdates > before && !document.isSaving(); }));
        }
    }
};

} // namespace

// Saves four captures through one editor: under a new name, under a name already in use, under a
// name with an unknown extension, and with the panel cancelled. The order matters, as the second
// save needs the files of the first.
TEST(SaveAs, TheTypedNamesExtensionChoosesTheFormatAndTheProjectStaysUnderTheNewName) {
    SavingEditor editor;
    const auto document = editor.unsavedCapture(QStringLiteral("2026-12-27_09-00-00"));
    editor.saveAs(*document, QStringLiteral("Shot.jpg"));
    // The panel opened in the folder last used, with the document's name, and JPEG chosen
    // from the name.
    ASSERT_TRUE(editor.lastPanel);
    const QString jpeg = QDir(editor.pictures).filePath(QStringLiteral("Shot.jpg"));
    EXPECT_EQ(document->fileURL(), jpeg);
    EXPECT_EQ(document->fileType(), key(DocumentFileTypes::kJPEGType));
    EXPECT_EQ(Platform::ImageCodecs::typeIdentifierOfData(TestSupport::readFile(jpeg)),
              key(DocumentFileTypes::kJPEGType));
    // The project was renamed after the new name, and opened beside it.
    const QString project = QDir(editor.autosave).filePath(QStringLiteral("Shot.vistproj"));
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_FALSE(QFileInfo::exists(
        QDir(editor.autosave).filePath(QStringLiteral("2026-12-27_09-00-00.vistproj"))));
    // Must hold before `first()` is used. The saved document now stands for the JPEG, so the
    // renamed project is opened as a document of its own.
    ASSERT_EQ(editor.added.size(), 1);
    EXPECT_EQ(editor.added.first()->fileURL(), project);
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());

    // A second capture saved under the same name: its project keeps its own name, the JPEG
    // it asked to replace is replaced (the panel asked the user).
    const auto second = editor.unsavedCapture(QStringLiteral("2026-12-27_09-05-00"));
    editor.saveAs(*second, QStringLiteral("Shot.jpg"));
    EXPECT_EQ(second->fileURL(), jpeg);
    // Shot.vistproj already belongs to the first capture, and a project, unlike the JPEG, must not
    // be written over.
    EXPECT_TRUE(QFileInfo::exists(
        QDir(editor.autosave).filePath(QStringLiteral("2026-12-27_09-05-00.vistproj"))));

    // A name without a known extension takes the format chosen in the accessory.
    const auto third = editor.unsavedCapture(QStringLiteral("2026-12-27_09-10-00"));
    // The JPEG saves above have changed the remembered type, so TIFF is set right before the panel
    // opens. The unknown extension stays part of the name, and the new one is added after it:
    // Notes.draft becomes Notes.draft.tiff.
    defaults().setObject(key(DocumentFileTypes::kTIFFType),
                         key(MediaDocument::kPreviousSaveFileTypeKey));
    editor.saveAs(*third, QStringLiteral("Notes.draft"));
    EXPECT_EQ(third->fileURL(), QDir(editor.pictures).filePath(QStringLiteral("Notes.draft.tiff")));
    EXPECT_EQ(third->fileType(), key(DocumentFileTypes::kTIFFType));

    // A cancelled panel saves nothing.
    const auto fourth = editor.unsavedCapture(QStringLiteral("2026-12-27_09-15-00"));
    const QString before = fourth->fileURL();
    editor.saveAs(*fourth, QString());
    EXPECT_EQ(fourth->fileURL(), before);
}

// Makes file creation and writing fail in the target folder, once for each error, and checks what
// is left on the disk, what the alert says and what the document still points to.
TEST(SaveAs, AFailedWriteLeavesTheOldFileWholeAndSaysWhyInOneAlert) {
    SavingEditor editor;
    const QString png = QDir(editor.pictures).filePath(QStringLiteral("Kept.png"));
    // The content need not be a PNG, as it is compared byte for byte; any write that reached the
    // file would show.
    TestSupport::writeFile(png, QByteArray("the old file"));
    const struct {
        int error;
        const char* says;
    } faults[] = {{EACCES, "“Pictures”"}, {ENOSPC, "isn’t enough space"}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.says);
        Platform::ScopedFileFaults scoped;
        // The faults are limited to the pictures folder. The project goes to the autosave folder
        // beside it, so `unsavedCapture` can still write while they are active.
        Platform::FileFaults::inject(Platform::FileOperation::Create, fault.error, editor.pictures);
        Platform::FileFaults::inject(Platform::FileOperation::Write, fault.error, editor.pictures);
        Platform::Alert::clearRecordedAlerts();
        const auto document = editor.unsavedCapture(QStringLiteral("2026-12-27_10-00-00"));
        const QString project = document->fileURL();
        editor.saveAs(*document, QStringLiteral("Kept.png"));
        // Waited for separately, as the alert may come after the save has ended.
        ASSERT_TRUE(
            TestSupport::waitUntil([] { return !Platform::Alert::recordedAlerts().isEmpty(); }));
        const auto alerts = Platform::Alert::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE((alerts.first().messageText + alerts.first().informativeText)
                        .contains(QString::fromUtf8(fault.says)))
            << alerts.first().informativeText.toStdString();
        EXPECT_EQ(TestSupport::readFile(png), QByteArray("the old file"));
        // Hidden files are listed too, so a temporary file left by the failed write would be
        // found.
        EXPECT_EQ(QDir(editor.pictures).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Kept.png"});
        // The document is still the capture, its project where it was.
        EXPECT_EQ(document->fileURL(), project);
        EXPECT_TRUE(QFileInfo::exists(project));
        // The next pass creates its project under the same name and should start without it.
        QFile::remove(project);
    }
}

// Counts the calls of the close hook over two exports to PDF: first a document read from a PNG
// file, then an unsaved capture.
TEST(SaveAs, AnExportToPDFConvertsTheImageAndClosesOnlyACapture) {
    SavingEditor editor;
    int closed = 0;
    // Adds to a copy of the hooks already set. A fresh set would lose the title hook, and `saveAs`
    // would wait in vain.
    auto hooks = ImageDocument::editorHooks();
    hooks.closeDocument = [&](ImageDocument&) { ++closed; };
    ImageDocument::setEditorHooks(hooks);
    // A document opened from a PNG file, exported as a PDF: the picture goes on, nothing closes.
    const QString png = QDir(editor.pictures).filePath(QStringLiteral("Plain.png"));
    {
        const auto source = capture();
        Error error;
        ASSERT_TRUE(source->writeToURL(png, key(DocumentFileTypes::kPNGType), &error));
    }
    auto opened = std::make_shared<ImageDocument>();
    Error error;
    ASSERT_TRUE(opened->initWithContentsOfURL(png, key(DocumentFileTypes::kPNGType), &error));
    editor.saveAs(*opened, QStringLiteral("Plain.pdf"));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(QDir(editor.pictures).filePath(QStringLiteral("Plain.pdf"))),
              QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    // Checked before the second export, so the single close counted at the end must come from the
    // capture.
    EXPECT_EQ(closed, 0);
    // A capture exported as a PDF leaves the editor.
    const auto unsaved = editor.unsavedCapture(QStringLiteral("2026-12-27_11-00-00"));
    editor.saveAs(*unsaved, QStringLiteral("Capture.pdf"));
    EXPECT_EQ(closed, 1);
}

// Prints the same view twice into PDF files, fitted and unfitted, then counts the pages with qpdf
// and looks at rendered pixels to see where the picture lies.
TEST(Printing, ATallCaptureGoesOnOnePageWhenFittedElseOnAsManyAsItsHeightNeeds) {
    RememberedChoices remembered;
    TestSupport::TemporaryFolder folder;
    const auto document = capture(QSize(600, 3000));
    EditorPrintView view(document->canvasRect(), document, Platform::Color::fromQColor(Qt::white),
                         1);
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                         QPageLayout::Point);
    const QSizeF page = a4.paintRect(QPageLayout::Point).size();
    // A4 is 595 points wide: 600 shrinks to it and the height runs over 3000 × 595 / 600 / 842.
    const double scale = page.width() / 600;
    // With a page of 595 × 842 points the height becomes 3000 × 595 / 600 = 2975 points, or 3.53
    // pages, so four are needed.
    const int expectedPages = int(std::ceil(3000 * scale / page.height()));
    // With one expected page the two modes could not be told apart.
    ASSERT_GT(expectedPages, 1);
    for (const bool fit : {true, false}) {
        SCOPED_TRACE(fit ? "fit" : "pages");
        view.setFitToPage(fit);
        const QString path =
            folder.file(fit ? QStringLiteral("fit.pdf") : QStringLiteral("pages.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setFullPage(true);
        printer.setPageLayout(a4);
        ASSERT_TRUE(view.printToPrinter(printer));
        EXPECT_EQ(qpdfPages(path), fit ? 1 : expectedPages);
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
        // Rendered at one pixel per point, so positions in points serve as pixel positions below.
        const QImage first = pdf.render(0, page.toSize());
        const int middle = first.height() / 2;
        // The capture's blue, as against the empty page.
        const auto picture = [](const QColor& c) {
            // The capture's blue (20, 40, 200) passes. White fails on its red of 255, and a page
            // rendered without a background fails on alpha.
            return c.alpha() > 200 && c.blue() > 150 && c.red() < 100;
        };
        // Fitted by height, the picture is 600 × 842 / 3000, about 168 points wide, and covers
        // roughly x 213 to 382. The samples 10 pixels from either side lie well outside it.
        if (fit) {
            // Centred: empty left and right of the narrowed picture, the picture in the middle.
            EXPECT_FALSE(picture(first.pixelColor(10, middle)));
            EXPECT_FALSE(picture(first.pixelColor(first.width() - 10, middle)));
            EXPECT_TRUE(picture(first.pixelColor(first.width() / 2, middle)));
        } else {
            // The width fitted: the picture reaches both sides and starts at the top.
            EXPECT_TRUE(picture(first.pixelColor(2, 3)));
            EXPECT_TRUE(picture(first.pixelColor(first.width() - 3, middle)));
            // The red rectangle near the canvas's bottom is on the last page.
            const QImage last = pdf.render(pdf.pageCount() - 1, page.toSize());
            // Where the last page begins, in canvas points from the top: three full pages of 842
            // divided by the scale give about 2547.
            const double lastTop = (expectedPages - 1) * page.height() / scale;
            // The rectangle's middle is 20 above the bottom, so 2980 from the top. Less the 2547
            // of the earlier pages and scaled, that is row 429 of the last page.
            const int y = int(((3000 - 20) - lastTop) * scale);
            EXPECT_GT(last.pixelColor(int(20 * scale), y).red(), 150) << y;
        }
    }
    // The options' choice is the view's while there are options; they start from the
    // preference and their summary follows them.
    defaults().setBool(true, key(VistrelPrintOptions::kFitToOnePageKey));
    VistrelPrintOptions options;
    EXPECT_TRUE(options.fitToPage());
    EXPECT_EQ(options.localizedSummaryItems().first().value("description").toString(),
              QStringLiteral("On"));
    options.fitToPageCheckbox()->setChecked(false);
    EXPECT_EQ(options.localizedSummaryItems().first().value("description").toString(),
              QStringLiteral("Off"));
    // The box writes its state back to the preference, which was true when the options were made.
    EXPECT_FALSE(defaults().boolForKey(key(VistrelPrintOptions::kFitToOnePageKey)));
}

// Prints a view that was given a rectangle but neither document nor colour, then reports one
// failed and one successful print to the view and counts the usage events.
TEST(Printing, APrintWithoutDocumentLogsAndPrintsEmptyPagesAndOnlySuccessCounts) {
    TestSupport::TemporaryFolder folder;
    // Stands before the print, so the message logged while drawing is caught.
    TestSupport::LogCapture log;
    EditorPrintView empty(QRectF(0, 0, 100, 100));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(QStringLiteral("empty.pdf")));
    EXPECT_TRUE(empty.printToPrinter(printer));
    EXPECT_TRUE(
        log.contains(QStringLiteral("EditorPrintView drawRect - editordocument and/or background "
                                    "color never set, NOT DRAWING ANYTHING")));
    // Drops whatever was recorded earlier, so the count below comes from the two calls that
    // follow.
    DataCollector::sharedDataCollector().clearRecordedEvents();
    empty.printOperationDidRun(false);
    empty.printOperationDidRun(true);
    int used = 0;
    for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
        if (event.key == QLatin1String("Print Used") && event.category == QLatin1String("Editor"))
            ++used;
    // Two runs were reported and one event is expected: the call with false must record nothing.
    EXPECT_EQ(used, 1);
}
