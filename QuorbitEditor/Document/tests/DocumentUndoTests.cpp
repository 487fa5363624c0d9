#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/SafeUndoManager.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The selection area of the canvas, as far as the document's undo is concerned.
class FakeSelectionGraphic : public ShapeGraphic {
public:
    QString className() const override { return QStringLiteral("SelectionGraphic"); }
    bool isKindOfClass(const QString& name) const override {
        return name == QLatin1String("SelectionGraphic") || ShapeGraphic::isKindOfClass(name);
    }
};

struct Edited {
    std::shared_ptr<ImageDocument> document = std::make_shared<ImageDocument>();
    std::shared_ptr<RecordingCanvas> canvas = std::make_shared<RecordingCanvas>();
    Platform::UndoManager& undo() { return *document->undoManager(); }
    Edited() {
        registerDocumentTestClasses();
        document->setController(canvas);
    }
};

std::shared_ptr<RegularPolygonGraphic> rectangle() {
    auto shape = std::make_shared<RegularPolygonGraphic>();
    shape->updatePointsForRect({10, 10, 40, 30});
    return shape;
}

TEST(SafeUndoManager, GuardsUndoRedoGroupsAndRegistration) {
    SafeUndoManager undo;
    undo.setGroupsByEvent(false);
    int value = 0;
    std::function<void(int)> set = [&](int to) {
        const int from = value;
        value = to;
        undo.registerUndo(&value, [&, from] { set(from); });
    };

    undo.beginUndoGrouping();
    set(1);
    // A group still open: nothing to undo, and undo changes nothing.
    EXPECT_FALSE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(value, 1);
    undo.endUndoGrouping();
    EXPECT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(undo.canRedo());

    // Redo inside an open group does nothing and keeps the redo step.
    undo.beginUndoGrouping();
    EXPECT_FALSE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(value, 0);
    undo.endUndoGrouping();
    EXPECT_TRUE(undo.canRedo());

    // Closing with no group open is harmless and silent; the next group is level 1.
    TestSupport::LogCapture log;
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 1);
    undo.endUndoGrouping();

    // Disabled twice, enabled three times: the third enable does nothing.
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    undo.disableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    undo.enableUndoRegistration();
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(QLatin1Char('\n')).toStdString();
}

TEST(MediaDocument, IsAbstractAndGivesItsSubclassesAGuardedUndoManager) {
    static_assert(std::is_abstract_v<MediaDocument>);
    ImageDocument document;
    EXPECT_TRUE(dynamic_cast<SafeUndoManager*>(document.undoManager()));
}

TEST(DocumentUndo, ObservedEditsUndoAndRedoAndCountChanges) {
    Edited e;
    auto shape = rectangle();
    e.document->addObject(shape);
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("onboardingMarkedUpImagePref")));

    shape->setValue(7.0f, QStringLiteral("strokeWidth"));
    drainMainQueue();
    EXPECT_EQ(e.document->changeCount(), 1);
    ASSERT_TRUE(e.undo().canUndo());
    // The notice before the change and the change itself both reach the canvas.
    EXPECT_EQ(e.canvas->changed.size(), 2);

    e.undo().undo();
    EXPECT_EQ(shape->strokeWidth(), 5.0f);
    EXPECT_EQ(e.document->changeCount(), 0);
    EXPECT_EQ(e.canvas->keyPaths, QStringList{QStringLiteral("strokeWidth")});
    EXPECT_FALSE(e.document->isCurrentlyUndoing());
    ASSERT_TRUE(e.undo().canRedo());

    e.undo().redo();
    EXPECT_EQ(shape->strokeWidth(), 7.0f);
    EXPECT_EQ(e.document->changeCount(), 1);
    ASSERT_TRUE(e.undo().canUndo());
    e.undo().undo();
    EXPECT_EQ(shape->strokeWidth(), 5.0f);

    // A knob drag: the points come back.
    const QList<QPointF> before = shape->points();
    shape->moveBy({5, 5});
    drainMainQueue();
    e.undo().undo();
    EXPECT_EQ(shape->points(), before);
}

TEST(DocumentUndo, FontKeysWhileEditingTextAndSelectionPointsAreNotUndone) {
    Edited e;
    auto text = std::make_shared<TextGraphic>();
    text->updatePointsForRect({0, 0, 100, 40});
    auto selection = std::make_shared<FakeSelectionGraphic>();
    e.document->addObject(text);
    e.document->addObject(selection);

    e.document->setIsCurrentlyEditingTextGraphic(true);
    text->setValue(30.0, QStringLiteral("fontSize"));
    selection->setValue(QVariant::fromValue(QList<QPointF>{{1, 1}, {9, 9}}),
                        QStringLiteral("points"));
    drainMainQueue();
    EXPECT_FALSE(e.undo().canUndo());
    EXPECT_EQ(e.canvas->changed.size(), 4); // still told, notice and change each

    e.document->setIsCurrentlyEditingTextGraphic(false);
    text->setValue(40.0, QStringLiteral("fontSize"));
    drainMainQueue();
    ASSERT_TRUE(e.undo().canUndo());
    e.undo().undo();
    EXPECT_EQ(text->fontSize(), 30.0);
}

TEST(DocumentUndo, NullOldValueComesBackAsNoneAndRemovedObjectsStillUndo) {
    Edited e;
    auto shape = rectangle();
    shape->setFillColor(std::nullopt);
    e.document->addObject(shape);
    shape->setValue(QVariant::fromValue(Platform::Color::rgb(0, 1, 0, 1)),
                    QStringLiteral("fillColor"));
    drainMainQueue();
    e.document->removeObject(shape);
    EXPECT_EQ(shape->observationCount(), 0);
    EXPECT_FALSE(e.document->guidToTextObjectMap().contains(shape->guid()));
    e.undo().undo();
    EXPECT_EQ(shape->fillColor(), std::nullopt);
}

TEST(DocumentUndo, SelectionOnlyChangesDoNotCount) {
    Edited e;
    int timerStarts = 0;
    MediaDocument::setUnsavedSaveTimerStarter([&] { ++timerStarts; });
    e.canvas->onlySelection = true;
    e.document->updateChangeCount(Platform::Document::ChangeDone);
    EXPECT_EQ(e.document->changeCount(), 0);
    EXPECT_FALSE(e.canvas->onlySelection);
    EXPECT_EQ(timerStarts, 0);

    e.document->updateChangeCount(Platform::Document::ChangeDone);
    EXPECT_EQ(timerStarts, 1);
    drainMainQueue();
    EXPECT_TRUE(e.document->editedState());
    e.document->updateChangeCount(Platform::Document::ChangeCleared);
    EXPECT_EQ(timerStarts, 1);
    drainMainQueue();
    EXPECT_FALSE(e.document->editedState());
    MediaDocument::setUnsavedSaveTimerStarter({});
}

// A batch goes in as one insertion per object in turn would put it: each at its index in the
// list as the ones before left it (an index past the end appends), each observed and joined.
TEST(DocumentObjects, ABatchInsertsEachAtItsIndexInTurn) {
    Edited e;
    auto x = rectangle(), a = rectangle(), b = rectangle(), c = rectangle();
    e.document->setObjects({x});
    e.document->insertObjects({a, b, nullptr, c}, {0, 0, 0, 9});
    EXPECT_EQ(e.document->objects(), (ImageDocument::ObjectList{b, a, x, c}));
    for (const auto& o : {a, b, c}) {
        EXPECT_GT(o->observationCount(), 0);
        EXPECT_EQ(o->documentData(), e.document->docData());
    }
    b->setValue(7.0f, QStringLiteral("strokeWidth"));
    drainMainQueue();
    ASSERT_TRUE(e.undo().canUndo());
    e.undo().undo();
    EXPECT_EQ(b->strokeWidth(), 5.0f);
}

TEST(DocumentObjects, ListsObservationAndSmartMove) {
    Edited e;
    auto a = rectangle();
    auto b = rectangle();
    e.document->setObjects({a, b});
    EXPECT_GT(a->observationCount(), 0);
    EXPECT_EQ(a->documentData(), e.document->docData());
    e.document->setObjects({b});
    EXPECT_EQ(a->observationCount(), 0);
    EXPECT_EQ(e.document->guidToTextObjectMap().size(), 1);

    e.document->insertObject(a, 0);
    EXPECT_EQ(e.document->objects().first(), a);
    e.document->addIgnoredObject(rectangle());
    EXPECT_EQ(e.document->docData()->originalGraphics().size(), 1);
    e.document->removeObject(rectangle()); // not in the list: nothing happens
    EXPECT_EQ(e.document->objects().size(), 3);

    auto flat = rectangle();
    e.document->addFlatGraphic(flat);
    EXPECT_EQ(e.document->flattenedObjects(), ImageDocument::ObjectList{flat});
    EXPECT_EQ(flat->observationCount(), 0); // flattened objects are not watched
    e.document->removeFlatGraphic(flat);
    EXPECT_TRUE(e.document->flattenedObjects().isEmpty());

    e.document->resetToEmptyDoc();
    EXPECT_EQ(b->observationCount(), 0);
    EXPECT_TRUE(e.document->objects().isEmpty());
}

} // namespace
