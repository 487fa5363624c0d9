// The image document's live and flattened objects, undo from observed changes and the
// translation of its text objects.
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Libraries/KorvaneKit/KRKIssueList.h"
#include "Libraries/KorvaneKit/KRKLocalizationData.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/DocumentObjectProtocol.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/Document/DocumentCanvasListener.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EffectRendererProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

// Looks the English text up in the "Localizable" table; the literal passed in is itself the key,
// so rewording it at a call site also needs a new table entry.
QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// An empty result means no GUID: the object is null, is not a ShapeGraphic, or has an empty one.
// The map functions and objectSupportsGUID all rely on that single meaning.
QString guidOf(const Platform::ObjectRef& object) {
    const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
    return shape ? shape->guid() : QString();
}

} // namespace

void ImageDocument::setController(const std::shared_ptr<DocumentCanvasListener>& controller) {
    m_controller = controller;
}

// Lists.

void ImageDocument::setObjects(const ObjectList& objects) {
    // The old objects must be let go while the data still lists them, because setGraphics replaces
    // the list. An object in both the old and the new list is stopped here and started again
    // below, so it ends up observed.
    for (const auto& object : m_data->graphics())
        stopObservingObject(object);
    m_guidMap.clear();
    m_data->setGraphics(objects);
    startObservingAllDataGraphics();
}

// Links each live object to the document data, the observer and the GUID map. Unlike
// prepareForAddingWithGraphic it leaves the onboarding preference alone, so filling in a whole
// list does not count as marking up an image.
void ImageDocument::startObservingAllDataGraphics() {
    for (const auto& object : m_data->graphics()) {
        if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
            shape->setDocumentData(m_data);
        startObservingObject(object);
        mapAddObject(object);
    }
}

void ImageDocument::addObject(const Platform::ObjectRef& object) {
    if (!object)
        return;
    prepareForAddingWithGraphic(object);
    // The list is copied, changed and set back whole rather than edited in place, because
    // setGraphics is what raises the two revisions that tell others the list changed.
    ObjectList list = m_data->graphics();
    list.append(object);
    m_data->setGraphics(list);
}

void ImageDocument::addIgnoredObject(const Platform::ObjectRef& object) {
    addObject(object);
    const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
    if (!shape)
        return;
    ObjectList original = m_data->originalGraphics();
    // The original list gets a copy, so it does not share the object that is live in the document.
    // A null object or one that is not a ShapeGraphic never gets this far.
    original.append(shape->copy());
    m_data->setOriginalGraphics(original);
}

void ImageDocument::insertObject(const Platform::ObjectRef& object, qsizetype index) {
    if (!object)
        return;
    prepareForAddingWithGraphic(object);
    ObjectList list = m_data->graphics();
    // An index out of range is clamped: with three objects, -1 inserts at the front and 9 at the
    // end.
    list.insert(std::clamp<qsizetype>(index, 0, list.size()), object);
    m_data->setGraphics(list);
}

// Inserts one by one into a growing list, so each index counts the objects inserted before it.
// With [A, B], objects [X, Y] and indexes [0, 2] the result is [X, A, Y, B]; ascending indexes are
// therefore final positions. The shorter of the two lists sets how many pairs are handled, and the
// data is set only once, at the end.
void ImageDocument::insertObjects(const ObjectList& objects, const QList<qsizetype>& indexes) {
    ObjectList list = m_data->graphics();
    list.reserve(list.size() + objects.size());
    for (qsizetype i = 0; i < objects.size() && i < indexes.size(); ++i) {
        if (!objects[i])
            continue;
        prepareForAddingWithGraphic(objects[i]);
        list.insert(std::clamp<qsizetype>(indexes[i], 0, list.size()), objects[i]);
    }
    m_data->setGraphics(list);
}

void ImageDocument::removeObject(const Platform::ObjectRef& object) {
    ObjectList list = m_data->graphics();
    // Checked before anything is undone, so an object that is not live keeps its observers and its
    // GUID entry.
    if (!list.contains(object))
        return;
    prepareForRemovingWithGraphic(object);
    list.removeOne(object);
    m_data->setGraphics(list);
}

void ImageDocument::addFlatGraphic(const Platform::ObjectRef& object) {
    insertFlatGraphic(object, m_data->flattenedGraphics().size());
}

// Flattened objects get the document data but are neither observed nor put in the GUID map. Their
// changes therefore make no undo steps through observeValue, and lookups by GUID do not find them
// through this path.
void ImageDocument::insertFlatGraphic(const Platform::ObjectRef& object, qsizetype index) {
    if (!object)
        return;
    ObjectList list = m_data->flattenedGraphics();
    list.insert(std::clamp<qsizetype>(index, 0, list.size()), object);
    m_data->setFlattenedGraphics(list);
    if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
        shape->setDocumentData(m_data);
}

void ImageDocument::addEffect(const Platform::ObjectRef& effect) {
    if (!effect)
        return;
    auto renderer = m_data->effectRenderer();
    if (!renderer) {
        // The renderer is made through the archive registry by its class name, so this code needs
        // only the protocol. If the class is not registered, has no maker or makes something else,
        // the effect is not added.
        const auto made = Platform::ArchiveClassRegistry::lookup(
            QString::fromLatin1(EffectRendererProtocol::kArchivedClassName));
        if (!made || !made->make)
            return;
        renderer = std::dynamic_pointer_cast<EffectRendererProtocol>(made->make());
        if (!renderer)
            return;
        m_data->setEffectRenderer(renderer);
        // Redrawn on every change; undo of a setting is the renderer's own.
        renderer->startObservingWithObserver(this, [this](const Platform::KeyValueChange& change) {
            // Only the notice that follows a change is passed on; the one before it would redraw
            // the old state.
            if (change.isPrior)
                return;
            if (const auto canvas = controller())
                canvas->objectChanged(change.object ? change.object->shared_from_this() : nullptr);
        });
    }
    // Added after the observer is in place, so a change the renderer reports for its first effect
    // already reaches the canvas.
    renderer->addEffect(effect);
}

void ImageDocument::removeEffect(const Platform::ObjectRef& effect) {
    const auto renderer = m_data->effectRenderer();
    if (!renderer)
        return;
    renderer->removeEffect(effect);
    // The renderer lives only as long as it holds effects. Observation stops before the data drops
    // it, and the next addEffect makes a new one.
    if (renderer->appliedEffects().isEmpty()) {
        renderer->stopObservingWithObserver(this);
        m_data->setEffectRenderer(nullptr);
    }
}

QList<Platform::ObjectRef> ImageDocument::appliedEffects() const {
    const auto renderer = m_data->effectRenderer();
    return renderer ? renderer->appliedEffects() : QList<Platform::ObjectRef>();
}

void ImageDocument::removeFlatGraphic(const Platform::ObjectRef& object) {
    ObjectList list = m_data->flattenedGraphics();
    if (list.removeOne(object))
        m_data->setFlattenedGraphics(list);
}

// Must run for every object that joins the live list: without it the object's changes would give
// no undo steps and its GUID could not be found. prepareForRemovingWithGraphic takes back the
// observation and the GUID entry.
void ImageDocument::prepareForAddingWithGraphic(const Platform::ObjectRef& object) {
    startObservingObject(object);
    mapAddObject(object);
    if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
        shape->setDocumentData(m_data);
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QString::fromLatin1(OnboardingConstants::onboardingMarkedUpImagePref));
}

void ImageDocument::prepareForRemovingWithGraphic(const Platform::ObjectRef& object) {
    stopObservingObject(object);
    mapRemoveObject(object);
}

// Objects that do not implement DocumentObjectProtocol, and null, are skipped. The document itself
// is the observer key, so stopObservingObject must pass the same pointer to end it.
void ImageDocument::startObservingObject(const Platform::ObjectRef& object) {
    if (auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get()))
        entry->startObservingWithObserver(
            this, [this](const Platform::KeyValueChange& change) { observeValue(change); });
}

void ImageDocument::stopObservingObject(const Platform::ObjectRef& object) {
    if (auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get()))
        entry->stopObservingWithObserver(this);
}

void ImageDocument::mapAddObject(const Platform::ObjectRef& object) {
    const QString guid = guidOf(object);
    // A second object with the same GUID takes over the entry.
    if (!guid.isEmpty())
        m_guidMap.insert(guid, object);
}

void ImageDocument::mapRemoveObject(const Platform::ObjectRef& object) {
    const QString guid = guidOf(object);
    // The entry goes only if it still points to this object. If A and then B were added with one
    // GUID, the map holds B, and removing A must leave B there.
    if (!guid.isEmpty() && m_guidMap.value(guid) == object)
        m_guidMap.remove(guid);
}

ImageDocument::ObjectList ImageDocument::objectsThatSupportSmartMove() const {
    ObjectList result;
    for (const auto& object : objects())
        if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
            shape && shape->supportsSmartMove() && shape->rotation() == 0.0f)
            result.append(object);
    return result;
}

// Undo.

void ImageDocument::changeKeyPath(const QString& keyPath, const Platform::ObjectRef& object,
                                  const QVariant& value) {
    // No undo step is registered here. It comes from observeValue when the observed object reports
    // the change, so an object that is not observed changes without one.
    if (!object)
        return;
    object->setValueForKeyPath(value, keyPath);
    if (const auto canvas = controller())
        canvas->keypathChanged(keyPath, object);
}

void ImageDocument::undoChangeKeyPath(const QString& keyPath, const Platform::ObjectRef& object,
                                      const QVariant& value) {
    // The flag covers both the value change and the canvas call, so whatever runs inside either of
    // them sees that an undo is under way.
    m_isUndoing = true;
    if (object)
        object->setValueForKeyPath(value, keyPath);
    if (const auto canvas = controller())
        canvas->keypathChanged(keyPath, object);
    m_isUndoing = false;
}

// Handles the notices before and after a change. A prior notice only reaches the canvas call at
// the end; the revision and the undo step wait for the later one, so a change reported both times
// counts once and gives one step.
void ImageDocument::observeValue(const Platform::KeyValueChange& change) {
    const Platform::ObjectRef object = change.object ? change.object->shared_from_this() : nullptr;
    if (!change.isPrior) {
        // Selections are drawn over the document, not part of it.
        if (!object || !object->isKindOfClass(QStringLiteral("SelectionGraphic")))
            m_data->noteVisibleChange();
        bool undoable = true;
        // These changes are still shown, but make no undo step: font keys while text is being
        // edited, and the points of a selection. Other keys of a selection stay undoable.
        if (m_isEditingText && fontKeys().contains(change.keyPath))
            undoable = false;
        else if (object && object->isKindOfClass(QStringLiteral("SelectionGraphic")) &&
                 change.keyPath == QLatin1String("points"))
            undoable = false;
        // Without an undo manager changes still take effect, just without a step. The step keeps
        // the old value and calls back into this document, so it may run only while the document
        // exists.
        if (undoable && undoManager()) {
            // A null old value is already none.
            undoManager()->registerStep(
                this,
                std::make_unique<Platform::ChangeValueStep>(
                    object, change.keyPath, change.oldValue,
                    [this](const Platform::ObjectRef& changed, const QString& keyPath,
                           const QVariant& value) { undoChangeKeyPath(keyPath, changed, value); }));
        }
    }
    if (const auto canvas = controller())
        canvas->objectChanged(object);
}

// Translation.

bool ImageDocument::objectSupportsGUID(const Platform::ObjectRef& object) {
    return !guidOf(object).isEmpty();
}

bool ImageDocument::isValidTextObject(const Platform::ObjectRef& object) {
    // The order matters: a null object fails the cast, so the class test never dereferences it. A
    // GUID is required because translations are matched by it.
    return std::dynamic_pointer_cast<TextGraphicBase>(object) && objectSupportsGUID(object) &&
           !object->isKindOfClass(QStringLiteral("StepGraphic"));
}

bool ImageDocument::appendLocalizationData(KRKLocalizationData& data, bool logIssues) const {
    bool ok = true;
    for (const auto& object : objects()) {
        if (!isValidTextObject(object))
            continue;
        const auto text = std::static_pointer_cast<TextGraphicBase>(object);
        const std::optional<QString> language = URLVistrelCommon1::metadataStringValueForKey(
            fileURL(), QStringLiteral("com.Vistrel.metaDataLanguageCode"));
        if (logIssues) {
            // A rejected text makes the result false, but the loop goes on, so the remaining
            // objects are still added and checked.
            if (!data.addDataWithFileURL(fileURL(), text->guid(), text->currentText().string(),
                                         language))
                ok = false;
        } else {
            KRKLocalizationDataInfo info;
            info.fileURL = fileURL();
            info.guid = text->guid();
            info.sourceText = text->currentText().string();
            info.sourceLanguage = language;
            // Without a language in the file's metadata, the first of the system's preferred UI
            // languages stands in. This applies only to the branch without validation, which
            // always leaves the result true.
            if (!info.sourceLanguage) {
                const QStringList preferred = QLocale::system().uiLanguages();
                if (!preferred.isEmpty())
                    info.sourceLanguage = preferred.first();
            }
            data.addDataInfoWithNoValidation(info);
        }
    }
    return ok;
}

bool ImageDocument::textIsSameAsOriginalWithInfo(const KRKLocalizationDataInfo& info) const {
    // The source project as it is on disk now, not as this document holds it. An import
    // checks every unit of a project against it, so the last one read is kept (main thread
    // only) and read again when its file changes.
    struct Source {
        std::shared_ptr<ImageDocument> document;
        QString path;
        QDateTime modified;
    };
    // Never destroyed: a document must not be torn down after the application at exit.
    static Source& last = *new Source;
    // Taken before the file is read: if it changes during the load, the next call sees a different
    // time and reads it again.
    const QDateTime modified = QFileInfo(info.fileURL).lastModified();
    if (!last.document || last.path != info.fileURL || last.modified != modified) {
        // Cleared first, so a failed load leaves no older document behind and the next call tries
        // again.
        last = {};
        auto source = std::make_shared<ImageDocument>();
        Platform::Error error;
        if (!source->initWithContentsOfURL(
                info.fileURL, QString::fromLatin1(DocumentFileTypes::kProjectType), &error))
            return false;
        last = {source, info.fileURL, modified};
    }
    // A GUID unknown to the source gives null, which isValidTextObject refuses, so a missing
    // object counts as changed text.
    const auto original = last.document->guidToTextObjectMap().value(info.guid);
    if (!isValidTextObject(original))
        return false;
    return std::static_pointer_cast<TextGraphicBase>(original)->currentText().string() ==
           info.sourceText;
}

bool ImageDocument::textFitsInTextObject(const TextGraphicBase& object, const QString& newText) {
    const double before = object.heightOfText();
    // The new text is measured on a copy, so the object itself stays as it is. Equal height still
    // fits: from 40 to 40 passes, from 40 to 41 does not.
    const auto trial = object.copyAs<TextGraphicBase>();
    updateToText(newText, *trial);
    return trial->heightOfText() <= before;
}

void ImageDocument::updateToText(const QString& text, TextGraphicBase& object) {
    const Platform::AttributedString& current = object.currentText();
    // The new characters take the attributes of the first character they replace.
    const QVariantMap attributes =
        current.string().isEmpty() ? QVariantMap() : current.attributesAt(0);
    object.setCurrentText(Platform::AttributedString(text, attributes));
}

// Applies one translated unit to the live object with its GUID. The checks run in order, and each
// one that fails adds a warning and returns with the object unchanged.
void ImageDocument::applyLocalizationDataInfo(const KRKLocalizationDataInfo& info) {
    KRKIssue& issue = KRKIssueList::currentIssueList().rootIssueForURL(fileURL());
    const auto object = m_guidMap.value(info.guid);
    if (!isValidTextObject(object)) {
        issue.addWarningDetails(localized("Callout or text box missing from the original image."),
                                info.fileURL, nullptr);
        return;
    }
    if (!textIsSameAsOriginalWithInfo(info)) {
        issue.addWarningDetails(localized("Source text has changed since extract."), fileURL(),
                                nullptr);
        return;
    }
    // A missing and an empty translation are treated alike.
    const QString translation = info.destinationText.value_or(QString());
    if (translation.isEmpty()) {
        // A file without the translation keeps the text the object has: emptying the
        // callout would lose the user's text for nothing.
        issue.addWarningDetails(localized("Imported file does not contain translation."), QString(),
                                nullptr);
        return;
    }
    const auto text = std::static_pointer_cast<TextGraphicBase>(object);
    const QString current = text->currentText().string();
    // Reported only when the object held a third text. With source "Open" and translation
    // "Ouvrir", a current "Open" or "Ouvrir" stays silent, while "Start" is noted as replaced.
    if (current != info.sourceText && current != translation)
        issue.addInfoDetails(localized("Localized text updated with new translation."), fileURL(),
                             nullptr);
    // Must be measured before the update, since it compares against the height of the text the
    // object still has.
    const bool fits = textFitsInTextObject(*text, translation);
    updateToText(translation, *text);
    if (!fits) {
        // Resized only after the new text is in place, with the canvas width passed along.
        text->resizeForLargerText(m_data->canvasSize().width());
        issue.addInfoDetails(localized("Callout resized to fit translation."), fileURL(), nullptr);
    }
}
