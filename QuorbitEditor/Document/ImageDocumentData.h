#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/Object.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <QByteArray>
#include <QColorSpace>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class EffectRendererProtocol;

// The model of one image document: the background bitmap and where it lies, the canvas,
// the three object lists, the step counters, the tool data and a few display settings.
// Its dictionary form is the root object of a project archive.
//
// Saving from a background queue: call dictionaryRep() on the main thread. It copies every
// annotation object and every list, so the dictionary it returns shares nothing that the
// editor changes afterwards; archivedDictionary() may then run on any thread.
class ImageDocumentData : public Platform::Object {
public:
    using ObjectList = QList<Platform::ObjectRef>;

    // The version stamped into every root dictionary; newer files are refused.
    static constexpr double kDocumentVersion = 2.3;
    static constexpr const char* kVistrelVersion = "2019.1.8";
    // The Simplify tool's default detail level.
    static constexpr int kDefaultDetailLevel = 8;

    ImageDocumentData();
    QString className() const override { return QStringLiteral("ImageDocumentData"); }
    // What annotation objects read of their document data by key: "canvasSize" (points),
    // "scale" (pixels per point) and "backgroundColor" (the canvas colour). Read only: the
    // document changes them through its own setters.
    const Platform::PropertyTable& propertyTable() const override;

    void resetToEmptyDoc();
    bool isDocumentEmpty() const;

    // Counts the changes of what the document shows: the lists, background, canvas, shadow,
    // scale and effects through these setters, its objects' changes through
    // `noteVisibleChange`, which the document and its canvas call. Unlike the document's change
    // count it only ever rises (an undo and a redo are changes too), so a picture made at one
    // revision is current exactly while the revision stays. Saving, selecting and hovering pass
    // no change.
    quint64 revision() const { return m_revision; }
    void noteVisibleChange() { ++m_revision; }

    // Changes whenever the live or the flattened list itself changes (never for a change of an
    // object in it), and is never the same for two lists of any two documents: what is worked
    // out from the lists alone may be kept while it stays.
    quint64 objectListsRevision() const { return m_objectListsRevision; }

    const ObjectList& graphics() const { return m_graphics; }
    void setGraphics(const ObjectList& list) {
        m_graphics = list;
        noteObjectListsChange();
        noteVisibleChange();
    }
    const ObjectList& flattenedGraphics() const { return m_flattenedGraphics; }
    void setFlattenedGraphics(const ObjectList& list);
    const ObjectList& originalGraphics() const { return m_originalGraphics; }
    void setOriginalGraphics(const ObjectList& list) { m_originalGraphics = list; }

    // Setting the bitmap also sets the background size and the scale from it. A background
    // whose pixels were let go (`releaseBackgroundPixels`) is decoded again from its PNG here,
    // on whichever thread asks first.
    const std::optional<Platform::Bitmap>& backgroundImageRep() const;
    void setBackgroundImageRep(const std::optional<Platform::Bitmap>& bitmap);
    // Whether there is a background, decoded or not; never decodes.
    bool hasBackgroundImage() const;

    // A document that is not shown lets go of its background's pixels and keeps only the PNG
    // it holds anyway for saves, once that PNG has been shown to read back as the very same
    // picture (pixels, format and colour space): nothing the user made can change by it.
    struct BackgroundReadBack {
        QImage image;
        QByteArray png;
    };
    // The picture and its PNG to compare, when the PNG is cached but not yet compared; none
    // otherwise (no background, no PNG yet, compared already, or let go).
    std::optional<BackgroundReadBack> backgroundReadBackToCheck() const;
    // Decodes the PNG as a released background would be and compares; any thread.
    static bool readsBackAs(const BackgroundReadBack& check);
    // Records a comparison that held, if the background and its PNG are still those compared.
    void noteBackgroundReadsBack(const BackgroundReadBack& checked);
    // Lets the pixels go when the PNG was shown to read back as them; false otherwise. Main
    // thread; changes nothing the document shows or saves (no revision, no change count).
    bool releaseBackgroundPixels();
    bool backgroundPixelsReleased() const;
    // Takes the other's background as it stands (its pixels, or only its PNG when they were
    // let go), so a snapshot decodes nothing on the main thread.
    void setBackgroundLike(const ImageDocumentData& other);

    Platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Platform::Color& color) {
        m_backgroundColor = color;
        noteVisibleChange();
    }
    QSizeF canvasSize() const { return m_canvasSize; }
    void setCanvasSize(const QSizeF& size) {
        m_canvasSize = size;
        noteVisibleChange();
    }
    QRectF canvasRect() const { return {QPointF(), m_canvasSize}; }
    QPointF backgroundPosition() const { return m_backgroundPosition; }
    void setBackgroundPosition(const QPointF& point) {
        m_backgroundPosition = point;
        noteVisibleChange();
    }
    QSizeF backgroundSize() const { return m_backgroundSize; }
    void setBackgroundSize(const QSizeF& size) {
        m_backgroundSize = size;
        noteVisibleChange();
    }
    const std::optional<Platform::Shadow>& shadow() const { return m_shadow; }
    void setShadow(const std::optional<Platform::Shadow>& shadow) {
        m_shadow = shadow;
        noteVisibleChange();
    }

    // The counter setters ignore an empty value, so a counter is never empty once reset.
    QString stepToolNextInc() const { return m_stepNext; }
    void setStepToolNextInc(const QString& value);
    QString stepToolNextIncNumber() const { return m_stepNextNumber; }
    void setStepToolNextIncNumber(const QString& value);
    QString stepToolNextIncLower() const { return m_stepNextLower; }
    void setStepToolNextIncLower(const QString& value);
    QString stepToolNextIncUpper() const { return m_stepNextUpper; }
    void setStepToolNextIncUpper(const QString& value);

    bool shouldAutoZoomToFit() const { return m_shouldAutoZoomToFit; }
    void setShouldAutoZoomToFit(bool value) { m_shouldAutoZoomToFit = value; }
    bool gammaWasCorrected() const { return m_gammaWasCorrected; }
    void setGammaWasCorrected(bool value) { m_gammaWasCorrected = value; }
    double scale() const { return m_scale; }
    void setScale(double scale) {
        m_scale = scale;
        noteVisibleChange();
    }
    QString previouslyEditedVistrelVersion() const { return m_previousVersion; }
    void setPreviouslyEditedVistrelVersion(const QString& v) { m_previousVersion = v; }
    std::optional<int> autoSimplifyDetailLevel() const { return m_detailLevel; }
    void setAutoSimplifyDetailLevel(std::optional<int> level) { m_detailLevel = level; }
    // Tool name → that tool's values.
    const QVariantMap& toolData() const { return m_toolData; }
    QVariantMap& toolData() { return m_toolData; }
    void setToolData(const QVariantMap& data) { m_toolData = data; }

    // The holder of the applied effects: the first flattened object of exactly the class
    // "EffectRenderer", remembered once found; none when there is none.
    std::shared_ptr<EffectRendererProtocol> effectRenderer() const;
    // A different renderer replaces the current one in the flattened objects, at the end.
    void setEffectRenderer(const std::shared_ptr<EffectRendererProtocol>& renderer);
    // Gives every effect proxy among the flattened objects the renderer; after every load.
    void rehookProxyWithEffectRenderer();
    // The area the applied effects cover (canvas points); zero without an effect renderer.
    QRectF perspectiveEffectedRect() const;

    // The colour space the document is shown, rendered and exported in: the background's
    // own when it has a usable one, else the display's (sRGB: the desktop reports no other).
    QColorSpace captureColorSpace() const;
    // Embeds the space's ICC profile in the background bitmap; nothing without a bitmap.
    void setCaptureColorSpace(const QColorSpace& space);
    // Grey, CMYK and untagged bitmaps are shown in the display's space instead of their own.
    static bool hasUnsupportedColorSpace(const Platform::Bitmap& bitmap);

    // Selection objects among the flattened objects of a project are read back as image
    // objects showing their pixels, through `imageGraphicFromSelection` unless another
    // conversion is installed (none leaves them as they are).
    using SelectionGraphicConverter =
        std::function<Platform::ObjectRef(const Platform::ObjectRef& selection)>;
    static void setSelectionGraphicConverter(SelectionGraphicConverter converter);
    // The image object a flattened selection is read back as; none for other objects.
    static Platform::ObjectRef imageGraphicFromSelection(const Platform::ObjectRef& selection);

    // The objects of an archived list (either list form); other entries are left out.
    static ObjectList objectsOf(const QVariant& list);
    // Removes the objects that report themselves invalid, in place.
    static ObjectList& trimInvalidGraphics(ObjectList& list);

    // The root dictionary (without a preview), built from copies: see the class comment.
    QVariantMap dictionaryRep() const;
    // The same, except that a background whose PNG is not cached yet is left out
    // ("imageRepData" absent) instead of being encoded here, so that a save can encode it
    // away from the main thread.
    QVariantMap dictionaryRepDeferringBitmap() const;
    // Keeps a PNG encoded elsewhere, when the background is still the image it was made of.
    void cacheBitmapPNG(const QByteArray& png, qint64 imageCacheKey) const;
    // Its keyed archive; empty with `error` set when it cannot be written.
    QByteArray dataRep(Platform::Error* error = nullptr) const;
    static QByteArray archivedDictionary(const QVariantMap& dictionary,
                                         Platform::Error* error = nullptr);

    // Fills the object from a root dictionary, the current form or an older one. A background
    // that cannot be decoded fails the load; what was loaded before stays.
    bool loadFromDictionary(const QVariantMap& dictionary, Platform::Error* error = nullptr);
    // Reads an archive with the project-file classes and loads its root dictionary.
    bool loadFromDictionaryData(const QByteArray& data, Platform::Error* error = nullptr);

    // The classes a project file may hold: the platform's values and the document's objects.
    // Classes of objects this build cannot read yet come back as placeholders that keep
    // their contents, so the project saves again without losing them.
    static QSet<QString> projectFileClasses();

private:
    void forgetEffectRenderer();
    // What a background let go of keeps of its picture, to decode it back the same.
    struct ReleasedBackground {
        QImage::Format format = QImage::Format_Invalid;
        QColorSpace colorSpace;
        QSizeF size;
        qreal devicePixelRatio = 1;
        int dotsPerMeterX = 0;
        int dotsPerMeterY = 0;
        static ReleasedBackground of(const Platform::Bitmap& bitmap);
        QImage decode(const QByteArray& png) const;
    };

    void noteObjectListsChange();

    ObjectList m_graphics;
    ObjectList m_flattenedGraphics;
    quint64 m_objectListsRevision = 0;
    ObjectList m_originalGraphics;
    // Found lazily, also by renders on background queues: guarded.
    mutable std::mutex m_effectRendererLock;
    mutable std::shared_ptr<EffectRendererProtocol> m_effectRenderer;
    // Decoded on demand from any thread after a release: guarded.
    mutable std::mutex m_bitmapLock;
    mutable std::optional<Platform::Bitmap> m_bitmap;
    // The PNG of the bitmap, kept until the bitmap changes: every save needs it.
    mutable QByteArray m_bitmapPng;
    // The PNG reads back as the bitmap, pixel for pixel.
    mutable bool m_bitmapPngReadsBack = false;
    mutable std::optional<ReleasedBackground> m_released;
    Platform::Color m_backgroundColor = Platform::Color::clear();
    QSizeF m_canvasSize;
    QPointF m_backgroundPosition;
    QSizeF m_backgroundSize;
    std::optional<Platform::Shadow> m_shadow;
    QString m_stepNext;
    QString m_stepNextNumber;
    QString m_stepNextLower;
    QString m_stepNextUpper;
    bool m_shouldAutoZoomToFit = false;
    bool m_gammaWasCorrected = false;
    double m_scale = 1.0;
    QString m_previousVersion;
    std::optional<int> m_detailLevel = kDefaultDetailLevel;
    QVariantMap m_toolData;
    quint64 m_revision = 0;
};
