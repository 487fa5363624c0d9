// A stand-in for the tool controller's routing of style values between the property panels,
// the selection and the tools: only what the text commands and in-place editing need. A style
// key is read from the selected objects (the multiple-values marker when they disagree) or the
// active tool, and written to the selected objects, their tools and the active tool.
#include "QuorbitEditor/Tools/ToolController.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Model/KeyValueMarker.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

using Platform::ObjectRef;

// Sources are tried in a fixed order: without a canvas the answer is the not-applicable marker, a
// capability key of the active tool is answered by that tool alone, and a key in m_keyPaths is
// then read from the selection or the tool. Any other key gives an invalid QVariant.
QVariant ToolController::valueForUndefinedKey(const QString& key, Platform::Error* error) const {
    (void)error;
    auto* self = const_cast<ToolController*>(this);
    const auto canvas = imageController();
    if (!canvas)
        return Platform::markerValue(Platform::KeyValueMarker::NotApplicable);
    BaseTool* tool = self->currentBaseTool();
    QVariant answer;
    if (tool && tool->setOfToolCapabilityKeys().contains(key)) {
        if (key == QLatin1String("allowsShape"))
            answer = tool->allowsShape();
        else if (key == QLatin1String("allowsOutline"))
            answer = tool->allowsOutline();
        else if (key == QLatin1String("allowsFill"))
            answer = tool->allowsFill();
        else if (key == QLatin1String("allowsNoneColor"))
            answer = tool->allowsNoneColor();
        else if (key == QLatin1String("canAddGalleryItem"))
            answer = tool->canAddGalleryItem();
        return answer;
    }
    if (m_keyPaths.contains(key)) {
        const QList<ObjectRef> selected = canvas->selectedObjects();
        // The selection is read only if the active tool clears selections on a switch or shows
        // other tools' properties. Otherwise the tool answers for itself: with a blue shape
        // selected under such a tool, strokeColor is the tool's own colour, not blue.
        if (selected.isEmpty() || !tool ||
            (!tool->shouldClearSelectionsOnSwitch() && !tool->showsPropertiesFromOtherTools()))
            answer = tool ? tool->settingForKey(key) : QVariant();
        else {
            // The first object's value is the reference for the rest. Red, red, blue returns the
            // marker at the third object, so a mixed selection never reaches the colour fallback
            // below.
            bool first = true;
            for (const auto& object : selected) {
                Platform::Error ignored;
                const QVariant value = object->valueForKey(key, &ignored);
                if (first) {
                    answer = value;
                    first = false;
                } else if (value != answer) {
                    return Platform::markerValue(Platform::KeyValueMarker::MultipleValues);
                }
            }
        }
        static const QSet<QString> colours = {QStringLiteral("fontColor"), QStringLiteral("fontStrokeColor"),
                                              QStringLiteral("strokeColor"), QStringLiteral("fillColor"),
                                              QStringLiteral("simplifyFillColor")};
        // Neither an object nor a tool supplied a colour, so a colour key reads as opaque black;
        // other style keys stay invalid.
        if (!answer.isValid() && colours.contains(key))
            answer = QVariant::fromValue(Platform::Color::white(0));
        return answer;
    }
    return {};
}

// Ignored writes also return true, so the result does not tell a caller whether anything was
// stored.
bool ToolController::setValueForUndefinedKey(const QVariant& value, const QString& key,
                                             Platform::Error* error) {
    (void)error;
    const auto canvas = imageController();
    if (!canvas || Platform::isMarker(value, Platform::KeyValueMarker::MultipleValues))
        return true;
    if (key == QLatin1String("toolType")) {
        if (value.isValid())
            setToolType(value.toInt());
        return true;
    }
    if (!m_keyPaths.contains(key))
        return true;
    BaseTool* tool = currentBaseTool();
    // Paired with didChangeValueForKey below: a return added between the two would leave the
    // notification open.
    willChangeValueForKey(key);
    const QList<ObjectRef> selected = canvas->selectedObjects();
    // A capability of the active tool is a setting of tools, so it is kept off the selected
    // objects and travels only through the setSetting calls below.
    const bool capability = tool && tool->setOfToolCapabilityKeys().contains(key);
    if (!capability && !m_doNotApplyPropertiesOntoGraphics)
        for (const auto& object : selected) {
            // An object being edited takes the value from its tool, for the selected text.
            const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
            if (!(shape && shape->isBeingEdited()))
                object->setValue(value, key);
        }
    // Several selected objects can share one tool. With three arrows and a shape selected, the two
    // owning tools get one setSetting call each instead of four in all.
    QSet<BaseTool*> told;
    for (const auto& object : selected)
        if (BaseTool* owner = baseToolForGraphic(object); owner && !told.contains(owner)) {
            owner->setSetting(value, key);
            told.insert(owner);
        }
    // The active tool may already have been told as an owner. If not, it takes the value too,
    // unless something is selected, it clears selections on a switch and it does not ask for
    // values while a selection exists.
    if (tool && !told.contains(tool) &&
        !(!selected.isEmpty() && tool->shouldClearSelectionsOnSwitch() &&
          !tool->shouldSetValueOnToolWithSelections()))
        tool->setSetting(value, key);
    didChangeValueForKey(key);
    if (tool && tool->toolType() == ShapeGraphic::ToolStep && editorImageView())
        editorImageView()->invalidateCursorRects();
    return true;
}
