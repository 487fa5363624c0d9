// Style values by key: where the tool controller answers a style key from, where a written
// value goes, what a new selection does to the tools, and one undo step per colour-picker use.
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include "Platform/Core/Log.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Model/KeyValueMarker.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/FontManagerProtocol.h"

#include <QCoreApplication>
#include <QTimer>

using Platform::ObjectRef;

namespace {

// The function-local static gives the whole process one query, shared by all controllers. It
// starts out empty, and calling an empty std::function throws, so the code below tests it before
// each call.
std::function<bool()>& effectsViewVisibleQuery() {
    static std::function<bool()> query;
    return query;
}

std::function<void()>& showPropertiesViewHandler() {
    static std::function<void()> handler;
    return handler;
}

const QSet<QString>& colorKeysAnsweringBlack() {
    static const QSet<QString> keys = {QStringLiteral("fontColor"),
                                       QStringLiteral("fontStrokeColor"),
                                       QStringLiteral("strokeColor"), QStringLiteral("fillColor"),
                                       QStringLiteral("simplifyFillColor")};
    return keys;
}

// A null tool has no capability keys, so callers may pass currentBaseTool() untested.
bool isCapabilityKeyOf(const BaseTool* tool, const QString& key) {
    return tool && tool->setOfToolCapabilityKeys().contains(key);
}

// Null when the object is null or is not a ShapeGraphic; callers test the result before using it.
std::shared_ptr<ShapeGraphic> shapeOf(const ObjectRef& object) {
    return std::dynamic_pointer_cast<ShapeGraphic>(object);
}

} // namespace

// Replaces the query for the whole process, not for one controller. Passing an empty function
// switches the check off, because updateEffectsPropertiesViewState tests for it.
void ToolController::setEffectsViewVisibleQuery(std::function<bool()> query) {
    effectsViewVisibleQuery() = std::move(query);
}

void ToolController::setShowPropertiesViewHandler(std::function<void()> handler) {
    showPropertiesViewHandler() = std::move(handler);
}

// The zero-delay timer puts the check off until control is back in the event loop. The lambda
// captures no controller and reads the two process-wide functions instead, so it may outlive
// whoever asked for it.
void ToolController::updateEffectsPropertiesViewState() {
    // Looked up when the check runs: the window may have gone in between.
    QTimer::singleShot(0, qApp, [] {
        if (effectsViewVisibleQuery() && effectsViewVisibleQuery()() && showPropertiesViewHandler())
            showPropertiesViewHandler()();
    });
}

// Numbers the keys from 1 in the order of the array: fillColor is 1, strokeWidth 9 and
// magnifyShape 20. A key inserted in the middle shifts the numbers after it, and
// controlValueChanged would then write those controls' values to the wrong keys, so new keys
// belong at the end.
const QMap<int, QString>& ToolController::keyPathFromContextDictionary() {
    static const QMap<int, QString> table = [] {
        const char* keys[] = {"fillColor",
                              "strokeColor",
                              "bodyStyleNum",
                              "style",
                              "stepStyle",
                              "firstHeadStyle",
                              "secondHeadStyle",
                              "shadow",
                              "strokeWidth",
                              "blurRadius",
                              "blurType",
                              "blurStyle",
                              "fontSize",
                              "fontColor",
                              "fontStrokeColor",
                              "fontStrokeWidth",
                              "simplifyFillColor",
                              "simplifyGraphicType",
                              "backgroundTextColor",
                              "magnifyShape"};
        QMap<int, QString> map;
        int token = 1;
        for (const char* key : keys)
            map.insert(token++, QString::fromLatin1(key));
        return map;
    }();
    return table;
}

// Reverse lookup by linear search through the table. The numbers start at 1, which leaves 0 free
// to mean that the key has no context.
int ToolController::contextForKey(const QString& key) {
    const auto& table = keyPathFromContextDictionary();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        if (it.value() == key)
            return it.key();
    return 0;
}

// Recognises the two colour types by exact meta type; an invalid variant or a value of another
// type counts as not transparent. Callers that must tell "no colour" from "opaque colour"
// therefore check isValid() as well, as updateStrokeWidthKey does.
bool ToolController::isTransparentColor(const QVariant& color) {
    if (color.metaType() == QMetaType::fromType<Platform::Color>())
        return color.value<Platform::Color>().resolved().alpha() == 0;
    if (color.metaType() == QMetaType::fromType<QColor>())
        return color.value<QColor>().alpha() == 0;
    return false;
}

// Reading.

QVariant ToolController::valueForUndefinedKey(const QString& key, Platform::Error* error) const {
    (void)error;
    // The lookup helpers are non-const, hence the cast. The error is left untouched even for an
    // unknown key, which comes back as an invalid variant.
    return const_cast<ToolController*>(this)->styleValueForKey(key);
}

// Adds the black fallback on top of the stored value. It applies to an invalid answer for one of
// the listed colour keys; other keys without a value stay invalid.
QVariant ToolController::styleValueForKey(const QString& key) {
    const QVariant answer = storedStyleValueForKey(key);
    if (!answer.isValid() && colorKeysAnsweringBlack().contains(key))
        return QVariant::fromValue(Platform::Color::rgb(0, 0, 0, 1));
    return answer;
}

// Asks the stored value directly, since styleValueForKey would turn a missing fontColor into black
// and make it look set.
bool ToolController::hasStyleValueForKey(const QString& key) {
    return storedStyleValueForKey(key).isValid();
}

// Tries the sources in a fixed order: allowsNoneColor, capabilities, style settings, then the tool
// type. A key that is both a capability of the active tool and a style key is thus answered as a
// capability.
QVariant ToolController::storedStyleValueForKey(const QString& key) {
    const auto canvas = imageController();
    if (!canvas)
        return Platform::markerValue(Platform::KeyValueMarker::NotApplicable);
    BaseTool* active = currentBaseTool();
    QVariant answer;
    // Separates a known key that happens to have no value from a key nobody knows. The former
    // returns an invalid variant quietly, the latter is logged.
    bool answered = false;
    if (key == QLatin1String("allowsNoneColor")) {
        // The tool belonging to the selection decides first; the active tool stands in when the
        // selection yields none.
        BaseTool* tool = baseToolForCurrentSelection();
        if (!tool)
            tool = active;
        answer = tool ? tool->capabilityValue(key) : QVariant();
        answered = true;
    } else if (isCapabilityKeyOf(active, key)) {
        // Gathers those of the selection's tools that know the key, since asking one without it
        // would mix a meaningless answer into the comparison below.
        QList<BaseTool*> capable;
        for (BaseTool* tool : toolSetForSelection())
            if (isCapabilityKeyOf(tool, key))
                capable.append(tool);
        // With no capable tool in the selection, or when the active tool keeps its capability keys
        // to itself, the active tool answers alone.
        if (capable.isEmpty() || active->hasUniqueToolCapabilityKeys()) {
            answer = active->capabilityValue(key);
        } else {
            answer = capable.first()->capabilityValue(key);
            // One differing tool is enough for the marker: answers of 3, 3 and 5 give
            // MultipleValues at the third tool, while 3, 3 and 3 give 3.
            for (BaseTool* tool : capable)
                if (tool->capabilityValue(key) != answer) {
                    answer = Platform::markerValue(Platform::KeyValueMarker::MultipleValues);
                    break;
                }
        }
        answered = true;
    } else if (isStyleKey(key)) {
        // A tool that clears the selection on switching may show the selected objects' value; for
        // other tools the answer is their own setting whatever is selected.
        if (active && active->shouldClearSelectionsOnSwitch()) {
            Platform::Error ignored;
            const ObjectRef selection = canvas->graphicsArrayController().selection();
            const QVariant combined =
                selection ? selection->valueForKey(key, &ignored) : QVariant();
            // The object list is checked besides the marker, because combined is merely invalid
            // when the array controller has no selection proxy. Either way an empty selection
            // falls back to the tool's setting.
            const QList<ObjectRef> selected = canvas->selectedObjects();
            if (Platform::isMarker(combined, Platform::KeyValueMarker::NoSelection) ||
                selected.isEmpty()) {
                answer = active->settingForKey(key);
            } else {
                // The first selected object stands for the whole selection. If its tool is of the
                // active class, the combined value is shown. If it is of another class, the active
                // tool's own setting wins, unless that tool has no properties to show.
                BaseTool* firstTool = baseToolForGraphic(selected.first());
                const bool sameKind = firstTool && firstTool->className() == active->className();
                answer =
                    (sameKind || !active->hasProperties()) ? combined : active->settingForKey(key);
            }
        } else if (active) {
            answer = active->settingForKey(key);
        }
        answered = true;
    } else if (key == QLatin1String("toolType")) {
        return qint64(m_toolType);
    } else if (key == QLatin1String("currentToolType")) {
        return qint64(m_toolType);
    }
    if (!answered) {
        Platform::log(QStringLiteral(
            "[ToolController valueForUndefinedKey:] called... an exception is being masked."));
        Platform::log(QStringLiteral("   key = %@"), key);
        Platform::log(QStringLiteral("   currentTool = %@"),
                      active ? active->className() : QStringLiteral("(null)"));
        QStringList capabilities =
            active ? QStringList(active->setOfToolCapabilityKeys().values()) : QStringList();
        // A QSet has no stable order; sorting keeps the log line the same from run to run.
        capabilities.sort();
        Platform::log(QStringLiteral("   setOfToolCapabilityKeys = %@"),
                      capabilities.join(QStringLiteral(", ")));
        return {};
    }
    return answer;
}

// Writing.

bool ToolController::setValueForUndefinedKey(const QVariant& value, const QString& key,
                                             Platform::Error* error) {
    (void)error;
    // MultipleValues describes a mixed selection and is no style, so writing it back would
    // overwrite the differing values. It is accepted without effect, as is a write without a
    // canvas.
    if (Platform::isMarker(value, Platform::KeyValueMarker::MultipleValues) || !imageController())
        return true;
    if (key == QLatin1String("toolType")) {
        if (value.isValid())
            setToolType(int(value.toLongLong()));
    } else if (isStyleKey(key)) {
        setStyleValue(value, key);
    } else {
        // An unknown key is reported as handled too, but it skips the cursor and gallery updates
        // below.
        return true;
    }
    if (m_toolType == ShapeGraphic::ToolStep && editorImageView())
        editorImageView()->invalidateCursorRects();
    if (m_galleryPropertyChanged)
        m_galleryPropertyChanged();
    return true;
}

// Hands one value to the selected objects, to their tools and to the active tool, all inside one
// change notification for the key. The canvas is dereferenced untested: setValueForUndefinedKey
// has already checked it.
void ToolController::setStyleValue(const QVariant& value, const QString& key) {
    const auto canvas = imageController();
    BaseTool* active = currentBaseTool();
    willChangeValueForKey(key);
    const QList<ObjectRef> selected = canvas->selectedObjects();
    // While the text view reports its attributes, and for an object whose text is being
    // edited, the value goes to the tool only: the tool applies it to the selected characters,
    // where setting it on the object would restyle the whole text.
    if (!isCapabilityKeyOf(active, key) && !m_doNotApplyPropertiesOntoGraphics) {
        // One error object serves the whole loop and is never read, so a refusal by one object
        // does not keep the others from getting the value.
        Platform::Error refused; // objects without the key keep what they have
        for (const ObjectRef& object : selected)
            if (const auto shape = shapeOf(object);
                shape && !shape->isBeingEdited() && shape->setOfToolModifyableKeys().contains(key))
                object->setValue(value, key, &refused);
    }
    // One tool gets the value once, however many of its objects are selected.
    QSet<BaseTool*> told;
    // m_selectedObjectsTools holds one entry per selected object, so three arrows and one text
    // give four entries but two calls to setSetting.
    for (BaseTool* tool : m_selectedObjectsTools)
        if (!told.contains(tool)) {
            told.insert(tool);
            tool->setSetting(value, key);
        }
    // With objects selected, such an active tool keeps the default it draws new objects with. This
    // holds back the extra write only: if the tool also belongs to a selected object, the loop
    // above has already given it the value.
    const bool keepsOwnDefault = !selected.isEmpty() && active &&
                                 active->shouldClearSelectionsOnSwitch() &&
                                 !active->shouldSetValueOnToolWithSelections();
    if (active && !keepsOwnDefault && !told.contains(active))
        active->setSetting(value, key);
    // A callout body or a dash type decides whether a shape and an outline apply.
    const bool affectsCapabilities =
        key == QLatin1String("bodyStyleNum") || key == QLatin1String("lineStyle");
    if (affectsCapabilities)
        willChangeValueForKeys({QStringLiteral("allowsShape"), QStringLiteral("allowsOutline")});
    // The width is written as a key of its own while the colour's change is still open. Width keys
    // match neither test here, so the nested write sets off no further one.
    if (key == QLatin1String("strokeColor"))
        updateStrokeWidthKey(QStringLiteral("strokeWidth"), value);
    else if (key == QLatin1String("fontStrokeColor"))
        updateStrokeWidthKey(QStringLiteral("fontStrokeWidth"), value);
    if (affectsCapabilities)
        didChangeValueForKeys({QStringLiteral("allowsShape"), QStringLiteral("allowsOutline")});
    didChangeValueForKey(key);
}

// Keeps colour and width in step. A transparent colour with width 6 sets the width to 0; an opaque
// colour with width 0 sets it to 4; an opaque colour with width 6 changes nothing, and neither
// does an invalid colour.
void ToolController::updateStrokeWidthKey(const QString& widthKey, const QVariant& color) {
    const QVariant current = valueForKey(widthKey);
    bool ok = false;
    double width = current.toDouble(&ok);
    // A mixed or unreadable width counts as 4. A transparent colour then still writes 0, while an
    // opaque one leaves the differing widths alone.
    if (!ok || Platform::isMarker(current))
        width = 4;
    if (isTransparentColor(color) && width > 0)
        setValue(QVariant(float(0)), widthKey);
    else if (!isTransparentColor(color) && color.isValid() && width == 0)
        setValue(QVariant(float(4)), widthKey);
}

// Opens a change for each key. didChangeValueForKeys must later get the same set, or some
// notifications stay open.
void ToolController::willChangeValueForKeys(const QSet<QString>& keys) {
    for (const QString& key : keys)
        willChangeValueForKey(key);
}

void ToolController::didChangeValueForKeys(const QSet<QString>& keys) {
    for (const QString& key : keys)
        didChangeValueForKey(key);
}

void ToolController::refreshToolDefaults() {
    // Each drawing tool's default style is the theme's first quick style of its class.
    for (const auto& tool : m_tools)
        tool->selectDefaultToolGraphic();
    // Runs as a second pass, after all tools have picked their default graphic, so the loaded
    // settings are applied last. Tools without a preferences key keep the default.
    for (const auto& tool : m_tools)
        if (!tool->preferencesKey().isEmpty())
            tool->loadSettings();
    if (const auto canvas = imageController()) {
        BaseTool* active = currentBaseTool();
        // Selection graphics are cleared along with the rest if the active tool clears on
        // switching; without an active tool they are left in place.
        canvas->clearSelectionIncludingSelectionGraphics(active &&
                                                         active->shouldClearSelectionsOnSwitch());
    }
}

void ToolController::refreshProperties() {
    BaseTool* tool = currentBaseTool();
    if (!tool)
        return;
    // The empty pair writes nothing. It makes observers of the key read the value again.
    for (const QString& key : tool->observableKeyPaths()) {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
}

// Entry point for controls that know their key by number. An unknown number is ignored, and so is
// a change arriving while selectionDidChange runs: that is a control following the new selection,
// and writing it back would restyle the objects just selected.
void ToolController::controlValueChanged(int context, const QVariant& oldValue,
                                         const QVariant& newValue) {
    const auto it = keyPathFromContextDictionary().constFind(context);
    if (it == keyPathFromContextDictionary().constEnd() || m_doNotApplyPropertiesOntoGraphics)
        return;
    // A cleared value is passed on without comparing it with the old one; the test below applies
    // to valid values.
    if (!newValue.isValid()) {
        setValue(QVariant(), *it);
        return;
    }
    if (newValue != oldValue)
        setValue(newValue, *it);
}

// The selection.

void ToolController::selectionDidChange() {
    if (m_modifyingArrayButNotSelection)
        return;
    const auto canvas = imageController();
    if (!canvas)
        return;
    // Stays set until the last line, so neither the notifications nor the font update can write
    // values back onto the objects. The early returns all come before it, so none of them leaves
    // it set.
    m_doNotApplyPropertiesOntoGraphics = true;
    // Opened before any tool takes a style or the tool type changes, so observers are told ahead
    // of the change; the matching call follows once the tools are in sync.
    willChangeValueForKeys(m_keyPaths);
    const QList<ObjectRef> selected = canvas->selectedObjects();
    FontManagerProtocol* fonts = FontManagerProtocol::shared();
    if (fonts)
        fonts->setSingleGraphicSelected(selected.size() == 1);
    // A single selected object may change the active tool and its style. With none or several
    // selected, both stay as they are.
    if (selected.size() == 1) {
        const auto shape = shapeOf(selected.first());
        // While the selection tool has a drawer at work, the object being drawn must not switch
        // tools in mid-gesture.
        const bool drawingSelection =
            m_toolType == ShapeGraphic::ToolSelection && m_tempGraphicDrawer;
        if (shape && !drawingSelection) {
            const qint64 type = shape->toolType();
            // Wand and selection tool count as one kind here: selecting a wand outline while the
            // selection tool is active, or the reverse, changes neither tool nor style.
            const bool pixelSelectionOfActiveKind =
                (type == ShapeGraphic::ToolMagicWand &&
                 m_toolType == ShapeGraphic::ToolSelection) ||
                (type == ShapeGraphic::ToolSelection && m_toolType == ShapeGraphic::ToolMagicWand);
            if (!pixelSelectionOfActiveKind) {
                // The style is taken over before the switch, so the tool already holds the
                // object's values when it becomes active.
                if (BaseTool* tool = baseToolForGraphic(shape))
                    tool->takeStyleFromObject(*shape);
                BaseTool* active = currentBaseTool();
                // An active tool that shows other tools' properties stays active, and a type
                // without an entry in m_tools causes no switch.
                if (!(active && active->showsPropertiesFromOtherTools()) && m_tools.contains(type))
                    setToolTypeCircumventKVO(type);
            }
            if (m_galleryPropertyChanged)
                m_galleryPropertyChanged();
        }
    }
    syncToolsToObjects(selected);
    didChangeValueForKeys(m_keyPaths);
    updateFontManagerWithFontTraitsByEnumeratingOverSelectedObjects(selected);
    m_doNotApplyPropertiesOntoGraphics = false;
}

// Rebuilds the list that setStyleValue writes to. Objects without a tool are skipped and repeated
// tools are kept, so its indexes do not line up with the selection.
void ToolController::syncToolsToObjects(const QList<ObjectRef>& objects) {
    m_selectedObjectsTools.clear();
    for (const ObjectRef& object : objects)
        if (BaseTool* tool = baseToolForGraphic(object))
            m_selectedObjectsTools.append(tool);
}

// One undo step per colour-picker use.

void ToolController::colorWellWillChangeColor() {
    const auto canvas = imageController();
    const auto document = canvas ? canvas->document() : nullptr;
    Platform::UndoManager* undo = document ? document->undoManager() : nullptr;
    // The picker reports many colours per use; the undo setup runs for the first one alone.
    if (undo && !m_colorWellHasChanged) {
        m_colorChangeGroupedByEvent = undo->groupsByEvent();
        // Grouping by event would close a group on each pass of the event loop and split one drag
        // through the picker into many undo steps.
        undo->setGroupsByEvent(false);
        // Closes the group text editing has open, so that the typing and the colour become
        // separate steps.
        if (document->isCurrentlyEditingTextGraphic() && undo->groupingLevel() > 0)
            undo->endUndoGrouping();
        const bool effectsShown = effectsViewVisibleQuery() && effectsViewVisibleQuery()();
        // A group is opened if the change has something to act on, and the flag tells
        // colorWellDidClose that there is one to end.
        if (!canvas->selectedObjects().isEmpty() || effectsShown) {
            m_hadSelectedItemsDuringColorChange = true;
            undo->beginUndoGrouping();
        }
        m_colorChangeDocument = document;
    }
    // Set even when there is no undo manager; the close then finds no remembered document and
    // skips the undo part.
    m_colorWellHasChanged = true;
}

void ToolController::colorWellDidClose() {
    if (!m_colorWellHasChanged)
        return;
    // The group ends where it began, whichever document is shown now.
    if (const auto document = m_colorChangeDocument.lock(); document && document->undoManager()) {
        Platform::UndoManager* undo = document->undoManager();
        // The group is ended before automatic grouping comes back, and the level check avoids
        // ending a group that something else has already closed.
        if (m_hadSelectedItemsDuringColorChange && undo->groupingLevel() > 0)
            undo->endUndoGrouping();
        undo->setGroupsByEvent(m_colorChangeGroupedByEvent);
    }
    if (const auto canvas = imageController();
        canvas && canvas->document() && canvas->document()->isCurrentlyEditingTextGraphic())
        canvas->document()->setIsCurrentlyEditingTextGraphic(false);
    // Clears the per-use state, so that the next colour change counts as a first one again.
    m_colorChangeDocument.reset();
    m_colorWellHasChanged = false;
    m_hadSelectedItemsDuringColorChange = false;
}
