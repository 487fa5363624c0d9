/*
 * Runs in-place editing of text objects on the canvas. beginEditingGraphic opens a text view over
 * the graphic's text and one undo group; each change is copied from the view's document into the
 * graphic, which is resized and redrawn; endEditingGraphic copies the text a last time and closes
 * both. m_editor being set is what marks an open edit, and m_changingText silences the view's
 * signals while the tool itself alters the document. Style flows both ways: setSetting applies a
 * panel's value to the selected runs, and updateStoredSettingsProperties sends the format at the
 * caret back to the tool's stored style.
 */
#include "QuorbitEditor/EditorCanvas/Tools/TextBaseTool.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "Platform/Graphics/Shadow.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/Controls/FontPanel.h"
#include "QuorbitEditor/Controls/StrokedTextView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/InPlaceTextEditor.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

using Platform::AttributedString;
using Platform::Color;
using Platform::FontDescriptor;
using Platform::ObjectRef;

namespace {

// Requires the exact type and converts nothing. An attribute of another type counts as absent,
// where QVariant's own conversion could give a default value.
template <typename T> std::optional<T> valueOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    return std::nullopt;
}

// Replaces the alpha and does not multiply it, so withAlpha(color, 1) is the opaque colour
// whatever it was before.
Color withAlpha(const Color& color, double alpha) {
    QColor c = color.resolved().toQColor();
    c.setAlphaF(float(alpha));
    return Color::fromQColor(c);
}

// The attribute set a character format carries, or one made from what it shows.
QVariantMap attributesOfFormat(const QTextCharFormat& format) {
    // The stored map is preferred because it can hold attributes that the fallback below does not
    // rebuild, which are all but font and foreground colour.
    QVariantMap attributes = format.property(TextGraphicBase::kRunAttributesProperty).toMap();
    if (!attributes.isEmpty())
        return attributes;
    const QFont font = format.font();
    if (!font.family().isEmpty())
        attributes.insert(TextGraphicBase::kFontAttribute,
                          QVariant::fromValue(FontDescriptor(font.family(), font.pointSizeF())));
    // Without a brush no colour is recorded; foreground() would otherwise give a default brush
    // that looks like a chosen colour.
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        attributes.insert(TextGraphicBase::kForegroundColorAttribute,
                          QVariant::fromValue(Color::fromQColor(format.foreground().color())));
    return attributes;
}

} // namespace

// Clicks on the canvas that reach an open edit: the text view places the caret itself, so
// there is nothing to forward beyond keeping the keyboard there.
class TextBaseTool::MouseForwarder : public CanvasMouseResponder {
public:
    explicit MouseForwarder(TextBaseTool& tool) : m_tool(tool) {}
    void mouseDown(const CanvasInputEvent&) override {
        // The forwarder lives as long as the tool and can outlast an edit, so the editor is tested
        // at each click.
        if (m_tool.m_editor)
            m_tool.m_editor->focus();
    }

private:
    TextBaseTool& m_tool;
};

// The base constructor has already tried to load the style, so an archive it refused counts as
// none and is replaced too. The parameter has been moved from and hides the method of the same
// name, hence this->description().
TextBaseTool::TextBaseTool(Description description) : StyleObjectTool(std::move(description)) {
    m_isThemeable = true;
    m_selectOnCreation = true;
    m_allowsFill = true;
    m_allowsNoneColor = true;
    // The first start without a stored style keeps a plain one of the tool's kind.
    if (!storedObject())
        setStoredObject(this->description().makeGraphic(QPointF()));
}

// The connected lambdas hold this tool's pointer. They are cut first, so that taking the view down
// cannot call into a tool that is half destroyed.
TextBaseTool::~TextBaseTool() {
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
    m_editor.reset();
}

StrokedTextView* TextBaseTool::textView() const {
    return m_editor ? &m_editor->textView() : nullptr;
}

// Returns null while no edit is open. The forwarder is made on first need and reused by later
// edits.
CanvasMouseResponder* TextBaseTool::textEditor() {
    if (!m_editor)
        return nullptr;
    if (!m_mouseForwarder)
        m_mouseForwarder = std::make_unique<MouseForwarder>(*this);
    return m_mouseForwarder.get();
}

// Asked for only when the graphic is rotated. No fill gives no background.
std::optional<QColor>
TextBaseTool::rotatedTextBackgroundColorForGraphic(const TextGraphicBase& g) const {
    if (const auto fill = g.fillColor())
        return fill->toQColor();
    return std::nullopt;
}

// Opening and closing an edit.

void TextBaseTool::beginEditingGraphic(const ObjectRef& object) {
    // Objects that are not text graphics are ignored. A call while an edit is open skips the whole
    // set-up and only resizes the graphic and moves the caret to the end.
    const auto graphic = std::dynamic_pointer_cast<TextGraphicBase>(object);
    if (!graphic)
        return;
    m_storedEditTextGraphic = graphic;
    if (!m_editor) {
        ToolController* tools = toolController();
        if (tools)
            tools->notifyImageDocumentThatTextIsBeingEdited(true);
        // The state before any typing, which the first change registers as the text to go back to.
        m_previousText = graphic->currentText();
        // The whole edit is one undo step: its group spans every key typed meanwhile.
        if (const auto canvas = imageController()) {
            // Held weakly and separately from the image controller, so endEditingGraphic can close
            // the group on the document where it was opened.
            m_editDocument = canvas->document();
            if (Platform::UndoManager* undo = canvas->undoManager()) {
                // Grouping by event would close a group at each event. The previous setting is
                // remembered, because endEditingGraphic has to put it back.
                m_groupsByEventBeforeEdit = undo->groupsByEvent();
                undo->setGroupsByEvent(false);
                undo->beginUndoGrouping();
            }
        }
        graphic->setIsBeingEdited(true);
        // The tool owns this document and the editor only gets a raw pointer, so the editor has to
        // be destroyed first.
        m_textContents = graphic->textStorage();
        m_editor = std::make_unique<InPlaceTextEditor>(editorImageView(), m_textContents.get());
        StrokedTextView& view = m_editor->textView();
        view.setContinuousSpellCheckingEnabled(true);
        // Decided once, when the edit opens. A rotated graphic leaves the glyphs visible in the
        // view and gives it a background.
        if (graphic->rotation() != 0)
            m_editor->setBackgroundColor(rotatedTextBackgroundColorForGraphic(*graphic));
        else
            // The canvas draws the text as it will stay; the view adds caret and selection.
            view.setShowsGlyphs(false);
        QVariantMap typing;
        // Finds the format that newly typed text takes: from the text at the caret when there is
        // any, else from the tool's stored style, else from the graphic's own properties.
        if (!m_textContents->isEmpty()) {
            QTextCursor at(m_textContents.get());
            at.setPosition(view.textCursor().position());
            typing = attributesOfFormat(at.charFormat());
            // charFormat normally describes the character before the cursor. At the start of a
            // paragraph with text, stepping one character on makes the paragraph's first character
            // the one that is read.
            if (at.atBlockStart() && !at.atBlockEnd()) {
                QTextCursor next = at;
                next.movePosition(QTextCursor::NextCharacter);
                typing = attributesOfFormat(next.charFormat());
            }
        } else if (const auto style = std::dynamic_pointer_cast<TextGraphicBase>(storedObject())) {
            typing = style->currentTextAttributesFromGraphicProperties();
        } else {
            typing = graphic->currentTextAttributesFromGraphicProperties();
        }
        setTypingAttributes(typing);
        // Connected only after the document is loaded and the typing format set, so the set-up
        // does not register undo steps as if the user had typed.
        m_connections = {
            QObject::connect(&view, &QTextEdit::textChanged, [this] { textDidChange(); }),
            QObject::connect(&view, &QTextEdit::currentCharFormatChanged,
                             [this](const QTextCharFormat&) { typingAttributesDidChange(); }),
            QObject::connect(&view, &QTextEdit::cursorPositionChanged,
                             [this] { updateCaretColor(); }),
        };
        // The controller and the graphic are copied into locals first: ending the edit clears
        // m_storedEditTextGraphic and destroys the editor this handler was given to. After that
        // the handler uses only those locals.
        m_editor->setUnhandledKeyHandler([this](int) {
            // Escape: the canvas ends the edit as it does for its own Escape.
            const auto canvas = imageController();
            const auto edited = m_storedEditTextGraphic;
            if (ToolController* controller = toolController(); controller && edited)
                controller->endEditingGraphic(edited);
            else if (edited)
                endEditingGraphic(edited);
            if (canvas && canvas->editorImageView())
                canvas->editorImageView()->reassignFirstResponder();
        });
        updateStoredSettingsProperties(typing);
        updateCaretColor();
        m_editor->focus();
        if (CanvasViewProtocol* canvasView = editorImageView())
            canvasView->setNeedsDisplayInRects({graphic->rotatedBoundingBox()});
    }
    // Runs for a repeated call as well as for a new edit, and before the caret moves, so the view
    // already has its final rectangle.
    resizeGraphicForCurrentText();
    if (m_editor) {
        // A caret that moves takes the format where it lands: an empty text keeps the
        // typing attributes chosen above.
        const QVariantMap typing = typingAttributes();
        QTextCursor cursor = m_editor->textView().textCursor();
        cursor.movePosition(QTextCursor::End);
        // Moving the caret can change the current format, which would run
        // typingAttributesDidChange and push that format into the stored style.
        m_changingText = true;
        m_editor->textView().setTextCursor(cursor);
        m_changingText = false;
        if (m_textContents->isEmpty())
            setTypingAttributes(typing);
    }
}

// Ends whichever edit is open and ignores the argument. Without an open edit it only forgets the
// graphic, so a second call does no harm.
void TextBaseTool::endEditingGraphic(const ObjectRef& object) {
    (void)object;
    if (m_editor) {
        if (ToolController* tools = toolController())
            tools->notifyImageDocumentThatTextIsBeingEdited(false);
        m_previousText = AttributedString();
        // Signals are cut before the document and the editor are taken down, so none of that work
        // is treated as typing.
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
        if (const auto document = m_editDocument.lock()) {
            if (Platform::UndoManager* undo = document->undoManager()) {
                // Closes the group opened by beginEditingGraphic, if one is still open, and only
                // then restores the grouping mode.
                if (undo->groupingLevel() > 0)
                    undo->endUndoGrouping();
                undo->setGroupsByEvent(m_groupsByEventBeforeEdit);
            }
            document->setIsCurrentlyEditingTextGraphic(false);
        }
        m_editDocument.reset();
        const auto graphic = m_storedEditTextGraphic;
        // The last copy of the text has to be taken before m_textContents is released below.
        if (graphic)
            graphic->setCurrentText(TextGraphicBase::attributedStringFromDocument(*m_textContents));
        m_editor.reset();
        m_textContents.reset();
        if (graphic) {
            graphic->setIsBeingEdited(false);
            // Growing sideways belongs to the edit of a freshly placed box. With the flag cleared,
            // a later edit takes the resizeForLargerText branch.
            graphic->setGrowHorizontally(false);
        }
    }
    m_storedEditTextGraphic.reset();
}

void TextBaseTool::selectAllText() {
    if (m_editor)
        m_editor->textView().selectAll();
}

void TextBaseTool::verticalAlignmentChanged() {
    if (m_storedEditTextGraphic && m_editor)
        resizeGraphicForCurrentText();
}

// Sizing.

void TextBaseTool::resizeGraphicForCurrentText() {
    // Fits the graphic to its text and then places the view on it. It measures the graphic's own
    // text, so setEditedTextFromView has to run first after a change.
    const auto graphic = m_storedEditTextGraphic;
    if (!m_editor || !m_textContents || !graphic)
        return;
    const auto canvas = imageController();
    Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
    // Size changes made here follow from the text and are covered by the steps that textDidChange
    // and setSetting register. No return may be added between this and the matching enable, or
    // later changes would go unrecorded.
    if (undo)
        undo->disableUndoRegistration();
    // The old bounds are redrawn together with the new ones, so a box that shrinks leaves no
    // remains on the canvas.
    const QList<QRectF> before = {graphic->rotatedBoundingBox()};
    if (!graphic->currentText().string().isEmpty()) {
        double maxWidth = 0;
        if (canvas)
            maxWidth = canvas->canvasSize().width();
        if (graphic->growHorizontally()) {
            // A click-made box grows sideways with the line; a left-aligned one breaks its
            // line at the canvas's right edge rather than running past it.
            const quint64 alignment = graphic->horizontalTextAlignment();
            // Alignments 1 and 2 keep the full canvas width as their limit. The others get the
            // room to the right edge, but at least 50: with the edge at 800 and the box's left
            // side at 780, the limit is 50 and not 20.
            if (canvas && alignment != 1 && alignment != 2)
                maxWidth =
                    std::max(50.0, canvas->canvasRect().right() - graphic->textBounds().left());
            graphic->resizeForTextOnOneLine(maxWidth);
        } else {
            graphic->resizeForLargerText(maxWidth);
        }
    } else {
        // An empty text has no string to measure, so the height comes from the document. The upper
        // limit is never below 10000: a canvas 3000 high still gives 10000.
        const double screenHeight =
            canvas ? std::max(canvas->canvasSize().height(), 10000.0) : 10000.0;
        graphic->resizeForHeight(TextGraphicBase::heightOfText(*m_textContents), screenHeight);
    }
    const QRectF rect = TextGraphicBase::placeTextWithinRect(
        graphic->textBounds(), graphic->heightOfText(), graphic->verticalAlignment());
    // The document wraps at the width of the rectangle the view is given next, so the caret stays
    // on the lines that are drawn.
    m_textContents->setTextWidth(rect.width());
    m_editor->setTextRect(rect);
    if (CanvasViewProtocol* view = editorImageView())
        view->setNeedsDisplayInRects(before + QList<QRectF>{graphic->rotatedBoundingBox()});
    // The canvas draws the text being typed: its picture of the object is out of date.
    if (canvas)
        canvas->objectChanged(graphic);
    if (undo)
        undo->enableUndoRegistration();
}

// Enlarges a small box to 50 by 30. It acts only when neither side exceeds its minimum, so a box
// of 60 by 5 is left alone.
void TextBaseTool::updateMinSizeOfGraphic(ShapeGraphic& graphic) {
    const QList<QPointF> p = graphic.points();
    if (p.size() < 2)
        return;
    const QPointF p0 = p[0], p1 = p[1];
    if (std::abs(p0.x() - p1.x()) > 50 || std::abs(p0.y() - p1.y()) > 30)
        return;
    // The second point stays and the first moves away from it on the side it was already on. From
    // (100, 100) and (110.6, 105) both signs are -1, giving (110, 105) and (60, 75).
    const double sx = p0.x() > p1.x() ? 1 : -1;
    const double sy = p0.y() > p1.y() ? 1 : -1;
    graphic.setPoints({QPointF(std::trunc(p1.x()), std::trunc(p1.y())),
                       QPointF(std::trunc(p1.x() + sx * 50), std::trunc(p1.y() + sy * 30))});
}

// Changes of the text.

void TextBaseTool::setEditedTextFromView() {
    if (m_storedEditTextGraphic && m_textContents)
        m_storedEditTextGraphic->setCurrentText(
            TextGraphicBase::attributedStringFromDocument(*m_textContents));
}

void TextBaseTool::textDidChange() {
    const auto graphic = m_storedEditTextGraphic;
    // Changes that the tool makes to the document itself arrive here too and must not become undo
    // steps.
    if (m_changingText || !graphic || !m_editor)
        return;
    const auto canvas = imageController();
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr) {
        // The points are read before the resize below, so undoing brings back the frame that went
        // with the earlier text.
        const QList<QPointF> points = graphic->points();
        const AttributedString previous = m_previousText;
        undo->registerStep(this, ChangeTextStep::textAndFrame(*this, graphic, previous, points));
    }
    m_previousText = graphic->currentText();
    setEditedTextFromView();
    resizeGraphicForCurrentText();
    updateStoredSettingsProperties(typingAttributes());
}

// Also runs when the caret moves into text of another format, which lets the panels follow the
// caret. It registers no undo step.
void TextBaseTool::typingAttributesDidChange() {
    if (m_changingText || !m_editor)
        return;
    setEditedTextFromView();
    resizeGraphicForCurrentText();
    updateCaretColor();
    updateStoredSettingsProperties(typingAttributes());
}

void TextBaseTool::updateCaretColor() {
    if (!m_editor)
        return;
    // Without a foreground colour in the format the caret keeps its last colour.
    const auto color =
        valueOf<Color>(typingAttributes().value(TextGraphicBase::kForegroundColorAttribute));
    if (!color)
        return;
    StrokedTextView& view = m_editor->textView();
    QPalette palette = view.palette();
    QColor caret = color->toQColor();
    // Made opaque, so that nearly transparent text still has a caret that can be seen.
    caret.setAlpha(255);
    palette.setColor(QPalette::Text, caret);
    view.setPalette(palette);
}

// Combines the character format's attributes with the alignment of the paragraph the caret is in.
// Returns an empty map while no edit is open.
QVariantMap TextBaseTool::typingAttributes() const {
    if (!m_editor)
        return {};
    const StrokedTextView& view = m_editor->textView();
    QVariantMap attributes = attributesOfFormat(view.currentCharFormat());
    Platform::ParagraphStyle paragraph =
        valueOf<Platform::ParagraphStyle>(
            attributes.value(TextGraphicBase::kParagraphStyleAttribute))
            .value_or(Platform::ParagraphStyle());
    // In Qt the alignment belongs to the block and not to the character, so what the block shows
    // overrides the alignment saved in the run. A block shown at the left turns the saved value
    // into Left unless it was Natural, which is kept.
    const Qt::Alignment shown = view.textCursor().blockFormat().alignment();
    if (shown & Qt::AlignRight)
        paragraph.alignment = Platform::ParagraphStyle::Right;
    else if (shown & Qt::AlignHCenter)
        paragraph.alignment = Platform::ParagraphStyle::Center;
    else if (shown & Qt::AlignJustify)
        paragraph.alignment = Platform::ParagraphStyle::Justified;
    else if (attributes.contains(TextGraphicBase::kParagraphStyleAttribute) &&
             paragraph.alignment != Platform::ParagraphStyle::Natural)
        paragraph.alignment = Platform::ParagraphStyle::Left;
    // A format that came without a paragraph style gets none added.
    if (attributes.contains(TextGraphicBase::kParagraphStyleAttribute))
        attributes.insert(TextGraphicBase::kParagraphStyleAttribute,
                          QVariant::fromValue(paragraph));
    return attributes;
}

void TextBaseTool::setTypingAttributes(const QVariantMap& attributes) {
    if (!m_editor)
        return;
    StrokedTextView& view = m_editor->textView();
    // A plain flag and not a counter: it is false when this method returns. A caller that needs it
    // set for further work must set it again afterwards.
    m_changingText = true;
    const QTextCharFormat format = TextGraphicBase::charFormatForAttributes(attributes);
    view.setCurrentCharFormat(format);
    // With text present only the format for the next typed characters changes, and the paragraph's
    // alignment is left as it is.
    if (m_textContents && m_textContents->isEmpty()) {
        // The empty paragraph's own format is what the first typed character takes.
        QTextCursor empty = view.textCursor();
        empty.setBlockCharFormat(format);
        if (const auto paragraph = valueOf<Platform::ParagraphStyle>(
                attributes.value(TextGraphicBase::kParagraphStyleAttribute))) {
            QTextCursor cursor = view.textCursor();
            QTextBlockFormat block = cursor.blockFormat();
            block.setAlignment(TextGraphicBase::qtAlignmentOf(quint64(paragraph->alignment)));
            cursor.setBlockFormat(block);
        }
    }
    m_changingText = false;
}

// Undo actions.

void TextBaseTool::setUndoTextWithGraphic(const std::shared_ptr<TextGraphicBase>& graphic,
                                          const AttributedString& text) {
    if (!graphic)
        return;
    const auto canvas = imageController();
    if (Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr) {
        // Read before the text is replaced. Undo reaches this method again through restoreText,
        // which registers the opposite step and so makes redo work: going back from "ab" to "a"
        // records "ab".
        const AttributedString current = graphic->currentText();
        undo->registerStep(this, ChangeTextStep::text(*this, graphic, current));
    }
    graphic->setCurrentText(text);
    if (canvas) {
        if (text.string().isEmpty())
            canvas->addGraphicToSelection(graphic);
        canvas->objectChanged(graphic);
    }
}

// Called by an undo step. An object that is not a text graphic becomes null in the cast and is
// then ignored.
void TextBaseTool::restoreText(const ObjectRef& graphic, const AttributedString& text) {
    setUndoTextWithGraphic(std::dynamic_pointer_cast<TextGraphicBase>(graphic), text);
}

void TextBaseTool::restoreFrame(const ObjectRef& graphic, const QList<QPointF>& points) {
    setUndoForResizeWithGraphic(std::dynamic_pointer_cast<TextGraphicBase>(graphic), points);
}

void TextBaseTool::setUndoForResizeWithGraphic(const std::shared_ptr<TextGraphicBase>& graphic,
                                               const QList<QPointF>& points) {
    if (!graphic)
        return;
    const auto canvas = imageController();
    Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
    if (undo) {
        // The frame before the change, so that undoing the step registers its own redo in the same
        // way as for text.
        const QList<QPointF> current = graphic->points();
        undo->registerStep(this, ChangeTextStep::frame(*this, graphic, current));
        // The step restores the points itself; the document's own record of them would be a
        // second copy of the same step.
        undo->disableUndoRegistration();
    }
    graphic->setPoints(points);
    if (undo)
        undo->enableUndoRegistration();
    if (canvas)
        canvas->objectChanged(graphic);
}

// Style.

void TextBaseTool::updateStoredSettingsProperties(const QVariantMap& attributes) {
    ToolController* tools = toolController();
    const auto style = std::dynamic_pointer_cast<TextGraphicBase>(storedObject());
    if (!tools || !style)
        return;
    // While this is on, setSetting leaves the runs of the open text alone. Without it, reading the
    // format at the caret could restyle the selection. It has to be switched off again at the end,
    // so do not return in between.
    tools->setDoNotApplyPropertiesOntoGraphics(true);
    const auto set = [tools](const QVariant& value, const char* key) {
        tools->setValue(value, QString::fromLatin1(key));
    };
    const auto font = valueOf<FontDescriptor>(attributes.value(TextGraphicBase::kFontAttribute));
    if (font && !font->name().isEmpty() && font->name() != style->fontName())
        set(font->name(), "fontName");
    if (font && !(style->fontSize() == 0 && font->pointSize() == 0) &&
        font->pointSize() != style->fontSize())
        set(font->pointSize(), "fontSize");
    if (const auto color =
            valueOf<Color>(attributes.value(TextGraphicBase::kForegroundColorAttribute))) {
        // Colour and opacity are separate settings, so the colours are compared with their alpha
        // set to 1. Red at alpha 0.4 sends opaque red as fontColor and 40 as visibleOpacity, each
        // only if it differs.
        if (!style->fontColor() || !(withAlpha(*color, 1) == withAlpha(*style->fontColor(), 1)))
            set(QVariant::fromValue(withAlpha(*color, 1)), "fontColor");
        const double alpha = color->resolved().alpha();
        if (std::abs(double(style->opacity()) - alpha) > 1e-6)
            set(alpha * 100, "visibleOpacity");
    }
    if (const auto stroke =
            valueOf<Color>(attributes.value(TextGraphicBase::kStrokeColorAttribute)))
        if (!style->fontStrokeColor() || !(*stroke == *style->fontStrokeColor()))
            set(QVariant::fromValue(*stroke), "fontStrokeColor");
    if (attributes.contains(TextGraphicBase::kStrokeWidthAttribute)) {
        const double width = attributes.value(TextGraphicBase::kStrokeWidthAttribute).toDouble();
        // Narrowed to float before comparing with the style's value; 0.1 as a double never equals
        // 0.1 as a float and would be sent each time.
        if (float(width) != style->fontStrokeWidth())
            set(width, "fontStrokeWidth");
    }
    if (const auto shadow =
            valueOf<Platform::Shadow>(attributes.value(TextGraphicBase::kShadowAttribute)))
        if (!style->fontShadow() || !(*shadow == *style->fontShadow()))
            set(QVariant::fromValue(*shadow), "shadow");
    // A format without a paragraph style counts as left-aligned.
    const quint64 alignment =
        quint64(valueOf<Platform::ParagraphStyle>(
                    attributes.value(TextGraphicBase::kParagraphStyleAttribute))
                    .value_or(Platform::ParagraphStyle{Platform::ParagraphStyle::Left})
                    .alignment);
    if (alignment != style->horizontalTextAlignment())
        set(alignment, "horizontalTextAlignment");
    const qint64 underline = attributes.value(TextGraphicBase::kUnderlineAttribute).toLongLong();
    if (!(underline == 0 && style->fontUnderline() == 0) && underline != style->fontUnderline())
        set(underline, "fontUnderline");
    const qint64 strike = attributes.value(TextGraphicBase::kStrikethroughAttribute).toLongLong();
    if (!(strike == 0 && style->fontStrikethrough() == 0) && strike != style->fontStrikethrough())
        set(strike, "fontStrikethrough");
    tools->setDoNotApplyPropertiesOntoGraphics(false);
}

// fontName and fontSize share one attribute, since a font descriptor holds both. A key outside the
// table gives an empty string, which applySettingToRun takes as having no attribute of its own.
QString TextBaseTool::attributeKeyForSetting(const QString& key) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("fontName"), TextGraphicBase::kFontAttribute},
        {QStringLiteral("fontSize"), TextGraphicBase::kFontAttribute},
        {QStringLiteral("fontColor"), TextGraphicBase::kForegroundColorAttribute},
        {QStringLiteral("fontStrokeColor"), TextGraphicBase::kStrokeColorAttribute},
        {QStringLiteral("fontStrokeWidth"), TextGraphicBase::kStrokeWidthAttribute},
        {QStringLiteral("fontShadow"), TextGraphicBase::kShadowAttribute},
        {QStringLiteral("shadow"), TextGraphicBase::kShadowAttribute},
        {QStringLiteral("horizontalTextAlignment"), TextGraphicBase::kParagraphStyleAttribute},
        {QStringLiteral("fontUnderline"), TextGraphicBase::kUnderlineAttribute},
        {QStringLiteral("fontStrikethrough"), TextGraphicBase::kStrikethroughAttribute},
    };
    return table.value(key);
}

// Works on a copy of one run's attributes and returns it changed, so runs with different fonts or
// colours keep what the setting does not touch.
QVariantMap TextBaseTool::applySettingToRun(QVariantMap attributes, const QString& key,
                                            const QVariant& value) {
    const QString attribute = attributeKeyForSetting(key);
    // An invalid or null value means no setting: the attribute is removed and not stored as empty.
    if (!value.isValid() || value.isNull()) {
        if (!attribute.isEmpty())
            attributes.remove(attribute);
        return attributes;
    }
    if (attribute == TextGraphicBase::kFontAttribute) {
        const auto font = valueOf<FontDescriptor>(attributes.value(attribute));
        // Only the half named by the key changes. A run of 18 points given a new fontName stays at
        // 18, and one without a font starts at 12. A font that is not installed removes the
        // attribute.
        const QString name =
            key == QLatin1String("fontName") ? value.toString() : (font ? font->name() : QString());
        const double size =
            key == QLatin1String("fontSize") ? value.toDouble() : (font ? font->pointSize() : 12.0);
        if (TextGraphicBase::fontIsInstalled(name))
            attributes.insert(attribute, QVariant::fromValue(FontDescriptor(name, size)));
        else
            attributes.remove(attribute);
        return attributes;
    }
    if (key == QLatin1String("visibleOpacity")) {
        // The value is a percentage. The text colour's alpha becomes the fraction, while the
        // outline's is multiplied by it: at 40, text gets 0.4 and an outline at 0.5 gets 0.2.
        const double fraction = value.toDouble() / 100;
        if (const auto color =
                valueOf<Color>(attributes.value(TextGraphicBase::kForegroundColorAttribute)))
            attributes.insert(TextGraphicBase::kForegroundColorAttribute,
                              QVariant::fromValue(withAlpha(*color, fraction)));
        if (const auto stroke =
                valueOf<Color>(attributes.value(TextGraphicBase::kStrokeColorAttribute)))
            attributes.insert(
                TextGraphicBase::kStrokeColorAttribute,
                QVariant::fromValue(withAlpha(*stroke, stroke->resolved().alpha() * fraction)));
        return attributes;
    }
    if (attribute == TextGraphicBase::kParagraphStyleAttribute) {
        Platform::ParagraphStyle paragraph =
            valueOf<Platform::ParagraphStyle>(attributes.value(attribute))
                .value_or(Platform::ParagraphStyle());
        paragraph.alignment = int(value.toULongLong());
        attributes.insert(attribute, QVariant::fromValue(paragraph));
        return attributes;
    }
    if (!attribute.isEmpty())
        attributes.insert(attribute, value);
    return attributes;
}

// Applies a value in up to three places: the stored style, the graphic being edited, and the
// selected runs. With no edit open only the stored style changes.
void TextBaseTool::setSetting(const QVariant& value, const QString& key) {
    const auto style = storedObject();
    if (style)
        style->setValue(value, key);
    const auto graphic = m_storedEditTextGraphic;
    ToolController* tools = toolController();
    if (m_editor && graphic) {
        // The edit registers its own steps below; the object's own resizing is none.
        const auto canvas = imageController();
        Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
        if (undo)
            undo->disableUndoRegistration();
        graphic->setValue(value, key);
        if (undo)
            undo->enableUndoRegistration();
        // Read after the graphic has taken the value, so the text typed next carries the new
        // setting.
        const QVariantMap typing = graphic->currentTextAttributesFromGraphicProperties();
        if (!(tools && tools->doNotApplyPropertiesOntoGraphics())) {
            StrokedTextView& view = m_editor->textView();
            QTextCursor selection = view.textCursor();
            int from = selection.selectionStart(), to = selection.selectionEnd();
            if (key == QLatin1String("horizontalTextAlignment")) {
                // Whole paragraphs: from the start of the first to the end of the last.
                const QTextBlock first = m_textContents->findBlock(from);
                const QTextBlock last = m_textContents->findBlock(to);
                from = first.position();
                // A block's length includes its closing separator, which the 1 leaves out: a
                // paragraph at 10 with length 6 ends at 15.
                to = last.position() + last.length() - 1;
            }
            // Alignment acts on the paragraph even with no text selected. Other settings with a
            // bare caret change only the typing format, and so need no undo step.
            const bool changes = from < to || (key == QLatin1String("horizontalTextAlignment"));
            if (changes && undo) {
                undo->beginUndoGrouping();
                // Text and frame are captured before the runs change. The group opened here sits
                // inside the group of the whole edit.
                const QList<QPointF> points = graphic->points();
                const AttributedString text =
                    TextGraphicBase::attributedStringFromDocument(*m_textContents);
                undo->registerStep(this,
                                   ChangeTextStep::textAndFrame(*this, graphic, text, points));
            }
            m_changingText = true;
            if (from < to) {
                // Runs from the last to the first, each given its own changed attributes.
                QList<std::pair<int, int>> runs;
                // Runs are collected before any is changed, because setting a format can split or
                // join fragments under the iterator. Fragments are cut to the selection: 3 to 8
                // over fragments 0 to 5 and 5 to 10 gives 3 to 5 and 5 to 8.
                for (QTextBlock block = m_textContents->findBlock(from);
                     block.isValid() && block.position() <= to; block = block.next())
                    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                        const QTextFragment fragment = it.fragment();
                        const int start = std::max(from, fragment.position());
                        const int end = std::min(to, fragment.position() + fragment.length());
                        if (start < end)
                            runs.append({start, end});
                    }
                for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
                    QTextCursor cursor(m_textContents.get());
                    cursor.setPosition(run->first);
                    // The cursor ends at the run's last character, so charFormat reads this run
                    // and not the one before it.
                    cursor.setPosition(run->second, QTextCursor::KeepAnchor);
                    const QVariantMap changed =
                        applySettingToRun(attributesOfFormat(cursor.charFormat()), key, value);
                    // Replaces the format and does not merge it, since merging would keep an
                    // attribute that applySettingToRun removed.
                    cursor.setCharFormat(TextGraphicBase::charFormatForAttributes(changed));
                }
            }
            if (key == QLatin1String("horizontalTextAlignment")) {
                QTextCursor cursor(m_textContents.get());
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                QTextBlockFormat block;
                block.setAlignment(TextGraphicBase::qtAlignmentOf(value.toULongLong()));
                // Merging a format that holds nothing but the alignment leaves the paragraphs'
                // other properties as they were.
                cursor.mergeBlockFormat(block);
            }
            m_changingText = false;
            if (changes && undo)
                undo->endUndoGrouping();
            // Comes after the flag is cleared, as this method sets and clears it itself. The text
            // then goes to the graphic before the resize, which measures the graphic's text.
            setTypingAttributes(typing);
            setEditedTextFromView();
            resizeGraphicForCurrentText();
        }
    }
    // Runs in each case, since the stored style may have changed even when no text is open.
    saveSettings();
}

// Life cycle.

std::shared_ptr<ShapeGraphic> TextBaseTool::createShapeGraphicAtPoint(const QPointF& point) {
    return StyleObjectTool::createShapeGraphicAtPoint(point);
}

// The drag test has to come before the enlargement: a mere click widened to 50 by 30 would
// otherwise pass it. An accepted object goes straight into editing.
bool TextBaseTool::finalizeAsDrawn(const std::shared_ptr<ShapeGraphic>& object) {
    if (!object || !passesDragTest(*object))
        return false;
    updateMinSizeOfGraphic(*object);
    beginEditingGraphic(object);
    return true;
}

bool TextBaseTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    return finalizeAsDrawn(object);
}

void TextBaseTool::startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) {
    BaseTool::startModifyingGraphic(object);
    // The open edit is closed first, whichever graphic it belongs to, because the view would not
    // follow a graphic being dragged.
    if (m_editor)
        endEditingGraphic(m_storedEditTextGraphic);
    if (object)
        object->setIsBeingMovedOrResized(true);
}

void TextBaseTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                       const CanvasInputEvent* event) {
    StyleObjectTool::endModifyingGraphic(object, event);
}

// Shows the stored style's font in the font panel when the tool is chosen. Deselecting changes
// nothing, and a missing panel is tolerated.
void TextBaseTool::setSelected(bool selected) {
    const auto style = std::dynamic_pointer_cast<TextGraphicBase>(storedObject());
    FontPanel* panel = FontPanel::sharedFontPanel(false);
    if (selected && style && panel)
        panel->setSelectedFont(style->fontName(), style->fontSize());
}

// Rotation is read only when an edit opens, to decide whether the view or the canvas shows the
// glyphs, so turning the graphic ends the edit.
bool TextBaseTool::keyPathEndsEditing(const QString& keyPath) const {
    return keyPath == QLatin1String("points") || keyPath == QLatin1String("rotation");
}

// Changes to objects other than the one being edited leave the edit open.
void TextBaseTool::keypathChanged(const QString& keyPath, const ObjectRef& object) {
    if (keyPathEndsEditing(keyPath) && m_editor && object && object == m_storedEditTextGraphic)
        endEditingGraphic(object);
}

QList<BaseTool::ContextMenuEntry> TextBaseTool::contextMenuItemsForGraphic(const ObjectRef& object,
                                                                           const QPointF& point,
                                                                           float tolerance) {
    (void)object;
    (void)point;
    (void)tolerance;
    // The English title is also the key looked up in the string table, so rewording it requires
    // the table to change with it.
    const auto localized = [](const char* text) {
        return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
    };
    ContextMenuEntry edit;
    edit.title = localized("Edit Text");
    // Captures nothing: the tool and the target are handed in when the entry is chosen, so a menu
    // entry keeps no pointer to this tool.
    edit.toolOperation = [](BaseTool& tool, const ObjectRef& target, const QVariant&) {
        tool.beginEditingGraphic(target);
    };
    ContextMenuEntry fonts;
    fonts.title = localized("Show Fonts\u2026");
    // This entry names an action for the tool controller and has no operation of its own, as
    // showing the panel does not depend on the graphic.
    fonts.toolControllerAction = QStringLiteral("orderFrontFontPanel:");
    return {edit, fonts};
}
