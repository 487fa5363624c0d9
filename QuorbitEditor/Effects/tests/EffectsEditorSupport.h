#pragma once

// What the effects' desktop tests share: the editor readied on a plain project with the
// effects' buttons in its toolbar, and a black band read from the screen's pixels.

#include "QuorbitEditor/App/tests/EditorTestSupport.h"

#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/Effects/EffectPasses.h"

#include <QImage>
#include <QStringList>

#include <cstdlib>

namespace EffectsEditor {

inline bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A band of `width` black pixels just outside `content` on all four sides, and none beyond.
inline bool hasBand(const QImage& shot, const QRect& content, int width) {
    const auto black = [&](QPoint p) { return near(shot.pixel(p), qRgb(0, 0, 0), 24); };
    const QPoint mids[] = {{content.center().x(), content.top()},
                           {content.center().x(), content.bottom()},
                           {content.left(), content.center().y()},
                           {content.right(), content.center().y()}};
    const QPoint outward[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (int side = 0; side < 4; ++side) {
        for (int i = 1; i <= width; ++i)
            if (!black(mids[side] + outward[side] * i))
                return false;
        if (black(mids[side] + outward[side] * (width + 1)))
            return false;
    }
    return true;
}

// The editor's graphics and effects registered, a plain `size` project of `colour` written at
// `project`, `effectButtons` added to the image toolbar and the sidebar's properties page shown
// (an applied effect switches it to the effects page). The writer's error, empty on success.
inline QString prepareEffectsEditor(const QString& project, QSize size, const QColor& colour,
                                    const QStringList& effectButtons) {
    namespace TF = ToolbarItemFactory;
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    EffectPasses::registerAll();
    const QString error = writePlainProject(project, size, colour);
    if (!error.isEmpty())
        return error;
    Platform::UserDefaults d(Platform::UserDefaults::standardPath());
    QVariantList items;
    for (const QString& id : TF::imageEditorDefaultItemIdentifiers())
        items << id;
    for (const QString& id : effectButtons)
        items << id;
    d.setObject(QVariantMap{{"TB Item Identifiers", items}},
                EditorToolbar::configurationKey(TF::kImageEditorToolbar));
    d.setInteger(ImageEditorViewController::PropertiesShown,
                 QString::fromLatin1(ImageEditorViewController::kEditorSidebarStateKey));
    d.synchronize();
    return {};
}

} // namespace EffectsEditor
