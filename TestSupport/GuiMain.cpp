/*
 * Enters the test sandbox before constructing the application, then runs the GoogleTest cases.
 */
#include "Platform/Desktop/Application.h"
#include "TestSupport/Sandbox.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestSupport::enterSandbox();
    Platform::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
