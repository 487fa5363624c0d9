#pragma once

#include "Libraries/Visorix/EUIObject.h"
#include "Platform/Core/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Model/UndoStep.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>

class Cutout;
class ImageController;
class ImageDocument;
class ShapeGraphic;
class SmartMoveManager;

namespace Platform {
class UndoManager;
}

// The steps a canvas controller records of its document. Each holds its controller weakly (a
// closed canvas leaves nothing to put back) and undoes through the controller's own calls,
// which record the step that redoes it.
class CanvasUndoStep : public Platform::UndoStep {
public:
    void undo() final;

protected:
    explicit CanvasUndoStep(std::weak_ptr<ImageController> canvas) : m_canvas(std::move(canvas)) {}
    virtual void undoOn(ImageController& canvas) = 0;
    std::shared_ptr<ImageController> canvas() const { return m_canvas.lock(); }

private:
    std::weak_ptr<ImageController> m_canvas;
};

// The lists of a document the controller puts objects into and takes them out of.
enum class CanvasList {
    Objects,    // the object list, in stacking order
    Flat,       // the flat list: flattened objects, crops, effects' entries
    Selections, // the selection areas over the document
    Effects,    // the applied effects
};

// Objects that went into one of the lists; undo takes them out again.
class InsertObjectsStep : public CanvasUndoStep {
public:
    InsertObjectsStep(std::weak_ptr<ImageController> canvas, CanvasList list,
                      QList<Platform::ObjectRef> objects);
    CanvasList list() const { return m_list; }
    const QList<Platform::ObjectRef>& objects() const { return m_objects; }

protected:
    void undoOn(ImageController& canvas) override;

private:
    CanvasList m_list;
    QList<Platform::ObjectRef> m_objects;
};

// Objects taken out of one of the lists, with the places they had (none for the unordered
// selection areas and effects); undo puts them back there.
class RemoveObjectsStep : public CanvasUndoStep {
public:
    RemoveObjectsStep(std::weak_ptr<ImageController> canvas, CanvasList list,
                      QList<Platform::ObjectRef> objects, QList<int> indexes = {});
    CanvasList list() const { return m_list; }
    const QList<Platform::ObjectRef>& objects() const { return m_objects; }
    const QList<int>& indexes() const { return m_indexes; }

protected:
    void undoOn(ImageController& canvas) override;

private:
    CanvasList m_list;
    QList<Platform::ObjectRef> m_objects;
    QList<int> m_indexes;
};

// A flat object moved in the stacking order; undo moves it back to where it was.
class RestackObjectStep : public CanvasUndoStep {
public:
    RestackObjectStep(std::weak_ptr<ImageController> canvas, Platform::ObjectRef object, int from);

protected:
    void undoOn(ImageController& canvas) override;

private:
    Platform::ObjectRef m_object;
    int m_from;
};

// The smart-move pieces of an image moved by a vector; undo moves them back. The moves of
// one drag follow each other in one group and add up to a single step.
class MoveObjectsStep : public CanvasUndoStep {
public:
    MoveObjectsStep(std::weak_ptr<ImageController> canvas, Platform::ObjectRef image,
                    QPointF translation);
    bool absorbs(const Platform::UndoStep& later) override;
    const QPointF& translation() const { return m_translation; }

protected:
    void undoOn(ImageController& canvas) override;

private:
    Platform::ObjectRef m_image;
    QPointF m_translation;
};

// Objects scaled about their centres (a flip is a scale by -1); undo scales them by the
// inverse, which puts each back exactly.
class ScaleObjectsStep : public CanvasUndoStep {
public:
    ScaleObjectsStep(std::weak_ptr<ImageController> canvas, QList<Platform::ObjectRef> objects,
                     QPointF scale);

protected:
    void undoOn(ImageController& canvas) override;

private:
    QList<Platform::ObjectRef> m_objects;
    QPointF m_scale;
};

// A change of the canvas itself: its rectangle, its size, the image resized with its
// objects, its origin shifted, its background colour. It holds what undo puts back.
class ReshapeCanvasStep : public CanvasUndoStep {
public:
    enum class Change { Rect, Size, Resize, Shift, BackgroundColor };

    static std::unique_ptr<ReshapeCanvasStep> rect(std::weak_ptr<ImageController> canvas,
                                                   const QRectF& back);
    static std::unique_ptr<ReshapeCanvasStep> size(std::weak_ptr<ImageController> canvas,
                                                   const QSizeF& old, bool moveOrigin);
    static std::unique_ptr<ReshapeCanvasStep> resize(std::weak_ptr<ImageController> canvas,
                                                     const QSizeF& old);
    static std::unique_ptr<ReshapeCanvasStep> shift(std::weak_ptr<ImageController> canvas,
                                                    const QPointF& vector);
    static std::unique_ptr<ReshapeCanvasStep> backgroundColor(std::weak_ptr<ImageController> canvas,
                                                              const Platform::Color& old);

    Change change() const { return m_change; }

protected:
    void undoOn(ImageController& canvas) override;

private:
    ReshapeCanvasStep(std::weak_ptr<ImageController> canvas, Change change)
        : CanvasUndoStep(std::move(canvas)), m_change(change) {}

    Change m_change;
    QRectF m_rect;
    QSizeF m_size;
    bool m_moveOrigin = false;
    QPointF m_vector;
    Platform::Color m_color;
};

// The document replaced by a new background (a rotation, a cut-out): undo puts the snapshot
// taken before back and records the replacement again as the redo.
class ReplaceDocumentStep : public CanvasUndoStep {
public:
    static std::unique_ptr<ReplaceDocumentStep> rotation(std::weak_ptr<ImageController> canvas,
                                                         std::shared_ptr<ImageDocument> snapshot,
                                                         double degrees);
    static std::unique_ptr<ReplaceDocumentStep> cutout(std::weak_ptr<ImageController> canvas,
                                                       std::shared_ptr<ImageDocument> snapshot,
                                                       std::shared_ptr<Cutout> cutout);

protected:
    void undoOn(ImageController& canvas) override;

private:
    ReplaceDocumentStep(std::weak_ptr<ImageController> canvas,
                        std::shared_ptr<ImageDocument> snapshot)
        : CanvasUndoStep(std::move(canvas)), m_snapshot(std::move(snapshot)) {}

    std::shared_ptr<ImageDocument> m_snapshot;
    double m_degrees = 0;
    std::shared_ptr<Cutout> m_cutout;
};

// Smart-move pieces put into (or taken out of) the canvas's own list of them; undo does the
// opposite.
class TransferPiecesStep : public CanvasUndoStep {
public:
    TransferPiecesStep(std::weak_ptr<ImageController> canvas, QList<EUIObjectRef> pieces,
                       bool added);

protected:
    void undoOn(ImageController& canvas) override;

private:
    QList<EUIObjectRef> m_pieces;
    bool m_added;
};

// Smart-move pieces put into (or taken out of) the parent list of a graphic's pieces, by the
// smart-move manager, which lives as long as its canvas controller; undo does the opposite.
class TransferGraphicPiecesStep : public Platform::UndoStep {
public:
    TransferGraphicPiecesStep(SmartMoveManager& manager, std::shared_ptr<ShapeGraphic> graphic,
                              QList<EUIObjectRef> pieces, bool removed,
                              Platform::UndoManager* undoManager);
    void undo() override;

private:
    SmartMoveManager& m_manager;
    std::shared_ptr<ShapeGraphic> m_graphic;
    QList<EUIObjectRef> m_pieces;
    bool m_removed;
    Platform::UndoManager* m_undoManager;
};
