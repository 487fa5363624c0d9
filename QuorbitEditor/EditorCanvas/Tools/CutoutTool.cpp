/*
 * Restores the cut-out style from the user defaults when the tool is built and writes it back when
 * a different style object is set, both times as a keyed archive under preferencesKey(). A
 * missing, mistyped or unreadable entry falls back to the first built-in style.
 */
#include "QuorbitEditor/EditorCanvas/Tools/CutoutTool.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

} // namespace

CutoutTool::CutoutTool()
    : BaseTool(ShapeGraphic::ToolCutOut, QStringLiteral("Cut Out"), localized("Cut Out"),
               localized("Cut Out Tool")) {
    // Has to come before the unarchiving below, which looks for a CutoutStyle in the stored data.
    CutoutStyle::registerArchiveClass();
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QVariant stored = defaults.objectForKey(preferencesKey());
    // Anything but a byte array is passed over without a log entry; only an archive that fails to
    // decode is logged.
    if (stored.metaType() == QMetaType::fromType<QByteArray>()) {
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
        options.allowedClasses << QStringLiteral("CutoutStyle");
        Platform::Error error;
        m_style = Platform::KeyedUnarchiver::unarchivedObjectAs<CutoutStyle>(stored.toByteArray(),
                                                                             options, &error);
        if (!m_style)
            Platform::log("The cut-out style under %@ is refused (%@); the first style is used",
                          preferencesKey(), error.description());
    }
    if (!m_style)
        m_style = CutoutStyle::defaultCutoutStyles().first();
}

QString CutoutTool::tooltip() const {
    return localized(
        "Delete a vertical or horizontal section of an image and join the two pieces together.");
}

QImage CutoutTool::toolImageWithSize(const QSizeF& size) const {
    return ToolArtwork::toolImageNamed(QStringLiteral("editor-cutoutTool"), size);
}

void CutoutTool::setStyle(const std::shared_ptr<CutoutStyle>& style) {
    // Compares pointers, not contents: an equal style held in another object is stored again. Null
    // is ignored, so it can't clear the current style.
    if (!style || style == m_style)
        return;
    m_style = style;
    Platform::Error error;
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(Platform::toVariant(style), &error);
    // If archiving gives no data, the new style stays in use and the earlier stored entry is left
    // as it was.
    if (!data.isEmpty())
        (void)Platform::UserDefaults::standardUserDefaults().setObject(data, preferencesKey());
}
