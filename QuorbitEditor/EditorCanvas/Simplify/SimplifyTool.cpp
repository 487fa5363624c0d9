/*
 * Implements the tool that creates placeholders and keeps a four-colour palette in the document's
 * tool data. Palette reads go through paletteDocument, which prefers the canvas handed over by
 * willEditPropertiesUsingImageController and otherwise uses the tool's own. Public colour writes
 * pass a gate that is open only between that call and didEditProperties, then reach
 * writeDocumentColor, which stores the value, makes placeholders redraw, notifies observers and
 * registers the inverse. The dominant colour search feeds the same path asynchronously, so its
 * result is checked again on arrival.
 */
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyUndoSteps.h"

#include <QCoreApplication>
#include <QTimer>

#include <limits>

namespace {

// Not an owner: the constructor sets it and the destructor clears it.
SimplifyTool* g_instance = nullptr;

// A function-local static, so the callback can be set before a tool exists. It is returned by
// reference because setTriggerInAppMessage assigns through it.
SimplifyTool::TriggerInAppMessage& inAppTrigger() {
    static SimplifyTool::TriggerInAppMessage trigger;
    return trigger;
}

// Made once: every placeholder made reads its colours by these keys. A slot outside the
// four names no stored value.
const QString& paletteKey(int index) {
    static const QString keys[] = {QStringLiteral("paletteColor1"), QStringLiteral("paletteColor2"),
                                   QStringLiteral("paletteColor3"), QStringLiteral("paletteColor4"),
                                   QString()};
    return keys[index >= 0 && index < 4 ? index : 4];
}

// The same string names the tool and is the key of its entry in the document's toolData, so
// changing it would cut documents off from their stored palette.
QString toolName() {
    return QString::fromLatin1(SimplifyTool::kToolName);
}

std::shared_ptr<SimplifyGraphic> simplifyOf(const std::shared_ptr<ShapeGraphic>& object) {
    return std::dynamic_pointer_cast<SimplifyGraphic>(object);
}

} // namespace

// The comma expression registers the default style before the base class is constructed, so the
// default is in place by the time any settings are read. That works only because
// registerDefaultStyle is static and needs no finished object.
SimplifyTool::SimplifyTool()
    : StyleObjectTool(
          (registerDefaultStyle(),
           Description{ShapeGraphic::ToolSimplify, toolName(), QStringLiteral("Simplify"),
                       QStringLiteral("Simplify"), QString::fromLatin1(kSettingsKey),
                       QStringLiteral("SimplifyGraphic"), QStringLiteral("editor-simplifyTool"),
                       QStringLiteral("HELP_SIMPLIFY"),
                       QStringLiteral("Simplify an image with objects to cover text "
                                      "and graphics"),
                       QStringLiteral("SimplifyCursor"), QPointF(9, 9), 2,
                       [](const QPointF& p) {
                           auto g = std::make_shared<SimplifyGraphic>();
                           g->setCenterPoint(p);
                           return g;
                       },
                       0})) {
    setClassName(QStringLiteral("SimplifyTool"));
    m_allowsFill = true;
    g_instance = this;
    loadSettings();
}

SimplifyTool::~SimplifyTool() {
    // With two tools alive the later one holds the pointer, so destroying the earlier one must not
    // clear it.
    if (g_instance == this)
        g_instance = nullptr;
}

SimplifyTool* SimplifyTool::instance() {
    return g_instance;
}

void SimplifyTool::registerDefaultStyle() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(kSettingsKey);
    // Further tools stop here, so the style is built and archived only until a registration has
    // succeeded.
    if (defaults.registeredDefaults().contains(key))
        return;
    const auto style = std::make_shared<SimplifyGraphic>();
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(style));
    if (!data.isEmpty())
        defaults.registerDefaults({{key, data}});
}

const Platform::Color& SimplifyTool::initialColor() {
    static const Platform::Color grey =
        Platform::Color::rgb(146.0 / 255, 146.0 / 255, 146.0 / 255, 1);
    return grey;
}

bool SimplifyTool::sameColor(const Platform::Color& a, const Platform::Color& b) {
    return ShapeGraphic::isEqualToColor(a, b);
}

// The panel's canvas is held weakly. Once it is gone or has been reset, the tool's own canvas
// takes over, so the palette document can change between two calls.
std::shared_ptr<ImageController> SimplifyTool::paletteImageController() const {
    if (auto canvas = m_lastImageController.lock())
        return canvas;
    return imageController();
}

std::shared_ptr<ImageDocument> SimplifyTool::paletteDocument() const {
    const auto canvas = paletteImageController();
    return canvas ? canvas->document() : nullptr;
}

// Returns a copy, so changing the result does not reach the document. Writers edit their own copy
// and insert it back into toolData. A missing document or entry gives an empty map.
QVariantMap SimplifyTool::simplifyData() const {
    const auto document = paletteDocument();
    if (!document || !document->docData())
        return {};
    return document->docData()->toolData().value(toolName()).toMap();
}

std::optional<Platform::Color> SimplifyTool::documentColorForKey(const QString& key) const {
    const QVariant value = simplifyData().value(key);
    // The stored type must match exactly. A value of another type counts as unset instead of being
    // converted to a colour.
    if (value.metaType() == QMetaType::fromType<Platform::Color>())
        return value.value<Platform::Color>();
    return std::nullopt;
}

Platform::Color SimplifyTool::paletteColor(int index) const {
    return documentColorForKey(paletteKey(index)).value_or(initialColor());
}

QList<Platform::Color> SimplifyTool::paletteColors() const {
    return {paletteColor(0), paletteColor(1), paletteColor(2), paletteColor(3)};
}

void SimplifyTool::setPaletteColor(int index, const Platform::Color& color) {
    if (index >= 0 && index < 4)
        setDocumentColor(color, paletteKey(index));
}

// The access gate sits here and not in writeDocumentColor, which takes its document as an argument
// and so does not depend on the panel being open.
void SimplifyTool::setDocumentColor(const std::optional<Platform::Color>& color,
                                    const QString& key) {
    if (m_accessToDocData)
        writeDocumentColor(paletteDocument(), color, key);
}

// Stores the colour, or removes the key for nullopt, so that the slot reads as unset again. The
// previous state is captured first in the same form, which lets the inverse restore an unset slot
// as unset and not as an explicit grey. Equal values are not filtered out: writing the same colour
// again still notifies and registers a step.
void SimplifyTool::writeDocumentColor(const std::shared_ptr<ImageDocument>& document,
                                      const std::optional<Platform::Color>& color,
                                      const QString& key) {
    if (!document || !document->docData())
        return;
    QVariantMap& toolData = document->docData()->toolData();
    QVariantMap simplify = toolData.value(toolName()).toMap();
    const QVariant oldValue = simplify.value(key);
    const std::optional<Platform::Color> old =
        oldValue.metaType() == QMetaType::fromType<Platform::Color>()
            ? std::optional<Platform::Color>(oldValue.value<Platform::Color>())
            : std::nullopt;
    if (color)
        simplify.insert(key, QVariant::fromValue(*color));
    else
        simplify.remove(key);
    // The map must be back in the document before the calls below, because placeholders, observers
    // and the warning all read the palette from there.
    toolData.insert(toolName(), simplify);
    placeholdersLookChanged(document);
    postValueChange(key);
    refreshNoColorsWarning();
    if (auto* undo = document->undoManager()) {
        // Registered after placeholdersLookChanged, which switches registration off and on again
        // around its reports. This also happens while an undo is running; only the action name is
        // then left alone.
        undo->registerStep(this, std::make_unique<PaletteColorStep>(*this, document, key, old));
        if (!undo->isUndoing())
            undo->setActionName(Platform::tr(QStringLiteral("Localizable"),
                                             QStringLiteral("Set Grouped Object Color")));
    }
}

// An unset slot and one explicitly set to the initial grey look the same here, so a palette of
// four chosen greys also counts as default.
bool SimplifyTool::paletteColorsAreDefaultColors() const {
    for (int i = 0; i < 4; ++i)
        if (!sameColor(paletteColor(i), initialColor()))
            return false;
    return true;
}

QList<Platform::Color> SimplifyTool::colors() const {
    QList<Platform::Color> list = paletteColors();
    // The bound is the fixed 4 and not the list's size, which grows in the loop. Index i + 4 ends
    // up as the paler form of index i.
    for (int i = 0; i < 4; ++i)
        list.append(lowSaturationForColor(list.at(i)));
    return list;
}

// Halves the HSV saturation and keeps hue, value and alpha: saturation 0.8 becomes 0.4. Greys have
// saturation 0 and come out unchanged.
Platform::Color SimplifyTool::lowSaturationForColor(const Platform::Color& color) {
    const QColor c = color.toQColor().toHsv();
    // Qt reports a negative hue for colours without one. Hue 0 stands in for it, which has no
    // visible effect at saturation 0.
    const QColor low = QColor::fromHsvF(c.hsvHueF() < 0 ? 0 : c.hsvHueF(), c.hsvSaturationF() / 2.0,
                                        c.valueF(), c.alphaF());
    return Platform::Color::fromQColor(low.toRgb());
}

void SimplifyTool::postValueChange(const QString& key) {
    Platform::NotificationCenter::defaultCenter().post(key, this);
}

// Posts every name whether or not its value changed, since switching to another canvas can change
// all the palette values at once without a write.
void SimplifyTool::notifyObservers() {
    for (int i = 0; i < 4; ++i)
        postValueChange(paletteKey(i));
    postValueChange(QStringLiteral("animateProgressIndicator"));
    postValueChange(QStringLiteral("hideProgressIndicator"));
}

// Both flags are stored before the first post, so an observer that reads the two together never
// sees half of a change.
void SimplifyTool::setProgress(bool animate, bool hide) {
    m_animateProgress = animate;
    m_hideProgress = hide;
    postValueChange(QStringLiteral("animateProgressIndicator"));
    postValueChange(QStringLiteral("hideProgressIndicator"));
}

void SimplifyTool::resetProgress() {
    setProgress(false, true);
}

bool SimplifyTool::hideShapeSwitcherProperty() const {
    const auto canvas = paletteImageController();
    bool anySelected = false;
    if (canvas)
        for (const Platform::ObjectRef& selected : canvas->selectedObjects())
            if (const auto graphic = std::dynamic_pointer_cast<SimplifyGraphic>(selected)) {
                anySelected = true;
                if (graphic->isImageType())
                    return true;
            }
    // Any selection without an image kind shows the picker, even one with no placeholder in it.
    // The stored style decides only when nothing is selected or there is no canvas.
    if (anySelected || (canvas && !canvas->selectedObjects().isEmpty()))
        return false;
    const auto stored = simplifyOf(storedObject());
    return stored && stored->isImageType();
}

// Selected objects that are not placeholders are skipped, so a selection made up only of those
// does not hide the controls. With nothing selected, a missing stored style hides them.
bool SimplifyTool::hideTextProperties() const {
    const auto canvas = paletteImageController();
    if (canvas && !canvas->selectedObjects().isEmpty()) {
        for (const Platform::ObjectRef& selected : canvas->selectedObjects())
            if (const auto graphic = std::dynamic_pointer_cast<SimplifyGraphic>(selected))
                if (!graphic->isTextShapeType())
                    return true;
        return false;
    }
    const auto stored = simplifyOf(storedObject());
    return !stored || !stored->isTextShapeType();
}

void SimplifyTool::refreshNoColorsWarning() {
    const bool show = paletteColorsAreDefaultColors() && !documentHasSomethingToSimplify();
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kShowFlattenWarning), this,
        {{QString::fromLatin1(kShowWarningKey), show}});
}

// An empty function switches the message off, as finalize tests the trigger before calling it.
void SimplifyTool::setTriggerInAppMessage(TriggerInAppMessage trigger) {
    inAppTrigger() = std::move(trigger);
}

void SimplifyTool::updatePaletteColors(const QList<Platform::Color>& colors) {
    if (colors.size() != 4)
        return;
    // Each slot goes through setPaletteColor, so each passes the access gate, posts its own change
    // and registers its own inverse.
    for (int i = 0; i < 4; ++i)
        setPaletteColor(i, colors.at(i));
    resetProgress();
    if (const auto document = paletteDocument(); document && document->isUnsavedDoc())
        document->updateChangeCount(Platform::Document::ChangeDone);
}

bool SimplifyTool::simplifyShowOriginal() const {
    return simplifyData().value(QStringLiteral("simplifyShowOriginal")).toBool();
}

// Unlike the palette colours, this setting does not need an active panel and registers no undo
// step; the document's change count is raised directly.
void SimplifyTool::setSimplifyShowOriginal(bool on) {
    const auto document = paletteDocument();
    if (!document || !document->docData())
        return;
    QVariantMap& toolData = document->docData()->toolData();
    QVariantMap simplify = toolData.value(toolName()).toMap();
    // Only a change is counted: switching Auto Simplify off turns it off whatever it was,
    // and a count no undo takes back would leave an undone document marked edited.
    if (simplify.value(QStringLiteral("simplifyShowOriginal")).toBool() == on)
        return;
    simplify.insert(QStringLiteral("simplifyShowOriginal"), on);
    toolData.insert(toolName(), simplify);
    document->updateChangeCount(Platform::Document::ChangeDone);
    placeholdersLookChanged(document);
}

double SimplifyTool::simplifyOpacity() const {
    const QVariant value = simplifyData().value(QStringLiteral("simplifyOpacity"));
    // A missing value fails the conversion just as text that is not a number does, and both give
    // the default of 0.5. A stored 0 converts and is kept.
    bool ok = false;
    const double opacity = value.toDouble(&ok);
    return ok ? opacity : kDefaultOpacity;
}

void SimplifyTool::setSimplifyOpacity(double opacity) {
    const auto document = paletteDocument();
    if (!document || !document->docData())
        return;
    QVariantMap& toolData = document->docData()->toolData();
    QVariantMap simplify = toolData.value(toolName()).toMap();
    // The contains test matters because an unset opacity reads as 0.5. Without it, choosing 0.5 on
    // a fresh document would look like no change and would never be stored.
    if (simplify.contains(QStringLiteral("simplifyOpacity")) && simplifyOpacity() == opacity)
        return;
    simplify.insert(QStringLiteral("simplifyOpacity"), opacity);
    toolData.insert(toolName(), simplify);
    document->updateChangeCount(Platform::Document::ChangeDone);
    placeholdersLookChanged(document);
}

// Call this with a document that is not null, and only after its tool data has been written, since
// the redraw reads the new values from it.
void SimplifyTool::placeholdersLookChanged(const std::shared_ptr<ImageDocument>& document) {
    // Placeholders read the palette and the opacity from the document when drawn, so their
    // own keys do not change with them; the canvas keeps each object's picture until the
    // object reports a change. Each placeholder reports one, and the canvas draws it again.
    // The report is no edit of its own: the document's change above is the one undo step.
    Platform::UndoManager* undo = document->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    const QString key = QStringLiteral("simplifyFillColor");
    for (const Platform::ObjectRef& object : document->objects())
        if (const auto placeholder = std::dynamic_pointer_cast<SimplifyGraphic>(object)) {
            placeholder->willChangeValueForKey(key);
            placeholder->didChangeValueForKey(key);
        }
    // Must match the disable call above, so no early return may be added between them.
    if (undo)
        undo->enableUndoRegistration();
}

// Groups count from 0: group 2 gives the colour stored as paletteColor3. The range check comes
// first, so the narrowing to int cannot lose anything.
std::optional<Platform::Color> SimplifyTool::colorForGroup(qint64 group) const {
    if (group < 0 || group > 3)
        return std::nullopt;
    return paletteColor(int(group));
}

// The first matching slot wins. With an unset palette all four slots hold the same grey, so that
// grey gives group 0.
qint32 SimplifyTool::groupForColor(const Platform::Color& color) const {
    for (int i = 0; i < 4; ++i)
        if (sameColor(color, paletteColor(i)))
            return i;
    return SimplifyGraphic::kUngrouped;
}

// Lines in group 0 take the first palette colour, so their background moves to the second. Any
// other group, including ungrouped, gets the first as background.
Platform::Color SimplifyTool::backgroundTextFillColorForGroup(qint64 group) const {
    return group == 0 ? paletteColor(1) : paletteColor(0);
}

std::optional<Platform::Color>
SimplifyTool::nearestPaletteColor(const Platform::Color& color) const {
    // Without this test the four initial greys would be compared, and a colour would come back
    // even with no document.
    if (!paletteDocument())
        return std::nullopt;
    const QColor target = color.toQColor();
    std::optional<Platform::Color> best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const Platform::Color& candidate : paletteColors()) {
        const QColor c = candidate.toQColor();
        const double dr = c.redF() - target.redF(), dg = c.greenF() - target.greenF(),
                     db = c.blueF() - target.blueF();
        // The squared distance is enough for comparing, and alpha plays no part. For a target of
        // 0.5 grey, the initial grey (about 0.573) scores about 0.016 and black 0.75, so the grey
        // wins. The strict comparison below leaves a tie with the lower index.
        const double distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

// The canvas is set before loadSettings, which may colour the default shape from the palette and
// must find the right document. Observers are told last, when everything they read back belongs to
// the new canvas. Pair this with didEditProperties.
void SimplifyTool::willEditPropertiesUsingImageController(
    const std::shared_ptr<ImageController>& canvas) {
    m_accessToDocData = true;
    m_lastImageController = canvas;
    loadSettings();
    notifyObservers();
}

void SimplifyTool::didEditProperties() {
    // Closing the gate also makes a dominant colour result that arrives later be dropped.
    m_accessToDocData = false;
    m_lastImageController.reset();
    // A run the panel started does not outlive it.
    if (m_progressWindow)
        m_progressWindow->cancelPressed();
}

// New objects start as a copy of the stored style, or as a plain placeholder if there is none. The
// palette group is set explicitly on the copy so that it follows the same slot as the style.
std::shared_ptr<ShapeGraphic> SimplifyTool::createShapeGraphicAtPoint(const QPointF& point) {
    const auto style = simplifyOf(storedObject());
    auto graphic = style ? style->copyAs<SimplifyGraphic>() : std::make_shared<SimplifyGraphic>();
    if (style)
        graphic->setColorPaletteGroup(style->colorPaletteGroup());
    graphic->setCenterPoint(point);
    return graphic;
}

// The second parameter is ignored: the drag test applies in every case. An object that fails it is
// neither counted as a use nor finalized.
bool SimplifyTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool) {
    const auto graphic = simplifyOf(object);
    if (!graphic || !passesDragTest(*graphic))
        return false;
    countUseOnce();
    if (inAppTrigger())
        inAppTrigger()(QStringLiteral("Editor: Simplify Tool"));
    finalizeGraphic(*graphic);
    return true;
}

// Static, so objects can be finished without a tool at hand. Point order starts to matter here, as
// the drawer mirrors only finalized objects.
void SimplifyTool::finalizeGraphic(SimplifyGraphic& graphic) {
    graphic.setFinalized(true);
    graphic.adjustPointsIfFlipped();
}

// Marks the placeholder as edited by hand after the base class has moved it, whatever the base
// returns.
bool SimplifyTool::modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                 ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                                 const CanvasInputEvent& event) {
    const bool result = StyleObjectTool::modifyGraphic(object, mover, newPoint, event);
    if (const auto graphic = simplifyOf(object))
        graphic->setHasManualEdits(true);
    return result;
}

// Completes the stored style so that a usable default exists even when the settings hold nothing
// that can be read as a placeholder. If the rectangle shape cannot be loaded, the style stays
// without a picture.
void SimplifyTool::loadSettings() {
    StyleObjectTool::loadSettings();
    auto style = simplifyOf(storedObject());
    if (!style)
        style = std::make_shared<SimplifyGraphic>();
    // A default without picture takes the rectangle shape, linked to palette colour 1.
    if (!style->image()) {
        if (const auto image = SimplifyGraphic::shapeImageNamed(
                QString::fromLatin1(SimplifyGraphic::kRectangleShapeFile))) {
            style->setImage(image);
            style->setIdentifier(SimplifyGraphic::shapePath(
                QString::fromLatin1(SimplifyGraphic::kRectangleShapeFile)));
            style->setColorPaletteGroup(0);
            style->setSimplifyGraphicType(SimplifyGraphic::Image);
            // The picture must already be set, since this call recolours it.
            if (const auto colour = colorForGroup(0))
                style->updateImageWithColor(*colour);
        }
    }
    // Goes back through the call that does not save, so merely loading does not write the
    // settings.
    setStoredObjectWithoutSaving(style);
}

// Builds a text dump for diagnosis, with carriage returns between the lines. Colours appear as
// alpha, red, green, blue in hex, so an unset slot reads #ff929292.
QString SimplifyTool::description() const {
    QString text = className();
    for (int i = 0; i < 4; ++i) {
        const QColor c = paletteColor(i).toQColor();
        text += QStringLiteral("%1   paletteColor%2 = %3\r")
                    .arg(i == 0 ? QStringLiteral("\r") : QString())
                    .arg(i + 1)
                    .arg(c.name(QColor::HexArgb));
    }
    const auto canvas = paletteImageController();
    const auto document = canvas ? canvas->document() : nullptr;
    QStringList simplifyData;
    for (auto it = this->simplifyData().cbegin(); it != this->simplifyData().cend(); ++it)
        simplifyData << it.key() + QStringLiteral(" = ") +
                            (it->metaType() == QMetaType::fromType<Platform::Color>()
                                 ? it->value<Platform::Color>().toQColor().name(QColor::HexArgb)
                                 : it->toString());
    QStringList graphics;
    if (document)
        for (const auto& object : document->objects())
            graphics << (object ? object->description() : QStringLiteral("(null)"));
    text += QStringLiteral("   animateProgressIndicator = %1\r").arg(int(m_animateProgress));
    text += QStringLiteral("   hideProgressIndicator = %1\r").arg(int(m_hideProgress));
    text += QStringLiteral("   imageController = %1\r")
                .arg(canvas ? QStringLiteral("ImageController") : QStringLiteral("(null)"));
    text += QStringLiteral("   documentURL = %1\r")
                .arg(document ? document->fileURL() : QStringLiteral("(null)"));
    text +=
        QStringLiteral("   simplifyDocData = {%1}\r").arg(simplifyData.join(QStringLiteral("; ")));
    text += QStringLiteral("   graphics = (%1)\r").arg(graphics.join(QStringLiteral(", ")));
    return text;
}

// One of the three is enough: a background image, flattened graphics or a background colour that
// is not fully transparent. Objects still lying on the canvas, placeholders included, do not
// count.
bool SimplifyTool::documentHasSomethingToSimplify() const {
    const auto document = paletteDocument();
    if (!document || !document->docData())
        return false;
    const auto& data = *document->docData();
    return data.backgroundImageRep().has_value() || !data.flattenedGraphics().isEmpty() ||
           data.backgroundColor().toQColor().alpha() != 0;
}

// The warning is refreshed in every case, but the search starts only for a palette that is still
// default, so chosen colours are not replaced.
void SimplifyTool::refreshDominantColorState() {
    refreshNoColorsWarning();
    if (!paletteColorsAreDefaultColors() || !documentHasSomethingToSimplify())
        return;
    // Once the panel has become active, so the palette writes reach its document.
    QTimer::singleShot(0, QCoreApplication::instance(), [this] { resetDominantColors(); });
}

// Does not check whether the palette is unset, so a direct call replaces chosen colours. A
// document with nothing to simplify gets the four greys at once, without a search.
void SimplifyTool::resetDominantColors() {
    const auto document = paletteDocument();
    if (!document)
        return;
    if (!documentHasSomethingToSimplify()) {
        updatePaletteColors({initialColor(), initialColor(), initialColor(), initialColor()});
        return;
    }
    const auto image = flatDocumentImage();
    // Returns before the progress indicator is started, so a failed image does not leave it
    // running.
    if (!image)
        return;
    setProgress(true, false);
    // Held weakly, so a search still under way does not keep a closed document alive.
    const std::weak_ptr<ImageDocument> asked = document;
    KRVVision::findDominantColorsOfImage(4, *image, [this, asked](const QList<QColor>& colors) {
        const auto target = asked.lock();
        // Only for the document it was computed for, and only a full palette.
        if (!target || paletteDocument() != target || colors.size() != 4 || !m_accessToDocData)
            return;
        QList<Platform::Color> palette;
        for (const QColor& c : colors)
            palette.append(Platform::Color::fromQColor(c));
        updatePaletteColors(palette);
    });
}
