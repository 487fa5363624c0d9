#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/Shadow.h"
#include "QuorbitEditor/Annotations/LaidOutTextCache.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <QFont>
#include <QRectF>
#include <QTextDocument>
#include <QTextFormat>
#include <QVariantMap>

#include <memory>
#include <optional>

// The base of the annotation objects that carry text: the attributed text and its style
// (font, colours, shadow, outline, underline, strike-through, alignments), kept in step
// with each other, measured through Qt's text layout, grown when the text needs room,
// scaled with the object and archived. Main thread, except the measuring operations, which
// build a new document, or take one laid out on the calling thread, and so may run on a drawing
// thread.
class TextGraphicBase : public ShapeGraphic {
public:
    // Attribute names inside the text, as documents store them.
    static const QString kFontAttribute;
    static const QString kForegroundColorAttribute;
    static const QString kShadowAttribute;
    static const QString kStrokeColorAttribute;
    static const QString kStrokeWidthAttribute;
    static const QString kUnderlineAttribute;
    static const QString kStrikethroughAttribute;
    static const QString kParagraphStyleAttribute;
    static const QString kOriginalFontAttribute;
    // The preference that records that the missing-font alert was shown.
    static const QString kShowFontMissingKey;

    TextGraphicBase();
    explicit TextGraphicBase(const QPointF& point);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    // The style keys, so tools and panels copy and compare text styles by key.
    const Platform::PropertyTable& propertyTable() const override;

    // Style. The setters keep the text in step over its whole length.
    bool growHorizontally() const { return m_growHorizontally; }
    void setGrowHorizontally(bool on) { m_growHorizontally = on; }
    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    std::optional<Platform::Color> fontColor() const { return m_fontColor; }
    // Stored opaque; the object's opacity gives the text its transparency.
    void setFontColor(const std::optional<Platform::Color>& color);
    virtual std::optional<Platform::Shadow> fontShadow() const { return m_fontShadow; }
    void setFontShadow(const std::optional<Platform::Shadow>& shadow);
    std::optional<Platform::Color> fontStrokeColor() const { return m_fontStrokeColor; }
    void setFontStrokeColor(const std::optional<Platform::Color>& color);
    // Points; 0 is no outline. Kept as a single-precision number.
    virtual float fontStrokeWidth() const { return m_fontStrokeWidth; }
    void setFontStrokeWidth(std::optional<double> width);
    qint64 fontUnderline() const { return m_fontUnderline; }
    void setFontUnderline(qint64 style);
    qint64 fontStrikethrough() const { return m_fontStrikethrough; }
    void setFontStrikethrough(qint64 style);
    // The stored alignment numbers: 0 left, 1 right, 2 centre, 3 justified, 4 natural.
    quint64 horizontalTextAlignment() const { return m_horizontalTextAlignment; }
    void setHorizontalTextAlignment(quint64 alignment);
    // 0 centred, 2 at the bottom, anything else at the top.
    quint64 verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(quint64 alignment) { m_verticalAlignment = alignment; }
    virtual const Platform::AttributedString& currentText() const { return m_currentText; }
    void setCurrentText(const Platform::AttributedString& text) { m_currentText = text; }
    // The text's colours follow the new opacity.
    void setVisibleOpacity(float percent) override;

    // Text services.
    // None removes the attribute; colours take alpha × opacity.
    void applyPropertyToCurrentText(const QVariant& value, const QString& attribute);
    void applyFontChange(std::optional<double> size, const std::optional<QString>& name);
    QVariantMap currentTextAttributesFromGraphicProperties() const;
    // None for a name with size 0; the system font when the named one is missing, after
    // scheduling the missing-font alert.
    std::optional<Platform::FontDescriptor> validFont() const;
    // The platform's installed-font check, aliases included.
    static bool fontIsInstalled(const QString& name);
    // Shows the missing-font alert on the main queue unless it was shown before.
    static void promptForMissingFontName(const QString& name);
    // A new document holding the text, laid out at the width of textBounds.
    std::unique_ptr<QTextDocument> textStorage() const;
    // As textStorage, with "A" in the style for an empty text so that it measures one line.
    std::unique_ptr<QTextDocument> safeTextStorage() const;
    // The document of safeTextStorage, laid out once and kept on the calling thread while the
    // text, width and font settings stay (LaidOutTextCache): to read, never to change.
    std::shared_ptr<QTextDocument> laidOutSafeTextStorage() const;
    // The document of the text as it stands (empty or not), kept as laidOutSafeTextStorage is.
    std::shared_ptr<QTextDocument> laidOutTextStorage() const;
    // This object's own number among the kept documents; a copy takes a new one.
    quint64 layoutOwner() const { return m_layoutOwner.number; }
    // Its kept documents: its text, the sample, then the drawer's one per shadow of its runs.
    static constexpr int kLaidOutTextSlot = 0;
    static constexpr int kLaidOutSampleSlot = 1;
    static constexpr int kFirstLaidOutShadowSlot = 2;
    double heightOfText() const;
    // heightOfText for a storage already made from the text (not empty), so a drawing pass
    // lays the text out once.
    double heightOfText(const std::unique_ptr<QTextDocument>& storage) const;
    double heightOfText(const std::shared_ptr<QTextDocument>& storage) const;
    static double heightOfText(QTextDocument& storage);
    static QRectF placeTextWithinRect(const QRectF& rect, double textHeight, quint64 alignment);
    // How a stored paragraph alignment lines text up in a Qt text block; unknown ones align left.
    static Qt::Alignment qtAlignmentOf(quint64 alignment);
    // The document for a text: fonts, colours, underline, strike-through and alignment.
    static std::unique_ptr<QTextDocument> makeDocument(const Platform::AttributedString& text,
                                                       double width);
    // The character format a run is shown in; it also carries the run's whole attribute set
    // (kRunAttributesProperty), so that text edited in a document comes back with what the
    // format cannot hold (outline, shadow).
    static QTextCharFormat charFormatForAttributes(const QVariantMap& attributes);
    static constexpr int kRunAttributesProperty = 0x100000 + 0x5754; // a QTextFormat user property
    // The text of a document as runs: each fragment's carried attributes, updated with what
    // its format shows (font, colour, underline, strike-through) and its paragraph's
    // alignment; text that came in without them (pasted) takes them from its format.
    static Platform::AttributedString attributedStringFromDocument(const QTextDocument& document);

    // Geometry.
    virtual QRectF textBounds() const { return QRectF(); }
    QRectF bodyBox() const;
    QPointF centerPoint() const override;
    QPointF rotationPoint() const override;
    QRectF getTextBoundsFromSubGraphicRect(const QRectF& rect, bool flipHorizontal,
                                           bool flipVertical) const;
    QRectF getTextBoundsFromSubGraphicRect(const QRectF& rect) const {
        return getTextBoundsFromSubGraphicRect(rect, true, true);
    }

    // Sizing; the box only grows.
    // `maxWidth` bounds the width the text may take (the canvas width).
    void resizeForLargerText(double maxWidth);
    // A box sized for typing (`growHorizontally`) keeps its text on one line: it grows by the
    // width of the line as typed, breaking lines only beyond `maxWidth`.
    void resizeForTextOnOneLine(double maxWidth);
    // `screenHeight` bounds the growth; 0 (no screen) changes nothing.
    void resizeForHeight(double height, double screenHeight);
    void growHorizontallyByXDelta(double dx);
    virtual void resizeForNewTextWithYDelta(double dy);
    virtual void resizeForNewTextWithXDelta(double dx) { growHorizontallyByXDelta(dx); }
    void scaleByXbyY(float x, float y) override;

    QSet<QString> setOfToolModifyableKeys() const override;
    QSet<QString> setOfFloatyPropertyKeys() const override;
    // Whether the drawers show the object with a grey frame while it is moved: text alone
    // has nothing else to show where it is.
    virtual bool isInvisible() const { return true; }
    bool shouldEndEditingOnResize() const override { return true; }
    bool allowsTypeToEditText() const override { return true; }
    bool allowsTextModifications() const override { return true; }

    void encodeWithCoder(Platform::KeyedArchiver& coder) const override;
    bool initWithCoder(Platform::KeyedUnarchiver& coder) override;
    static void registerArchiveClass();

    // The font and text colour of the current style, then the base's style lines.
    QString tooltipForObject() const override;
    // The tool-tip lines of a text style: "Font: <name> <size>pt" and "Text Color: <RGB>";
    // each is empty when the attributes lack the value.
    static QString fontLineForAttributes(const QVariantMap& attributes);
    static QString textColorLineForAttributes(const QVariantMap& attributes);
    // A font's name as menus show it: the style suffix after the family, spaced.
    static QString displayNameForFont(const Platform::FontDescriptor& font);

    // Style dictionaries of the step object.
    // The master with the changes applied, less every key whose change equals the master's
    // value.
    static QVariantMap getChangesOnlyDictionary(const QVariantMap& master,
                                                const QVariantMap& changes);
    // Whether two attribute sets draw alike, leaving out the paragraph style and the
    // underline colour; yes when either is none.
    static bool compareOldFontAttributes(const std::optional<QVariantMap>& oldAttributes,
                                         const std::optional<QVariantMap>& newAttributes);

protected:
    std::shared_ptr<ShapeGraphic> makeInstance() const override;
    void copyValuesInto(ShapeGraphic& copy) const override;
    // Drops the attributes from the stored text over its whole length.
    void removeTextAttributes(const QStringList& names) const;

private:
    double heightWithOutline(QTextDocument& storage) const;
    std::optional<Platform::Color> withOpacity(const std::optional<Platform::Color>& c) const;

    bool m_growHorizontally = false;
    QString m_fontName;
    double m_fontSize = 14;
    std::optional<Platform::Color> m_fontColor;
    std::optional<Platform::Shadow> m_fontShadow;
    std::optional<Platform::Color> m_fontStrokeColor;
    float m_fontStrokeWidth = 0;
    quint64 m_horizontalTextAlignment = 0;
    qint64 m_fontUnderline = 0;
    qint64 m_fontStrikethrough = 0;
    // Mutable: a callout's reading of its text drops the attributes it does not draw.
    mutable Platform::AttributedString m_currentText;
    quint64 m_verticalAlignment = 0;
    // Never copied: a copy's laid-out documents are its own.
    struct LayoutOwner {
        quint64 number = LaidOutTextCache::newOwner();
        LayoutOwner() = default;
        LayoutOwner(const LayoutOwner&) : LayoutOwner() {}
        LayoutOwner& operator=(const LayoutOwner&) { return *this; }
    };
    LayoutOwner m_layoutOwner;
};
