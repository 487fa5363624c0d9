/*
 * Checks a drawing against a stored image, or stores the drawing as the new reference when the
 * environment variable is set, in which case nothing is compared.
 */
#include "TestSupport/GoldenImage.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace TestSupport {

bool updatingGoldens() {
    return qEnvironmentVariableIsSet("VISTREL_UPDATE_GOLDEN");
}

::testing::AssertionResult matchesGolden(const QImage& image, const QString& path,
                                         bool compareAlpha) {
    if (updatingGoldens()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.save(path);
        return ::testing::AssertionSuccess();
    }
    QImage golden(path);
    if (golden.isNull())
        return ::testing::AssertionFailure() << "no golden image " << path.toStdString();
    // Colours at low alpha lose precision in premultiplied form, so the reference takes the
    // rounding that a premultiplied drawing already has.
    golden.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The loops below use the drawing's coordinates on both images, so the sizes have to agree
    // first.
    if (golden.size() != image.size())
        return ::testing::AssertionFailure() << "size differs from " << path.toStdString();
    int off = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = golden.pixel(x, y);
            int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
            if (compareAlpha)
                d = std::max(d, std::abs(qAlpha(a) - qAlpha(b)));
            if (d > 24)
                ++off;
        }
    // A 200x100 image may have 20 differing pixels; a 40x40 one works out at 1 and is raised to 2.
    if (off > std::max(2, image.width() * image.height() / 1000))
        return ::testing::AssertionFailure() << off << " pixels differ from " << path.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace TestSupport
