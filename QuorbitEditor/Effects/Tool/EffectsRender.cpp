/*
 * Turns a command line into effect names and a scale, applies those effects to a picture on an
 * editor canvas without a view, and writes the drawn result as PNG. parseArguments checks the
 * arguments and fills Options; run then reads the input within a byte limit, decodes it, calls
 * render and writes the file. render builds a document, applies the effects in the order given,
 * since each works on the canvas the previous one left, and draws at the requested scale. Faults
 * travel back as text through the optional error pointer.
 */
#include "QuorbitEditor/Effects/Tool/EffectsRender.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EffectKinds.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Effects/EffectPasses.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace EffectsRender {

namespace {

// Beyond this a picture's file is no picture this tool is meant for.
constexpr qint64 kMaxInputBytes = qint64(512) << 20;
// One bound serves both the check in parseArguments and the text of usage, so the two cannot
// disagree.
constexpr double kMaxScale = 8;

} // namespace

QStringList effectNames() {
    return {QStringLiteral("edge"),        QStringLiteral("border"),      QStringLiteral("shadow"),
            QStringLiteral("perspective"), QStringLiteral("reflection"),  QStringLiteral("fade"),
            QStringLiteral("filter"),      QStringLiteral("capture-info")};
}

QString usage() {
    return QStringLiteral(
               "usage: vistrel-effects-render IN.png OUT.png --effects NAME[,NAME...] [--scale S]\n"
               "  names: %1 (applied in the order given)\n"
               "  S: the render scale, above 0 and at most %2 (default 1)")
        .arg(effectNames().join(QStringLiteral(", ")))
        .arg(kMaxScale);
}

std::optional<Options> parseArguments(const QStringList& arguments, QString* error) {
    const auto fail = [&](const QString& message) -> std::optional<Options> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    Options options;
    QStringList files;
    bool haveEffects = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--effects") || argument == QLatin1String("--scale")) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a value").arg(argument));
            // Advancing the index here consumes the value, so the loop does not look at it again
            // as a file or an option.
            const QString value = arguments[++i];
            if (argument == QLatin1String("--scale")) {
                bool ok = false;
                const double scale = value.toDouble(&ok);
                if (!ok || !std::isfinite(scale) || scale <= 0 || scale > kMaxScale)
                    return fail(
                        QStringLiteral("the scale \"%1\" is not a number above 0 and at most %2")
                            .arg(value)
                            .arg(kMaxScale));
                options.scale = scale;
                continue;
            }
            haveEffects = true;
            // Empty parts are skipped, so "edge,,border" gives two names. Repeating the option
            // adds to the same list, and the duplicate check covers names from both occurrences.
            for (const QString& name : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString n = name.trimmed();
                if (!effectNames().contains(n))
                    return fail(QStringLiteral("unknown effect \"%1\" (known: %2)")
                                    .arg(n, effectNames().join(QStringLiteral(", "))));
                if (options.effects.contains(n))
                    return fail(QStringLiteral("the effect \"%1\" is named twice").arg(n));
                options.effects.append(n);
            }
            continue;
        }
        if (argument.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("unknown option \"%1\"").arg(argument));
        files.append(argument);
    }
    if (files.size() != 2)
        return fail(QStringLiteral("give one input and one output picture"));
    // The list can be empty although the option was given: a value of "," has no parts left after
    // splitting.
    if (!haveEffects || options.effects.isEmpty())
        return fail(QStringLiteral("--effects names no effect"));
    options.input = files[0];
    options.output = files[1];
    return options;
}

EffectRef makeEffect(const QString& name) {
    // The table of kinds holds the tool name beside the factory, so a new kind becomes reachable
    // here through its record, but it must also be listed in effectNames or parseArguments refuses
    // it.
    for (const EffectKindRecord& kind : kEffectKinds)
        if (name == QLatin1String(kind.renderToolName))
            return kind.make();
    return nullptr;
}

QImage render(const QImage& picture, const QStringList& effects, double scale,
              const QString& metadataFile, QString* error) {
    // A function-local static runs the registrations once per process, before the first document
    // is built, however often render is called.
    static const bool registered = [] {
        QuorbitDocument::registerAll();
        QuorbitEditorCanvas::registerAll();
        EffectPasses::registerAll();
        return true;
    }();
    (void)registered;
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("the picture is empty");
        return {};
    }
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(pixels, QSizeF(pixels.size())));
    document->setCanvasSize(QSizeF(pixels.size()));
    // The editor's canvas, without a view: effects are applied to it as the editor does.
    const auto canvas = ImageController::create(nullptr, nullptr, document);
    for (const QString& name : effects) {
        const EffectRef effect = makeEffect(name);
        if (!effect)
            continue;
        // The metadata has to be set before the effect is applied, because the size of the band
        // added to the canvas depends on the labels it shows.
        if (auto info = std::dynamic_pointer_cast<CaptureInfoEffect>(effect);
            info && !metadataFile.isEmpty())
            info->setCaptureMetadata(CaptureMetadata::fromFile(metadataFile));
        // The target is asked for again on each round, since an earlier effect may have grown the
        // canvas. After a border of 2 on a 100 x 80 picture, the next effect covers 104 x 84.
        effect->setTargetRect(canvas->currentTargetRect());
        effect->applyEffectToTarget(canvas);
    }
    // The size is known only after all effects have been applied, and it is checked before drawing
    // starts. Fractions round up: 101 points at scale 0.5 count as 51 pixels.
    const QSizeF canvasSize = document->canvasSize() * scale;
    if (!Platform::Limits::imageSizeAllowed(std::int64_t(std::ceil(canvasSize.width())),
                                            std::int64_t(std::ceil(canvasSize.height())))) {
        if (error)
            *error =
                QStringLiteral(
                    "the picture with its effects would be %1 x %2 pixels, beyond the image limits")
                    .arg(std::ceil(canvasSize.width()))
                    .arg(std::ceil(canvasSize.height()));
        return {};
    }
    const auto renderer =
        ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
    renderer->setDesiredScale(scale);
    const QImage drawn = renderer->renderWholeDocument().image();
    if (drawn.isNull() && error)
        *error = QStringLiteral("the picture could not be drawn");
    return drawn;
}

bool run(const Options& options, QString* error) {
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    Platform::Error failure;
    const auto data =
        Platform::FileSystem::readRegularFile(options.input, kMaxInputBytes, &failure);
    if (!data)
        return fail(QStringLiteral("%1: %2").arg(options.input, failure.message));
    QBuffer in;
    in.setData(*data);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    // The size is asked of the reader before the pixels are decoded, so an oversized picture is
    // refused without decoding it. A format that does not report its size gives an invalid one,
    // and the check is then left to render.
    const QSize size = reader.size();
    if (size.isValid() && !Platform::Limits::imageSizeAllowed(size.width(), size.height()))
        return fail(QStringLiteral("%1: %2 x %3 pixels is beyond the image limits")
                        .arg(options.input)
                        .arg(size.width())
                        .arg(size.height()));
    const QImage picture = reader.read();
    if (picture.isNull())
        return fail(QStringLiteral("%1: not a picture this tool can read (%2)")
                        .arg(options.input, reader.errorString()));
    QString problem;
    // The input path is passed a second time as the metadata source, so the capture information
    // shows what the picture's own file holds.
    const QImage drawn = render(picture, options.effects, options.scale, options.input, &problem);
    if (drawn.isNull())
        return fail(QStringLiteral("%1: %2").arg(options.input, problem));
    // The PNG is completed in memory first. A failed encoding therefore returns before the output
    // path is touched.
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(drawn))
        return fail(
            QStringLiteral("the picture could not be encoded: %1").arg(writer.errorString()));
    if (!Platform::FileSystem::writeFileAtomically(options.output, png, &failure))
        return fail(QStringLiteral("%1: %2").arg(options.output, failure.message));
    return true;
}

} // namespace EffectsRender
