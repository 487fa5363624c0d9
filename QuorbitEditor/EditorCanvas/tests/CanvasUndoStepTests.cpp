// The canvas controller's undo steps, one kind after another: each change undone, redone and
// undone again comes back to exactly the document it started from (objects and their order in
// each list, their points and rotations, the canvas and its background); the text steps of
// one edit come to one step holding where the edit began.
#include "CanvasTestSupport.h"

#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Undo/TextUndoSteps.h"

#include <QColor>
#include <QHash>

#include <gtest/gtest.h>

#include <functional>

using Platform::ObjectRef;

namespace {

// Every test starts from the same small document: a and b in the object list, flat1 and flat2 in
// the flat list, c and area made but not yet placed, so that adding them is a change of its own. A
// test takes state() as text before and after a change and compares the two around undo and redo.
class CanvasSteps : public ::testing::Test {
protected:
    // Also called by a table's cases, each on a document of its own.
    void SetUp() override {
        // The names are keyed by address and SetUp runs again for each table case, so a name kept
        // from the previous document could end up on an unrelated new object at the same address.
        names.clear();
        QuorbitEditorCanvas::registerAll();
        // A stored preference from an earlier run would otherwise decide whether adding an object
        // also changes the canvas rectangle.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey));
        document = whiteCanvasDocument();
        document->docData()->setBackgroundSize({400, 300});
        controller = ImageController::create(&view, nullptr, document);
        // With grouping by event off, the tests mark where a step begins and ends themselves; no
        // pass of the event loop is needed to close a group.
        undo().setGroupsByEvent(false);
        a = named(rectangleAt(QRectF(20, 20, 40, 30)), "a");
        b = named(rectangleAt(QRectF(100, 40, 20, 60)), "b");
        c = named(rectangleAt(QRectF(200, 100, 30, 30)), "c");
        flat1 = named(rectangleAt(QRectF(10, 200, 20, 20)), "flat1");
        flat2 = named(rectangleAt(QRectF(50, 200, 20, 20)), "flat2");
        area = named(std::make_shared<SelectionGraphic>(), "area");
        // The cast is needed because named() hands back the base reference type. The area gets a
        // real rectangle, so its points show up in state().
        std::static_pointer_cast<ShapeGraphic>(area)->updatePointsForRect(QRectF(30, 30, 100, 80));
        controller->addGraphic(a);
        controller->addGraphic(b);
        controller->addFlatGraphic(flat1);
        controller->addFlatGraphic(flat2);
        // Building the document goes through the same controller calls that the tests undo.
        // Clearing here lets a test expect an undo count of exactly 1 after its own change.
        undo().removeAllActions();
    }

    Platform::UndoManager& undo() { return *document->undoManager(); }
    // Returns the object it was given, so a fixture object can be created and named in one
    // expression.
    ObjectRef named(const ObjectRef& object, const char* name) {
        names.insert(object.get(), QString::fromLatin1(name));
        return object;
    }
    // An object without a name, such as one made by the operation under test, is shown by its
    // class, and a null reference as "null" instead of being dereferenced.
    QString nameOf(const ObjectRef& object) const {
        return names.value(object.get(), object ? object->className() : QStringLiteral("null"));
    }
    // Keeps the list's order, so two swapped objects give different text. A shape with points 0,0
    // and 30,20 and no rotation adds "(0,0 30,20 r0)" to its name; an object that is no shape adds
    // its name alone.
    QString describe(const QString& title, const QList<ObjectRef>& list) const {
        QStringList parts;
        for (const auto& object : list) {
            QString part = nameOf(object);
            if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object)) {
                QStringList points;
                for (const QPointF& p : shape->points())
                    points << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
                part += QStringLiteral("(%1 r%2)")
                            .arg(points.join(QLatin1Char(' ')))
                            .arg(shape->rotation());
            }
            parts << part;
        }
        return title + QStringLiteral(": ") + parts.join(QLatin1Char(' '));
    }
    // All a step may change, as text, so a failure shows what differs.
    QString state() const {
        const auto& data = *document->docData();
        const QRectF rect = controller->canvasRect();
        return QStringList{
            describe(QStringLiteral("objects"), document->objects()),
            describe(QStringLiteral("flat"), document->flattenedObjects()),
            describe(QStringLiteral("areas"), controller->selectionsArray()),
            QStringLiteral("canvas %1,%2 %3x%4")
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height()),
            QStringLiteral("background %1x%2 at %3,%4 colour %5")
                .arg(data.backgroundSize().width())
                .arg(data.backgroundSize().height())
                .arg(data.backgroundPosition().x())
                .arg(data.backgroundPosition().y())
                .arg(data.backgroundColor().toQColor().name(QColor::HexArgb)),
        }
            .join(QLatin1Char('\n'));
    }

    // Declared ahead of the controller, which is given its address: members go in reverse order,
    // so the fixture lets go of the controller before the view is destroyed.
    RecordingCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> controller;
    QHash<const Platform::Object*, QString> names;
    ObjectRef a, b, c, flat1, flat2, area;
};

TEST_F(CanvasSteps, EachKindOfChangeIsUndoneRedoneAndUndoneAgainExactly) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The lambdas capture the fixture, not the objects, and read a, b, c and the controller when
    // they run. That is why one table built up front still works after SetUp has replaced them
    // all.
    const QList<Case> cases = {
        {"add an object", [this] { controller->addGraphic(c); }},
        {"insert objects", [this] { controller->insertGraphics({c}, QList<int>{1}); }},
        {"remove objects",
         [this] {
             // Named in the opposite order to the list, so undo has to bring back the list's own
             // order and not the order of the request.
             controller->removeGraphics({b, a});
         }},
        {"add a flat object", [this] { controller->addFlatGraphic(c); }},
        {"insert a flat object", [this] { controller->insertFlatGraphic(c, 1); }},
        {"remove a flat object", [this] { controller->removeFlatGraphic(flat1); }},
        {"restack a flat object", [this] { controller->moveFlatObject(flat1, 1); }},
        {"add a selection area", [this] { controller->addSelectionGraphics({area}); }},
        {"flip objects",
         [this] {
             controller->applyTransformWithScale({-1, 1}, {a, b});
         }},
        {"change a property", [this] { a->setValue(QVariant(30.0f), QStringLiteral("rotation")); }},
        {"move the canvas rectangle",
         [this] { controller->setCanvasRect(QRectF(10, 5, 300, 200)); }},
        {"grow the canvas from its origin",
         [this] {
             controller->setCanvasSize({500, 350}, true);
         }},
        {"resize the image",
         [this] {
             // Twice the width but half the height of the 400 by 300 background, so the two
             // directions do not share one factor.
             EXPECT_TRUE(controller->resizeTo({800, 150}));
         }},
        {"colour the background",
         [this] { controller->setDocumentBackgroundColor(Platform::Color::rgb(1, 0, 0)); }},
        {"crop destructively",
         [this] { controller->doDestructiveCropWithRect(QRectF(15, 10, 200, 150)); }},
        {"rotate the image", [this] { EXPECT_TRUE(controller->rotateImageByDegrees(90)); }},
        {"revert to the original", [this] { controller->undoAll(); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Gives the case a fresh document; the one gtest prepared before the test body is dropped
        // unused.
        SetUp();
        const QString before = state();
        // The explicit group gathers however many steps the change registers, so a crop that
        // touches objects, canvas and background still counts as one undo.
        undo().beginUndoGrouping();
        entry.change();
        undo().endUndoGrouping();
        const QString after = state();
        // Without this, a change that did nothing would pass all the comparisons below.
        ASSERT_NE(after, before) << "the change changes something";
        ASSERT_EQ(undo().undoCount(), 1);
        undo().undo();
        EXPECT_EQ(state(), before);
        undo().redo();
        EXPECT_EQ(state(), after);
        // The second undo runs on steps registered during the redo, which the first undo does not
        // exercise.
        undo().undo();
        EXPECT_EQ(state(), before);
    }
}

TEST_F(CanvasSteps, TakingSelectionAreasOffIsUndoneRedoneAndUndoneAgainExactly) {
    controller->addSelectionGraphics({area});
    // The area has to be on the canvas before it can be taken off; dropping the steps of that
    // preparation leaves the removal as the one thing to undo.
    undo().removeAllActions();
    const QString before = state();
    undo().beginUndoGrouping();
    controller->removeSelectionGraphics({area});
    undo().endUndoGrouping();
    const QString after = state();
    ASSERT_NE(after, before);
    undo().undo();
    EXPECT_EQ(state(), before);
    undo().redo();
    EXPECT_EQ(state(), after);
}

// The tools' side of text undo, with a stand-in tool recording what it is asked to put back.
class RecordingTextTool final : public TextUndoTarget {
public:
    // Holds a reference, so the undo manager must outlive the tool; the test declares it first.
    explicit RecordingTextTool(Platform::UndoManager& undo) : m_undo(undo) {}
    virtual ~RecordingTextTool() = default;
    void restoreText(const ObjectRef& graphic, const Platform::AttributedString& text) override {
        texts << text.string();
        // The opposite step is registered before current is overwritten, since it must carry the
        // text being replaced. Run during an undo, it becomes the redo.
        m_undo.registerStep(
            this, ChangeTextStep::text(*this, graphic, Platform::AttributedString(current)));
        current = text.string();
    }
    void restoreFrame(const ObjectRef& graphic, const QList<QPointF>& points) override {
        frames << points;
        // Same order as for the text: the old frame goes into the step, then the new one is taken
        // over.
        m_undo.registerStep(this, ChangeTextStep::frame(*this, graphic, frame));
        frame = points;
    }
    // A key typed: the text and frame before it are recorded, as the text tools do.
    void type(const ObjectRef& graphic, const QString& key) {
        m_undo.registerStep(this, ChangeTextStep::textAndFrame(
                                      *this, graphic, Platform::AttributedString(current), frame));
        current += key;
        // Ten units of width per character, so "abc" gives a frame 30 wide, the value checked
        // after the redo.
        frame = {QPointF(0, 0), QPointF(10.0 * current.size(), 20)};
    }

    // One text for the whole tool, whichever graphic is typed into: "e" typed into the other
    // object follows "abcd", so that object's step holds "abcd".
    QString current;
    QList<QPointF> frame{QPointF(0, 0), QPointF(0, 20)};
    QStringList texts;
    QList<QList<QPointF>> frames;

private:
    Platform::UndoManager& m_undo;
};

// The keys a, b and c register "", "a" and "ab" for the same graphic, and the step holding "" is
// the one that counts. In the second group the graphics differ, so "abc" and "abcd" are both kept.
TEST(TextSteps, TheKeysOfOneEditAreOneStepBackToItsStartAndTwoEditsStayTwo) {
    Platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    RecordingTextTool tool(undo);
    const auto text = std::make_shared<ShapeGraphic>(), other = std::make_shared<ShapeGraphic>();
    undo.beginUndoGrouping();
    for (const QString& key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        tool.type(text, key);
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    tool.type(text, QStringLiteral("d"));
    tool.type(other, QStringLiteral("e")); // another object in the same edit: a step of its own
    undo.endUndoGrouping();
    ASSERT_EQ(undo.undoCount(), 2);

    undo.undo();
    EXPECT_EQ(tool.texts, (QStringList{QStringLiteral("abcd"), QStringLiteral("abc")}))
        << "the other object's step, then the text's";
    undo.undo();
    // The first undo put back two texts, so what follows index 2 belongs to the second undo; three
    // entries here would mean the keys were not joined.
    EXPECT_EQ(tool.texts.mid(2), QStringList{QString()}) << "one put-back for the three keys";
    EXPECT_EQ(tool.frames.last(), (QList<QPointF>{QPointF(0, 0), QPointF(0, 20)}));
    EXPECT_EQ(tool.current, QString());
    // Redoing relies on the text and the frame that restoreText and restoreFrame registered while
    // undoing.
    undo.redo();
    EXPECT_EQ(tool.current, QStringLiteral("abc"));
    EXPECT_EQ(tool.frame, (QList<QPointF>{QPointF(0, 0), QPointF(30, 20)}));
}

} // namespace
