// The built vistrel-effects-render on a small picture: what each effect leaves in the written
// file, and the arguments and inputs it refuses without writing anything.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QSize kPicture(100, 80);
const QRgb kColour = qRgba(40, 120, 200, 255);

// What one run of the tool left behind. An exit code of -1 stands for a run that did not end
// normally, and it matches none of the codes 0, 1 and 2 that the tests expect.
struct Outcome {
    int exitCode = -1;
    QString errors;
};

Outcome render(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(VISTREL_EFFECTS_RENDER), arguments);
    // The wait is bounded at two minutes so that a hanging tool fails the test, with its arguments
    // in the message, instead of blocking the suite.
    EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(' ').toStdString();
    // The exit code has a meaning only after a normal exit, so a crash is mapped to -1 before it
    // is compared.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Gives each test its own temporary folder with a freshly written one-colour input. The output
// path is only named here; whether a file exists there is part of what the tests check.
class EffectsRenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QImage picture(kPicture, QImage::Format_ARGB32);
        picture.fill(QColor::fromRgba(kColour));
        ASSERT_TRUE(picture.save(input(), "PNG"));
    }
    QString input() const { return dir.filePath(QStringLiteral("in.png")); }
    QString output() const { return dir.filePath(QStringLiteral("out.png")); }
    QTemporaryDir dir;
};

// Counts fully transparent pixels; translucent ones do not count. QRect's bottom and right are
// inclusive, so QRect(92, 10, 8, 60) visits columns 92 to 99 and rows 10 to 69. The area must lie
// inside the image.
int transparentIn(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(image.pixel(x, y)) == 0;
    return n;
}

// Compares channel by channel, alpha included, so a single channel beyond the tolerance is enough
// to fail.
bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance &&
           std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

// Runs the built tool once per case and looks at the decoded output. The probes are chosen from
// the 100 x 80 input, so changing kPicture means recomputing most coordinates here.
TEST_F(EffectsRenderTool, EachEffectLeavesItsMarkInTheWrittenPicture) {
    const struct Case {
        const char* effects;
        const char* scale;
        QSize size;
        std::function<void(const QImage&)> check;
    } cases[] = {
        // Torn right and bottom sides: transparent there, the picture kept at the top left.
        {"edge", "1", kPicture,
         [](const QImage& image) {
             EXPECT_GT(transparentIn(image, QRect(92, 10, 8, 60)), 0);
             EXPECT_GT(transparentIn(image, QRect(10, 72, 80, 8)), 0);
             EXPECT_EQ(transparentIn(image, QRect(0, 0, 8, 60)), 0);
             EXPECT_EQ(image.pixel(4, 4), kColour);
         }},
        // A black frame of 2 around the picture.
        {"border", "1", kPicture + QSize(4, 4),
         [](const QImage& image) {
             EXPECT_EQ(image.pixel(0, 40), qRgba(0, 0, 0, 255));
             // The framed picture is 100 + 2 * 2 = 104 wide, so column 103 is its last one.
             EXPECT_EQ(image.pixel(103, 40), qRgba(0, 0, 0, 255));
             EXPECT_EQ(image.pixel(50, 42), kColour);
         }},
        // Monochrome: grey of the colour's own brightness.
        {"filter", "1", kPicture,
         [](const QImage& image) {
             const QRgb p = image.pixel(50, 40);
             EXPECT_NEAR(qRed(p), qGreen(p), 3);
             EXPECT_NEAR(qGreen(p), qBlue(p), 3);
             EXPECT_EQ(qAlpha(p), 255);
             // Guards against a filter that did nothing. The luminance of (40, 120, 200) is about
             // 105, so red moves by some 65 steps, well past the tolerance of 10.
             EXPECT_FALSE(near(p, kColour, 10));
         }},
        // The band below, the picture widened to 600 and centred over it.
        {"capture-info", "1", QSize(),
         [](const QImage& image) {
             EXPECT_EQ(image.width(), 600);
             EXPECT_GT(image.height(), 80);
             // A picture 100 wide centred in 600 starts at column 250, which puts column 300 in
             // its middle.
             EXPECT_EQ(image.pixel(300, 40), kColour);
             EXPECT_EQ(image.pixel(2, image.height() - 2), qRgba(0, 0, 0, 255));
             // Light text on the band.
             bool light = false;
             // The search starts at row 80, the first below the picture, so the picture's own
             // colour cannot be taken for text.
             for (int y = 80; y < image.height() && !light; ++y)
                 for (int x = 0; x < 600 && !light; ++x)
                     light = qGray(image.pixel(x, y)) > 128;
             EXPECT_TRUE(light);
         }},
        // At scale 2: the picture above, its reflection fading out below.
        {"reflection", "2", QSize(100, 96) * 2,
         [](const QImage& image) {
             EXPECT_EQ(image.pixel(100, 20), kColour);
             // At scale 2 the picture fills rows 0 to 159 of 192. Row 160 is therefore the first
             // of the reflection and keeps about 0.8 * 255 = 204 of its alpha, while row 190 is
             // close to the end of the fade.
             EXPECT_NEAR(qAlpha(image.pixel(100, 160)), 0.8 * 255, 8);
             EXPECT_LT(qAlpha(image.pixel(100, 190)), qAlpha(image.pixel(100, 160)));
         }},
        // Tilted: corners cut away, the middle still the picture.
        {"perspective", "1", QSize(),
         [](const QImage& image) {
             const QRect all = image.rect();
             // The four 6 x 6 corner squares are summed because the tilt need not cut each corner.
             // The offsets of 5 come from topRight and its siblings naming the last pixel inside
             // the image.
             EXPECT_GT(
                 transparentIn(image, QRect(all.topLeft(), QSize(6, 6))) +
                     transparentIn(image, QRect(all.topRight() - QPoint(5, 0), QSize(6, 6))) +
                     transparentIn(image, QRect(all.bottomLeft() - QPoint(0, 5), QSize(6, 6))) +
                     transparentIn(image, QRect(all.bottomRight() - QPoint(5, 5), QSize(6, 6))),
                 0);
             EXPECT_TRUE(near(image.pixel(all.center()), kColour, 12));
         }},
        // Every effect at once, at scale 2.
        {"edge,border,shadow,perspective,reflection,fade,filter,capture-info", "2", QSize(),
         [](const QImage& image) {
             // The capture information widens the canvas to at least 600 points, which is 1200
             // pixels at scale 2.
             EXPECT_GE(image.width(), 1200);
             EXPECT_GT(transparentIn(image, image.rect()), 0);
             EXPECT_LT(transparentIn(image, image.rect()), image.width() * image.height());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effects);
        // Removing the previous result keeps a run that writes nothing from passing on the file of
        // the case before it.
        QFile::remove(output());
        const Outcome run =
            render({input(), output(), QStringLiteral("--effects"), QString::fromLatin1(c.effects),
                    QStringLiteral("--scale"), QString::fromLatin1(c.scale)});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // The conversion gives unpremultiplied pixels whatever format the PNG was loaded in, so
        // exact colour comparisons work.
        const QImage image = QImage(output()).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        // A default QSize is invalid and marks cases whose size is not fixed in the table; their
        // checks look at the dimensions themselves where they matter.
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size);
        }
        c.check(image);
    }
}

// Exit code 2 stands for arguments refused before any file is read, and 1 for a fault while
// reading, drawing or writing. In each case the output path must stay empty.
TEST_F(EffectsRenderTool, BadArgumentsAndUnreadableInputWriteNothing) {
    QFile garbage(dir.filePath(QStringLiteral("garbage.png")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no picture");
    garbage.close();
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    const QString noFolder = dir.filePath(QStringLiteral("no/such/folder/out.png"));
    const struct Case {
        QStringList arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{input(), output(), "--effects", "sparkle"}, 2, "unknown effect \"sparkle\""},
        {{input(), output(), "--effects", "edge,edge"}, 2, "named twice"},
        {{input(), output(), "--effects", ""}, 2, "no effect"},
        {{input(), output()}, 2, "no effect"},
        {{input(), output(), "--effects"}, 2, "needs a value"},
        {{input(), output(), "--effects", "edge", "--scale", "0"}, 2, "scale"},
        {{input(), output(), "--effects", "edge", "--scale", "nan"}, 2, "scale"},
        {{input(), output(), "--effects", "edge", "--scale", "two"}, 2, "scale"},
        {{input(), "--effects", "edge"}, 2, "one input and one output"},
        {{input(), output(), "--effects", "edge", "--colour", "red"}, 2, "unknown option"},
        {{missing, output(), "--effects", "edge"}, 1, "missing.png"},
        {{garbage.fileName(), output(), "--effects", "edge"}, 1, "not a picture"},
        {{dir.path(), output(), "--effects", "edge"}, 1, ""},
        {{input(), noFolder, "--effects", "edge"}, 1, "out.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QFile::remove(output());
        const Outcome run = render(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.says))) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(output()));
        EXPECT_FALSE(QFile::exists(noFolder));
    }
    // A good picture already at the output is left as it was.
    QImage kept(10, 10, QImage::Format_ARGB32);
    kept.fill(Qt::red);
    ASSERT_TRUE(kept.save(output(), "PNG"));
    QFile before(output());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The bytes are compared rather than the decoded picture, so even a rewrite with equal pixels
    // would show.
    const QByteArray bytes = before.readAll();
    before.close();
    EXPECT_EQ(render({garbage.fileName(), output(), "--effects", "edge"}).exitCode, 1);
    QFile after(output());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    // Hidden files are listed too, so a temporary file left beside the output would raise the
    // count above three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // in, garbage, out
}
