/*
 * Enters the sandbox before the Qt application exists, then registers the metatype before the
 * tests run.
 */
#include "Platform/Core/Object.h"
#include "TestSupport/Sandbox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestSupport::enterSandbox();
    QCoreApplication app(argc, argv);
    Platform::registerObjectMetaType();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
