/*
 * Places badges that carry the next number or letter of a sequence and lets their text be edited
 * in place. A new badge takes its value through StepUtil, which reaches the counters of the shown
 * document by the provider set in the constructor; finalize gives the value back when the badge is
 * refused. An editing session runs from beginEditingGraphic through textDidChange, which filters
 * and refits each change, to endEditingGraphic, which hands the result to badge, style, counters
 * and undo manager. The session's state is m_editor, m_textContents and m_storedEditStepGraphic;
 * m_changingText marks changes the tool makes itself.
 */
#include "QuorbitEditor/EditorCanvas/Tools/StepTool.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/StepUtil.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/Controls/StrokedTextView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentStepCounters.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/InPlaceTextEditor.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

using Platform::AttributedString;

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// The kinds of step characters: 0 digit, 1 lower-case, 2 upper-case, −1 none of them.
int kindOf(QChar c) {
    if (c.isDigit())
        return 0;
    if (c.isLower())
        return 1;
    if (c.isUpper())
        return 2;
    return -1;
}

} // namespace

StepTool::StepTool()
    : StyleObjectTool(
          {ShapeGraphic::ToolStep, QStringLiteral("Step"), QStringLiteral("Step"),
           QStringLiteral("Step Tool"), QStringLiteral("StepToolSettingsKey"),
           QStringLiteral("StepGraphic"), QStringLiteral("editor-stepTool"),
           QStringLiteral("HELP_STEP"),
           QStringLiteral("Add a series of numbers and letters in sequence to an image."),
           QStringLiteral("StepCursor"), QPointF(9, 9), 2,
           [](const QPointF& p) { return std::make_shared<StepGraphic>(p); }}) {
    setClassName(QStringLiteral("StepTool"));
    m_isThemeable = true;
    m_shouldDrawOnClick = true;
    m_allowsFill = true;
    m_moveGraphicWhileCreating = true;
    m_canAddGalleryItem = true;
    // Only a tool that loaded no style gets this one: the circle badge at its reset size, counting
    // in numbers. A loaded style is left as it is.
    if (!storedObject())
        if (auto first = StepGraphic::graphicForStyle(StepGraphic::Circle)) {
            first->resetStepSize();
            first->setNumberingStyle(StepUtil::Numbers);
            setStoredObject(first);
        }
    // The sequence lives in the document the editor shows.
    StepUtil::setDocumentProvider([this]() -> std::shared_ptr<StepCounterStore> {
        // Looked up anew at each call, so the sequence follows whichever document the canvas
        // shows. Without a canvas or document the result is null, which is why users of
        // StepUtil::currentDocument test it first.
        const auto canvas = imageController();
        const auto document = canvas ? canvas->document() : nullptr;
        return document ? std::make_shared<ImageDocumentStepCounters>(document->docData())
                        : nullptr;
    });
}

// The textChanged connection captures this without a context object, so Qt would not cut it when
// the tool goes away; it has to be disconnected by hand.
StepTool::~StepTool() {
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
}

std::shared_ptr<StepGraphic> StepTool::style() const {
    return std::dynamic_pointer_cast<StepGraphic>(storedObject());
}

// The cursor shows the value the next badge will get, or an empty string when no document is
// shown.
CanvasCursor StepTool::cursor() const {
    const auto document = StepUtil::currentDocument();
    return ToolCursors::stepToolCursor(document ? document->stepToolNextInc() : QString());
}

std::shared_ptr<ShapeGraphic> StepTool::createShapeGraphicAtPoint(const QPointF& point) {
    const auto styleObject = style() ? style() : StepGraphic::graphicForStyle(StepGraphic::Circle);
    std::shared_ptr<StepGraphic> badge;
    if (styleObject && styleObject->image())
        badge = StepGraphic::graphicWithImage(*styleObject->image(), point);
    else
        badge = std::make_shared<StepGraphic>(point);
    if (styleObject) {
        // The new badge takes over the style's step size as well as its modifiable keys, so badges
        // placed one after another match.
        badge->updatePointsWithNewStepSize(styleObject->calculateStepSize());
        badge->copyToolModifyableKeysFrom(*styleObject);
    }
    // Takes a value from the sequence at creation, before it is known whether the badge stays;
    // finalize undoes this on refusal. The text is resized afterwards because it must fit the
    // value just given.
    StepUtil::incrementStepForGraphic(*badge);
    badge->resizeText();
    return badge;
}

bool StepTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    const auto badge = std::dynamic_pointer_cast<StepGraphic>(object);
    if (badge && badge->image())
        return true;
    // Counterpart of the increment in createShapeGraphicAtPoint: without it a refused badge would
    // leave a gap in the sequence.
    StepUtil::decrementStep();
    return false;
}

void StepTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    BaseTool::startModifyingGraphic(object);
    // An open edit is finished before the drag starts, so the typed text reaches its badge and the
    // text view does not stay behind at the old place.
    if (m_editor)
        endEditingGraphic(m_storedEditStepGraphic);
    if (object)
        object->setIsBeingMovedOrResized(true);
}

void StepTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                   const CanvasInputEvent* event) {
    StyleObjectTool::endModifyingGraphic(object, event);
    countUseOnce();
}

void StepTool::setSetting(const QVariant& value, const QString& key) {
    const auto styleObject = style();
    if (!styleObject)
        return;
    // The default font is the one key not written to the style; the settings are still saved for
    // it.
    if (key != QLatin1String("defaultFont"))
        styleObject->setValue(value, key);
    if (key == QLatin1String("stepStyle")) {
        // The edit is closed before the step style changes, since closing it writes to the style
        // too. An invalid value clears the step style number instead of setting it to 0.
        if (m_editor)
            endEditingGraphic(m_storedEditStepGraphic);
        styleObject->setStepStyleNum(value.isValid() ? std::optional<qint64>(value.toLongLong())
                                                     : std::nullopt);
    }
    saveSettings();
}

void StepTool::keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) {
    // The text view was placed for the old geometry, so moving, resizing or rotating the edited
    // badge ends the edit. Changes to other badges leave it open.
    if ((keyPath == QLatin1String("points") || keyPath == QLatin1String("rotation")) && m_editor &&
        object == m_storedEditStepGraphic)
        endEditingGraphic(object);
}

QList<BaseTool::ContextMenuEntry> StepTool::contextMenuItemsForGraphic(const Platform::ObjectRef&,
                                                                       const QPointF&, float) {
    ContextMenuEntry edit;
    edit.title = localized("Edit Text");
    edit.toolOperation = [](BaseTool& tool, const Platform::ObjectRef& target, const QVariant&) {
        tool.beginEditingGraphic(target);
    };
    ContextMenuEntry restart;
    restart.title = localized("Restart Sequence");
    restart.toolOperation = [](BaseTool& tool, const Platform::ObjectRef& target, const QVariant&) {
        // The cast to StepTool holds because the entry is offered by this tool and run with it; a
        // target that is no step badge is ignored.
        if (const auto badge = std::dynamic_pointer_cast<StepGraphic>(target))
            static_cast<StepTool&>(tool).resetStepSequenceForGraphic(*badge);
    };
    return {edit, restart};
}

// The sequence.

QString StepTool::resetSequenceString(const StepGraphic& badge) {
    // Resets the counter of the badge's own kind only and returns its first value, for example "A"
    // for upper-case letters. The value is returned even without a document. An empty string means
    // an unknown numbering style, and callers then change nothing.
    const auto document = StepUtil::currentDocument();
    QString first;
    switch (badge.numberingStyle()) {
    case StepUtil::Numbers:
        first = localized("1");
        if (document)
            document->setStepToolNextIncNumber(first);
        break;
    case StepUtil::UpperCase:
        first = localized("A");
        if (document)
            document->setStepToolNextIncUpper(first);
        break;
    case StepUtil::LowerCase:
        first = localized("a");
        if (document)
            document->setStepToolNextIncLower(first);
        break;
    default:
        Platform::log(QStringLiteral("Bad numbering style"));
        return QString();
    }
    return first;
}

void StepTool::resetStepSequence() {
    const auto styleObject = style();
    // Without a style the sequence restarts at "1". The next badge placed gets the first value
    // itself, unlike in resetStepSequenceForGraphic, where the given badge already uses it up.
    const QString first = styleObject ? resetSequenceString(*styleObject) : localized("1");
    if (const auto document = StepUtil::currentDocument(); document && !first.isEmpty())
        document->setStepToolNextInc(first);
}

void StepTool::resetStepSequenceForGraphic(StepGraphic& badge) {
    const QString first = resetSequenceString(badge);
    if (first.isEmpty())
        return;
    badge.setCurrentTextString(first);
    badge.resizeText();
    // The badge now shows the first value, so the document must store the one after it; otherwise
    // the next badge would repeat it.
    if (const auto document = StepUtil::currentDocument())
        document->setStepToolNextInc(StepUtil::incrementString(first));
    if (CanvasViewProtocol* view = editorImageView())
        view->setNeedsDisplayInRects({badge.rotatedBoundingBox()});
}

// Editing.

bool StepTool::isAcceptableStepText(const QString& text, const QString& replacement) {
    // Spaces, punctuation and letters without case have no kind and are refused. A deletion brings
    // in nothing and passes this loop.
    for (const QChar c : replacement)
        if (kindOf(c) < 0)
            return false;
    if (text.size() > 5)
        return false;
    // The first character fixes the kind for the whole text: "12" passes, while "12a" fails at the
    // third character, where kind 1 meets kind 0. Empty text passes, so the user can clear the
    // badge before typing.
    int kind = -1;
    for (const QChar c : text) {
        const int k = kindOf(c);
        if (k < 0 || (kind >= 0 && k != kind))
            return false;
        kind = k;
    }
    return true;
}

StrokedTextView* StepTool::textView() const {
    return m_editor ? &m_editor->textView() : nullptr;
}

void StepTool::beginEditingGraphic(const Platform::ObjectRef& object) {
    const auto badge = std::dynamic_pointer_cast<StepGraphic>(object);
    if (!badge)
        return;
    m_storedEditStepGraphic = badge;
    // Kept as the text before the edit; endEditingGraphic compares against it and registers undo
    // only on a difference.
    m_storedText = badge->currentText();
    // With an editor already open this set-up is skipped, and the call only realigns the view and
    // selects its text again.
    if (!m_editor) {
        badge->setIsBeingEdited(true);
        m_textContents = badge->textStorage();
        QTextCursor all(m_textContents.get());
        all.select(QTextCursor::Document);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        all.mergeBlockFormat(centred);
        m_editor = std::make_unique<InPlaceTextEditor>(editorImageView(), m_textContents.get());
        StrokedTextView& view = m_editor->textView();
        view.setContinuousSpellCheckingEnabled(true);
        if (badge->rotation() != 0) {
            if (const auto fill = badge->fillColor())
                m_editor->setBackgroundColor(fill->toQColor());
        }
        // Typing continues with the attributes of the badge's first character; a badge without
        // text borrows those of the style.
        const AttributedString& text = badge->currentText();
        const QVariantMap typing =
            !text.string().isEmpty()
                ? text.attributesAt(0)
                : (style() ? style()->globalStylesAndGalleryText().attributesAt(0) : QVariantMap());
        view.setCurrentCharFormat(TextGraphicBase::charFormatForAttributes(typing));
        // The accepted text is recorded before textChanged is connected, as textDidChange needs it
        // to work out what was typed.
        m_acceptedText = m_textContents->toPlainText();
        m_connections = {
            QObject::connect(&view, &QTextEdit::textChanged, [this] { textDidChange(); })};
        m_editor->setUnhandledKeyHandler([this](int) {
            // The canvas and the badge are held in local pointers, because ending the edit
            // destroys the editor and clears m_storedEditStepGraphic, and the canvas is still
            // needed to get the focus back.
            const auto canvas = imageController();
            if (const auto edited = m_storedEditStepGraphic) {
                // Goes through the tool controller when there is one, so that it takes part in
                // ending the edit; the direct call is the fallback.
                if (ToolController* tools = toolController())
                    tools->endEditingGraphic(edited);
                else
                    endEditingGraphic(edited);
            }
            if (canvas && canvas->editorImageView())
                canvas->editorImageView()->reassignFirstResponder();
        });
        m_editor->focus();
        if (CanvasViewProtocol* canvasView = editorImageView())
            canvasView->setNeedsDisplayInRects({badge->rotatedBoundingBox()});
    }
    verticallyAlignTextView();
    m_changingText = true;
    m_editor->textView().selectAll();
    m_changingText = false;
}

void StepTool::verticallyAlignTextView() {
    const auto badge = m_storedEditStepGraphic;
    if (!badge || !m_editor)
        return;
    const QRectF bounds = badge->textBounds();
    // The width has to be set before the height is measured, since it decides where the text
    // wraps.
    m_textContents->setTextWidth(bounds.width());
    const double height = TextGraphicBase::heightOfText(*m_textContents);
    m_editor->setTextRect(StepGraphic::placeTextWithinRect(bounds, height));
}

void StepTool::textDidChange() {
    // Changes made by the tool itself also emit textChanged; without the flag they would run this
    // method again from within.
    if (m_changingText || !m_editor || !m_storedEditStepGraphic)
        return;
    StrokedTextView& view = m_editor->textView();
    const QString text = m_textContents->toPlainText();
    // What came in: the text less the longest common start and end with what was accepted.
    qsizetype start = 0;
    while (start < text.size() && start < m_acceptedText.size() &&
           text[start] == m_acceptedText[start])
        ++start;
    // The end count may not run into characters already counted at the start. Going from "11" to
    // "111", start is 2 and end stays 0, so the replacement is the single "1".
    qsizetype end = 0;
    while (end < text.size() - start && end < m_acceptedText.size() - start &&
           text[text.size() - 1 - end] == m_acceptedText[m_acceptedText.size() - 1 - end])
        ++end;
    const QString replacement = text.mid(start, text.size() - start - end);
    if (!isAcceptableStepText(text, replacement)) {
        // Refused: the view is put back as it was, without a message.
        const int caret = int(std::min<qsizetype>(start, m_acceptedText.size()));
        // The format is read before the text is replaced so that the restored text keeps it. If
        // "12" became "1x2", start is 1, the digits and the letter do not mix, and "12" comes back
        // with the caret after the "1".
        const QTextCharFormat format = view.currentCharFormat();
        m_changingText = true;
        QTextCursor cursor(m_textContents.get());
        cursor.select(QTextCursor::Document);
        cursor.insertText(m_acceptedText, format);
        cursor.setPosition(caret);
        view.setTextCursor(cursor);
        m_changingText = false;
        return;
    }
    m_acceptedText = text;
    // Empty text is accepted but has no character to take attributes from, and nothing to fit.
    if (text.isEmpty())
        return;
    QTextCursor first(m_textContents.get());
    // A cursor reports the format of the character before it, so position 1 reads the first
    // character.
    first.setPosition(1);
    QVariantMap attributes =
        first.charFormat().property(TextGraphicBase::kRunAttributesProperty).toMap();
    const auto font =
        attributes.value(TextGraphicBase::kFontAttribute).value<Platform::FontDescriptor>();
    // The size is worked out afresh from the text area, so the text keeps fitting the badge as it
    // grows or shrinks; only the font name is carried over, with Helvetica for a missing one.
    const QString fontName = font.name().isEmpty() ? QStringLiteral("Helvetica") : font.name();
    const double size = StepGraphic::fontSizeForAreaSize(
        m_storedEditStepGraphic->textBounds().size(), text, fontName);
    attributes.insert(TextGraphicBase::kFontAttribute,
                      QVariant::fromValue(Platform::FontDescriptor(fontName, size)));
    m_changingText = true;
    QTextCursor all(m_textContents.get());
    all.select(QTextCursor::Document);
    all.setCharFormat(TextGraphicBase::charFormatForAttributes(attributes));
    // The typing format is set as well, or the next character would come in at the old size.
    view.setCurrentCharFormat(TextGraphicBase::charFormatForAttributes(attributes));
    m_changingText = false;
    verticallyAlignTextView();
}

void StepTool::endEditingGraphic(const Platform::ObjectRef& object) {
    (void)object;
    // The session's own badge is used, not the argument. This local pointer keeps it alive after
    // the member is cleared at the end.
    const auto badge = m_storedEditStepGraphic;
    if (m_editor && badge) {
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
        AttributedString chosen = TextGraphicBase::attributedStringFromDocument(*m_textContents);
        // A badge is not left without text: clearing everything and ending the edit brings back
        // the text it had.
        if (chosen.string().isEmpty())
            chosen = badge->currentText();
        badge->setCurrentText(chosen);
        const auto canvas = imageController();
        Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
        if (undo)
            undo->beginUndoGrouping();
        badge->setNumberingStyle(StepGraphic::styleForText(chosen.string()));
        if (undo)
            undo->endUndoGrouping();
        // Style and counter follow what was typed, so the next badge continues from there: after a
        // badge is changed to a letter, the sequence goes on in letters.
        if (const auto styleObject = style())
            styleObject->setNumberingStyleBasedOnText(chosen);
        if (const auto document = StepUtil::currentDocument())
            document->setStepToolNextInc(StepUtil::incrementString(chosen.string()));
        if (undo && !(m_storedText == badge->currentText())) {
            const AttributedString before = m_storedText;
            // Text and frame go into one group, so a single undo takes back both.
            undo->beginUndoGrouping();
            undo->registerStep(this, ChangeTextStep::text(*this, badge, before));
            undo->registerStep(this, ChangeTextStep::frame(*this, badge, badge->points()));
            undo->endUndoGrouping();
        }
        // The editor works on the document in m_textContents, so it must be destroyed first.
        m_editor.reset();
        m_textContents.reset();
        badge->setIsBeingEdited(false);
        if (canvas)
            canvas->objectChanged(badge);
    }
    // Runs even when no editor was open, as long as a badge is stored: new badges take the size of
    // the one edited last.
    if (const auto styleObject = style(); styleObject && badge)
        styleObject->updatePointsWithNewStepSize(badge->calculateStepSize());
    m_storedEditStepGraphic.reset();
}

void StepTool::setUndoTextWithGraphic(const std::shared_ptr<StepGraphic>& badge,
                                      const AttributedString& text) {
    const auto canvas = imageController();
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr) {
        // The text about to be replaced is registered first. As restoreText comes through here
        // too, undoing a text change registers its own reverse.
        const AttributedString current = badge->currentText();
        undo->registerStep(this, ChangeTextStep::text(*this, badge, current));
    }
    badge->setCurrentText(text);
    if (canvas)
        canvas->objectChanged(badge);
}

void StepTool::restoreText(const Platform::ObjectRef& graphic, const AttributedString& text) {
    setUndoTextWithGraphic(std::dynamic_pointer_cast<StepGraphic>(graphic), text);
}

void StepTool::restoreFrame(const Platform::ObjectRef& graphic, const QList<QPointF>&) {
    setUndoForResizeWithGraphic(std::dynamic_pointer_cast<StepGraphic>(graphic));
}

// The frame's part of the same scheme: a step registered while another is being restored keeps
// text and frame paired as they were grouped in endEditingGraphic.
void StepTool::setUndoForResizeWithGraphic(const std::shared_ptr<StepGraphic>& badge) {
    const auto canvas = imageController();
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr)
        undo->registerStep(this, ChangeTextStep::frame(*this, badge, badge->points()));
    if (canvas)
        canvas->objectChanged(badge);
}
