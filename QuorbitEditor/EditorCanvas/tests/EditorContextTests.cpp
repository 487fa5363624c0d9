/*
 * Checks that the current editor context answers null for its controllers, window and document
 * until a scope injects another context, and that the former one is current again when the scope
 * ends. The fake overrides just the image controller and the document, so its tool controller is
 * still the base class's null.
 */
#include "QuorbitEditor/EditorCanvas/EditorContext.h"

#include <gtest/gtest.h>

// Stand-ins: the real subsystems give these types their bodies.
class ImageController {
public:
    int canvasWidth = 640;
};
class ImageDocument {};

namespace {

class FakeEditor : public EditorContext {
public:
    std::shared_ptr<ImageController> currentImageController() const override { return canvas; }
    std::shared_ptr<ImageDocument> currentDocument() const override { return document; }

    std::shared_ptr<ImageController> canvas = std::make_shared<ImageController>();
    std::shared_ptr<ImageDocument> document = std::make_shared<ImageDocument>();
};

} // namespace

TEST(EditorContext, EmptyByDefaultAndInjectableForAScope) {
    // Held by reference so that the last check can compare addresses: the same object must come
    // back.
    auto& empty = EditorContext::current();
    EXPECT_EQ(empty.currentImageController(), nullptr);
    EXPECT_EQ(empty.currentToolController(), nullptr);
    EXPECT_EQ(empty.currentWindow(), nullptr);
    EXPECT_EQ(empty.currentDocument(), nullptr);
    {
        auto fake = std::make_shared<FakeEditor>();
        EditorContext::Scope scope(fake);
        EXPECT_EQ(EditorContext::current().currentImageController()->canvasWidth, 640);
        EXPECT_EQ(EditorContext::current().currentDocument(), fake->document);
        EXPECT_EQ(EditorContext::current().currentToolController(), nullptr);
    }
    EXPECT_EQ(&EditorContext::current(), &empty);
}
