// vistrel-gif-export IN OUT [--preset screen|motion] [--fade] [--size WxH | --percent P]
// [--fps N] [--loops N]: the editor's GIF export of a movie or an animated GIF, without a
// window, for review and measurement. The file is made exactly as File ▸ Save As… with the
// GIF type makes it; nothing is shown, counted, announced or opened.
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Media/Asset.h"
#include "QuorbitEditor/Video/GIFExportProperties.h"
#include "QuorbitEditor/Video/GIFExporter.h"
#include "QuorbitEditor/Video/GIFUtil.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Printed to stderr after the specific message when the arguments are refused; keep the ranges
// here in step with the checks in parseArguments().
const char* kUsage =
    "usage: vistrel-gif-export IN OUT [--preset screen|motion] [--fade] [--size WxH | --percent "
    "P]\n"
    "                          [--fps N] [--loops N]\n"
    "  --preset  screen video (5 fps, full size; the default) or high motion (15 fps, 40 %)\n"
    "  --fade    fade to black at the end, as long as the preset's fade\n"
    "  --size    the GIF's size in pixels; --percent: a percentage of the video's\n"
    "  --fps     1 to 30 frames a second\n"
    "  --loops   how many times it plays, 0 for ever (the default)";

struct Options {
    QString input, output;
    GIFExportProperties properties;
};

// Both bounds are included. With 1 to 30, "30" passes, while "31", "12.5", an empty text and a
// number too large for an int give none.
std::optional<int> wholeNumber(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Reads the arguments in one pass, then builds the properties from the preset and lays the
// explicit options over it. On failure it returns none with the reason in *error; on success
// *error is left untouched. Options and files may come in any order, and a repeated option takes
// its last value.
std::optional<Options> parseArguments(const QStringList& arguments, QString* error) {
    auto fail = [error](const QString& message) {
        *error = message;
        return std::nullopt;
    };
    QStringList files;
    QString preset = QStringLiteral("screen");
    bool fade = false;
    std::optional<QSize> size;
    std::optional<int> percent, fps, loops;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--fade")) {
            fade = true;
            continue;
        }
        // Two dashes make an option, so a name with a single dash, such as "-a.gif", counts as a
        // file.
        if (!argument.startsWith(QLatin1String("--"))) {
            files << argument;
            continue;
        }
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("%1 needs a value").arg(argument));
        // Takes the next argument as the value whatever it looks like: "--preset --fade" is
        // refused as a preset named "--fade". The step of i keeps the value from being read again
        // as a file.
        const QString value = arguments[++i];
        if (argument == QLatin1String("--preset")) {
            if (value != QLatin1String("screen") && value != QLatin1String("motion"))
                return fail(
                    QStringLiteral("the preset \"%1\" is neither screen nor motion").arg(value));
            preset = value;
        } else if (argument == QLatin1String("--size")) {
            // The anchors refuse anything around the two numbers, and nine digits at most keep
            // both within an int, so the toInt() calls below cannot overflow.
            const auto match =
                QRegularExpression(QStringLiteral("^(\\d{1,9})x(\\d{1,9})$")).match(value);
            if (!match.hasMatch())
                return fail(QStringLiteral("the size \"%1\" is not WIDTHxHEIGHT").arg(value));
            size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        } else if (argument == QLatin1String("--percent")) {
            // Assigns and tests at once: the optional is empty, and so false, when the text is no
            // number in range. A value of 0 would still count as given, which matters for --loops.
            if (!(percent = wholeNumber(value, 1, 1000)))
                return fail(QStringLiteral("the percentage \"%1\" is not 1 to 1000").arg(value));
        } else if (argument == QLatin1String("--fps")) {
            if (!(fps = wholeNumber(value, 1, 30)))
                return fail(QStringLiteral("the frame rate \"%1\" is not 1 to 30").arg(value));
        } else if (argument == QLatin1String("--loops")) {
            if (!(loops = wholeNumber(value, 0, 65536)))
                return fail(QStringLiteral("the play count \"%1\" is not 0 to 65536").arg(value));
        } else {
            return fail(QStringLiteral("unknown option %1").arg(argument));
        }
    }
    if (files.size() != 2)
        return fail(QStringLiteral("give one input and one output file"));
    // Checked after the loop, so the clash is found whichever option came first.
    if (size && percent)
        return fail(QStringLiteral("give --size or --percent, not both"));
    Options options;
    options.input = files[0];
    options.output = files[1];
    GIFExportProperties& properties = options.properties;
    // The preset has to come first, since it replaces the whole object and would wipe out options
    // set earlier.
    properties = preset == QLatin1String("motion")
                     ? GIFExportProperties::HighMotionVideoProperties()
                     : GIFExportProperties::ScreenVideoProperties();
    // The preset brings its own fade length; --fade keeps it, and without that option it is set to
    // zero.
    if (!fade)
        properties.fadeToBlackDuration = Platform::Media::MediaTime::zero();
    if (size) {
        properties.shouldScale = false;
        properties.width = size->width();
        properties.height = size->height();
    }
    // One number serves both directions, so 50 sets width and height to 50 percent alike.
    if (percent)
        properties.scaleWidthPercent = properties.scaleHeightPercent = *percent;
    if (fps)
        properties.fps = *fps;
    if (loops)
        properties.numberOfTimesToPlayback = *loops;
    return options;
}

// The composition the editor would make of the file: a GIF stands on its placeholder movie.
std::shared_ptr<const Platform::Media::Composition> compositionOf(const QString& path,
                                                                  QString* error) {
    // The check is handed the path itself, so a file it does not take for an animated GIF goes on
    // to be opened as an asset. Both ways return null with *error filled in on failure.
    if (GIFAdditions::isAnimatedGIFByReadingFile(path)) {
        auto composition =
            GIFPlaceholderComposition::createPlaceholderCompositionWithGIFFileURL(path);
        if (!composition)
            *error = QStringLiteral("%1 is not a GIF that can be read").arg(path);
        return composition;
    }
    Platform::Error failure;
    const auto asset = Platform::Media::Asset::open(path, &failure);
    if (!asset) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, failure.message);
        return nullptr;
    }
    return std::make_shared<Platform::Media::Composition>(
        Platform::Media::Composition::fromAsset(asset));
}

} // namespace

// The exit status is 0 when the GIF was written, 2 for bad arguments, and 1 when the input cannot
// be read or no GIF was made.
int main(int argc, char** argv) {
    // It draws frames but shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    // A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    QString error;
    // Comes after the application object because arguments() has Qt's own options taken out;
    // mid(1) drops the program's name.
    const std::optional<Options> options = parseArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "vistrel-gif-export: %s\n%s\n", qPrintable(error), kUsage);
        return 2;
    }
    const auto composition = compositionOf(options->input, &error);
    if (!composition) {
        std::fprintf(stderr, "vistrel-gif-export: %s\n", qPrintable(error));
        return 1;
    }
    // Starts as failure, so leaving the event loop without a Written outcome cannot report
    // success.
    int status = 1;
    auto exporter = GIFExporter::create(GIFExporter::Presentation::Headless);
    // The export starts from inside the event loop. Had the exporter called back before exec() was
    // running, quit() would have had no effect and the program would never end. Capturing by
    // reference holds because main() stays in exec() meanwhile.
    QTimer::singleShot(0, [&] {
        exporter->createGIFFromComposition(
            composition, options->output, options->properties,
            Platform::Document::SaveOperationSaveAs, options->input,
            [&](GIFExporter::Outcome outcome, const Platform::Error& failure) {
                // An outcome other than Written may come without a message, so a general one
                // stands in for it.
                if (outcome == GIFExporter::Outcome::Written)
                    status = 0;
                else
                    std::fprintf(stderr, "vistrel-gif-export: %s\n",
                                 qPrintable(failure.message.isEmpty()
                                                ? QStringLiteral("no GIF was made")
                                                : failure.message));
                // Reached for success and failure alike, since this is what lets exec() return.
                app.quit();
            });
    });
    app.exec();
    return status;
}
