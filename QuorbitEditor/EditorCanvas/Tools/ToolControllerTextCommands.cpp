// The tool controller's text commands: the Format menu's alignments, underline and
// strike-through, Show Fonts and the font panel's changes, the step reset, and their menu
// validation. Each command is written as a style value, so it reaches the selected objects,
// their tools and the active tool like any panel change.
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Model/KeyValueMarker.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ReplaceTextProtocol.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/Controls/FontPanel.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/CalloutTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/FontManagerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/StepTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/TextTool.h"

#include <QCoreApplication>
#include <QHash>

using Platform::ObjectRef;

namespace {

// A style key and the value a menu action writes to it. performTextCommand writes the pair and
// validateUserInterfaceItem compares against it, so the check mark and the command can't drift
// apart.
struct AlignmentCommand {
    const char* key;
    quint64 value;
};

// The two keys number their values differently. For horizontalTextAlignment 0 is left, 1 right, 2
// center and 3 justified; for verticalAlignment 0 is the middle, 1 the top and 2 the bottom. The
// table is built on the first call and lives on, so iterators from separate calls belong to the
// same hash and may be compared.
const QHash<QString, AlignmentCommand>& alignmentCommands() {
    static const QHash<QString, AlignmentCommand> table = {
        {QStringLiteral("alignLeft:"), {"horizontalTextAlignment", 0}},
        {QStringLiteral("alignRight:"), {"horizontalTextAlignment", 1}},
        {QStringLiteral("alignCenter:"), {"horizontalTextAlignment", 2}},
        {QStringLiteral("alignJustified:"), {"horizontalTextAlignment", 3}},
        {QStringLiteral("alignTextVerticalTop:"), {"verticalAlignment", 1}},
        {QStringLiteral("alignTextVerticalMiddle:"), {"verticalAlignment", 0}},
        {QStringLiteral("alignTextVerticalBottom:"), {"verticalAlignment", 2}},
    };
    return table;
}

// Each action maps to a style key that holds 1 for on and 0 for off.
const QHash<QString, const char*>& toggleCommands() {
    static const QHash<QString, const char*> table = {
        {QStringLiteral("setUnderline:"), "fontUnderline"},
        {QStringLiteral("setStrikethough:"), "fontStrikethrough"},
    };
    return table;
}

// True when the value is the marker for a selection whose objects disagree. Callers test it before
// they convert the value, because the marker is neither a number nor a font name.
bool isMixed(const QVariant& value) {
    return Platform::isMarker(value, Platform::KeyValueMarker::MultipleValues);
}

} // namespace

// Must accept the same actions that performTextCommand handles; a command added to one needs
// adding to the other, unless it goes into one of the two tables, which both read.
bool ToolController::isTextCommand(const QString& action) {
    return alignmentCommands().contains(action) || toggleCommands().contains(action) ||
           action == QLatin1String("orderFrontFontPanel:") ||
           action == QLatin1String("resetStepSequence");
}

// Looks in the alignment table first, then the toggles, then the two single commands; an unknown
// action does nothing. senderChecked matters only to toggles: a checked underline item writes 0,
// an unchecked one writes 1.
void ToolController::performTextCommand(const QString& action, bool senderChecked) {
    if (const auto it = alignmentCommands().constFind(action);
        it != alignmentCommands().constEnd()) {
        // Vertical alignment has its own method because the active text tool must be told about it
        // as well.
        if (QLatin1String(it->key) == QLatin1String("horizontalTextAlignment"))
            setHorizontalAlignment(it->value);
        else
            alignTextWithVerticalAlignment(it->value);
    } else if (const auto toggle = toggleCommands().constFind(action);
               toggle != toggleCommands().constEnd()) {
        // A toggle: the item's check mark shows the current state.
        setValue(qint64(senderChecked ? 0 : 1), QString::fromLatin1(*toggle));
    } else if (action == QLatin1String("orderFrontFontPanel:")) {
        orderFrontFontPanel();
    } else if (action == QLatin1String("resetStepSequence")) {
        resetStepSequence();
    }
}

void ToolController::setHorizontalAlignment(quint64 alignment) {
    setValue(alignment, QStringLiteral("horizontalTextAlignment"));
}

// The value is stored first, so the tool is notified when the new alignment is already in place.
// Only the text and callout tools are notified; with another tool active the method ends after the
// style change.
void ToolController::alignTextWithVerticalAlignment(quint64 alignment) {
    setValue(alignment, QStringLiteral("verticalAlignment"));
    if (m_toolType == ShapeGraphic::ToolText || m_toolType == ShapeGraphic::ToolCallout)
        if (auto* tool = dynamic_cast<TextBaseTool*>(currentBaseTool()))
            tool->verticalAlignmentChanged();
}

// Works out the check mark and enabled state of one menu item. Alignment and toggle items are
// disabled when nothing is selected, the value is missing or the selection is mixed. An action
// that matches no branch, such as resetStepSequence, keeps the default state.
ToolController::ItemState ToolController::validateUserInterfaceItem(const QString& action) {
    ItemState state;
    const auto canvas = imageController();
    const bool anySelected = canvas && !canvas->selectedObjects().isEmpty();
    if (const auto it = alignmentCommands().constFind(action);
        it != alignmentCommands().constEnd()) {
        const QVariant value = valueForKey(QString::fromLatin1(it->key));
        if (!value.isValid() || !anySelected || isMixed(value)) {
            state.enabled = false;
            return state;
        }
        // With verticalAlignment at 0 only the middle item is checked, since the others carry 1
        // and 2.
        state.checked = value.toLongLong() == qint64(it->value);
        // canvas can't be null here: anySelected is true only when there is a canvas.
        state.enabled = canvas->textModificationsAllowed();
        return state;
    }
    if (const auto toggle = toggleCommands().constFind(action);
        toggle != toggleCommands().constEnd()) {
        const QVariant value = valueForKey(QString::fromLatin1(*toggle));
        if (!value.isValid() || !anySelected || isMixed(value)) {
            state.enabled = false;
            return state;
        }
        state.checked = value.toLongLong() == 1;
        return state;
    }
    // Needs exactly one selected object, of whatever kind; two selected texts disable the item.
    if (action == QLatin1String("orderFrontFontPanel:")) {
        state.enabled = canvas && canvas->selectedObjects().size() == 1;
        return state;
    }
    // Tool items come last: the one whose type is the active tool gets the check mark.
    if (const auto type = toolTypeOfMenuAction(action)) {
        state.checked = *type == m_toolType;
        return state;
    }
    return state;
}

// Selected step badges take priority: each is handed to the step tool on its own. The tool's
// general reset runs only when no badge was selected and the step tool is active.
void ToolController::resetStepSequence() {
    auto* step = dynamic_cast<StepTool*>(m_tools.value(ShapeGraphic::ToolStep).get());
    const auto canvas = imageController();
    if (!step || !canvas)
        return;
    bool anyStep = false;
    for (const auto& object : canvas->selectedObjects())
        if (const auto badge = std::dynamic_pointer_cast<StepGraphic>(object);
            badge && badge->toolType() == ShapeGraphic::ToolStep) {
            step->resetStepSequenceForGraphic(*badge);
            anyStep = true;
        }
    if (!anyStep && m_toolType == ShapeGraphic::ToolStep)
        step->resetStepSequence();
    // The step cursor can show the next label in its picture, so the view is asked to renew its
    // cursors after the reset.
    if (CanvasViewProtocol* view = editorImageView())
        view->invalidateCursorRects();
}

// Fonts.

void ToolController::orderFrontFontPanel() {
    FontPanel* panel = FontPanel::sharedFontPanel(true);
    // The panel is shared and keeps these handlers, so they hold the controller weakly: once it is
    // gone they do nothing. shared_from_this needs the controller to be owned by a shared_ptr
    // already.
    const std::weak_ptr<ToolController> weak =
        std::static_pointer_cast<ToolController>(shared_from_this());
    panel->setChangeHandler([weak](const QString& name, double size) {
        if (const auto controller = weak.lock())
            controller->changeFont(name, size);
    });
    panel->setAttributesChangeHandler([weak](const FontPanel::AttributeConversion& convert) {
        if (const auto controller = weak.lock())
            controller->changeAttributes(convert);
    });
    // Taken from the first character of the first selected text that isn't empty. If there is none
    // the map stays empty, and the panel still receives it, which replaces what an earlier
    // selection left there.
    QVariantMap attributes;
    if (const auto canvas = imageController())
        for (const auto& object : canvas->selectedObjects())
            if (const auto text = std::dynamic_pointer_cast<TextGraphicBase>(object);
                text && !text->currentText().string().isEmpty()) {
                attributes = text->currentText().attributesAt(0);
                break;
            }
    panel->setSelectedAttributes(attributes);
    const QVariant name = valueForKey(QStringLiteral("fontName"));
    const QVariant size = valueForKey(QStringLiteral("fontSize"));
    // A mixed name or size shows as no font at all, an empty name with size 0, instead of one
    // object's font standing for the others.
    if (!isMixed(name) && !isMixed(size))
        panel->setSelectedFont(name.toString(), size.toDouble());
    else
        panel->setSelectedFont(QString(), 0);
    panel->orderFront();
}

void ToolController::changeFont(const QString& fontName, double pointSize) {
    const QVariant name = valueForKey(QStringLiteral("fontName"));
    const QVariant size = valueForKey(QStringLiteral("fontSize"));
    // Mixed values take no font change; a name that makes no font leaves the values as they are.
    if (isMixed(name) || isMixed(size) || !TextGraphicBase::fontIsInstalled(fontName))
        return;
    setValue(fontName, QStringLiteral("fontName"));
    // The size is rounded to single precision before it is stored: 12.5 stays as it is, while 12.1
    // becomes about 12.10000038.
    setValue(double(float(pointSize)), QStringLiteral("fontSize"));
}

// Applies the panel's conversion to the one selected text. The new string is built first, then
// handed to the text's own tool, which makes the undoable change.
void ToolController::changeAttributes(
    const std::function<QVariantMap(const QVariantMap&)>& convertAttributes) {
    const auto canvas = imageController();
    if (!canvas || !convertAttributes)
        return;
    // The selection's text: several texts have no one value.
    std::shared_ptr<TextGraphicBase> graphic;
    for (const auto& object : canvas->selectedObjects())
        if (const auto text = std::dynamic_pointer_cast<TextGraphicBase>(object)) {
            // A second text ends the method with nothing changed. Other kinds of object in the
            // selection don't count.
            if (graphic)
                return;
            graphic = text;
        }
    // attributesAt(0) below needs a first character, so empty text stops here.
    if (!graphic || graphic->currentText().string().isEmpty())
        return;
    const Platform::AttributedString& text = graphic->currentText();
    // The first character's converted attributes cover the whole string. If only the "a" of "abc"
    // is bold, the conversion starts from bold and all three letters get its result.
    const Platform::AttributedString changed(text.string(),
                                             convertAttributes(text.attributesAt(0)));
    auto* tool = dynamic_cast<TextBaseTool*>(baseToolForGraphic(graphic));
    // Leaving here, before the undo group is opened, keeps begin and end calls balanced.
    if (!tool)
        return;
    // One step, whether or not the panel's click opened an undo group.
    Platform::UndoManager* undo = canvas->undoManager();
    // Without an undo manager the text still changes, just with no group or action name.
    if (undo)
        undo->beginUndoGrouping();
    tool->setUndoTextWithGraphic(graphic, changed);
    if (undo) {
        undo->endUndoGrouping();
        undo->setActionName(QCoreApplication::translate("ToolController", "Font"));
    }
}

QString ToolController::getFontName() {
    return valueForKey(QStringLiteral("fontName")).toString();
}

// A mixed selection reports 14, and a missing value converts to 0.
double ToolController::getFontSize() {
    const QVariant size = valueForKey(QStringLiteral("fontSize"));
    return isMixed(size) ? 14.0 : size.toDouble();
}

// Writes the style and then brings the panel into line. The panel is left alone if the size is
// mixed or sharedFontPanel(false) returns null.
void ToolController::setFontName(const QString& name) {
    setValue(name, QStringLiteral("fontName"));
    const QVariant size = valueForKey(QStringLiteral("fontSize"));
    if (!isMixed(size))
        if (FontPanel* panel = FontPanel::sharedFontPanel(false))
            panel->setSelectedFont(name, size.toDouble());
}

ToolController::FontTraits ToolController::fontTraitsForObjects(const QList<ObjectRef>& objects) {
    // Both traits start true and each text can only clear them, so a trait survives when all the
    // texts have it. One bold text and one bold italic text give bold but not italic.
    FontTraits traits{true, true};
    bool anyText = false;
    for (const auto& object : objects) {
        const auto text = std::dynamic_pointer_cast<TextGraphicBase>(object);
        if (!text)
            continue;
        anyText = true;
        const QFont font = Platform::FontDescriptor(text->fontName(), text->fontSize()).toQFont();
        if (!font.bold())
            traits.bold = false;
        if (!font.italic())
            traits.italic = false;
    }
    // Without text nothing has the traits: the menu marks neither.
    return anyText ? traits : FontTraits{};
}

void ToolController::updateFontManagerWithFontTraitsByEnumeratingOverSelectedObjects(
    const QList<ObjectRef>& objects) {
    FontManagerProtocol* fonts = FontManagerProtocol::shared();
    if (!fonts)
        return;
    // Only the traits count: the menu marks them, and a chosen trait converts the selection's
    // own font, so the family and size are placeholders.
    const FontTraits traits = fontTraitsForObjects(objects);
    fonts->setSelectedFont({QStringLiteral("Verdana"), 12, traits.bold, traits.italic, false});
}

// Detected text to a text object: made by the canvas, put in the detected object's place,
// drawn, then centred on the rectangle the detected object covered.
ObjectRef ToolController::convertToTextFrom(const ObjectRef& object, bool shouldUndo) {
    // The object must be both a replaceable text source and a shape, and the canvas must offer the
    // text commands; otherwise the result is null and nothing is touched.
    const auto* replaced = dynamic_cast<const ReplaceTextProtocol*>(object.get());
    const auto* shape = dynamic_cast<const ShapeGraphic*>(object.get());
    const auto canvas = imageController();
    OCRCommandsProtocol* commands = canvas ? canvas->ocrCommands() : nullptr;
    if (!replaced || !shape || !commands)
        return nullptr;
    const ObjectRef text =
        commands->createTextGraphicFrom(object, replaced->textEUIObjectForGraphic());
    if (!text)
        return nullptr;
    // The box is read before the replacement takes the shape out of its place, since the last step
    // centres the text on it.
    const QRectF box = shape->boundingBox();
    commands->replaceGraphicWithTextGraphic(object, text, shouldUndo);
    canvas->objectChanged(text);
    commands->finalizeReplaceTextInRect(text, box);
    return text;
}
