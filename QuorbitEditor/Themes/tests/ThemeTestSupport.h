/*
 * Gives theme tests a shared fixture with registration, scripted alerts and small builders for
 * files and graphics. Alerts are answered through a handler that reads `answer` at the moment it
 * is asked, so a test picks the reply by assigning that field before the action. Setup puts the
 * reply back to the first button and empties the alert record, so no test sees another's alerts.
 */
#pragma once

#include "Platform/Core/Paths.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Themes/ToolTheme.h"

#include <QFile>

#include <gtest/gtest.h>

// Annotation classes registered, alerts answered by a script (the first button unless a test
// says otherwise) and recorded.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        ToolTheme::registerArchiveClass();
        answer = Platform::Alert::kFirstButtonReturn;
        // The handler holds `this`, so it must not outlive the fixture; TearDown swaps in an empty
        // one for that reason.
        Platform::Alert::setTestScript(
            [this](const Platform::Alert&) { return Platform::Alert::Answer{answer}; });
        Platform::Alert::clearRecordedAlerts();
    }
    void TearDown() override { Platform::Alert::setTestScript({}); }

    static QString newFolder() {
        return Platform::Paths::makeTemporaryDirectory(QStringLiteral("themes"));
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool write(const QString& path, const QByteArray& data) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }
    static std::shared_ptr<LineGraphic> arrow(const Platform::Color& colour, qint64 head = 2) {
        auto l = std::make_shared<LineGraphic>();
        l->setStrokeColor(colour);
        l->setSecondHeadStyle(head);
        return l;
    }
    static std::shared_ptr<RegularPolygonGraphic> shape(std::optional<Platform::Color> fill,
                                                        std::optional<Platform::Color> outline) {
        auto r = std::make_shared<RegularPolygonGraphic>();
        r->setFillColor(fill);
        r->setStrokeColor(outline);
        return r;
    }

    int answer = Platform::Alert::kFirstButtonReturn;
};
