/*
 * Places a picture on an Impress slide by running a helper program and reading its answer.
 * insert() measures the picture, turns the fitted frame into arguments, starts the runner and
 * blocks until it ends or the time limit passes. An empty map means success; anything else
 * describes the failure. The runner path and the limit are shared by all calls and guarded by a
 * mutex.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellImpressInserter.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <mutex>
#include <signal.h>

namespace {

std::mutex s_mutex;
QString s_runner;
std::chrono::milliseconds s_limit{30000};

// Fixed notation with six decimals, so 480 becomes "480.000000"; QString::number uses neither an
// exponent here nor the user's decimal comma.
QString number(double value) {
    return QString::number(value, 'f', 6);
}

} // namespace

QRectF SlidewellImpressInserter::pictureFrame(const QSizeF& pictureSize) {
    double w = pictureSize.width();
    double h = pictureSize.height();
    // The larger ratio decides, so both sides fit. A 1920 x 540 picture gives max(2, 1) = 2 and
    // becomes 960 x 270 at left 0, top 135. One of 400 x 300 stays below 1, keeps its size and
    // sits at 280, 120.
    const double ratio = std::max(w / kSlideWidth, h / kSlideHeight);
    if (ratio > 1) {
        w /= ratio;
        h /= ratio;
    }
    return QRectF((kSlideWidth - w) / 2, (kSlideHeight - h) / 2, w, h);
}

// The order is fixed by position: height comes before width, and left before top. An option other
// than 1 means the current slide.
QStringList SlidewellImpressInserter::runnerArguments(int slideOption, const QString& imagePath,
                                                      const QRectF& frame) {
    return {slideOption == 1 ? QStringLiteral("add-slide") : QStringLiteral("current-slide"),
            imagePath,
            number(frame.height()),
            number(frame.width()),
            number(frame.left()),
            number(frame.top())};
}

void SlidewellImpressInserter::setRunner(const QString& program) {
    std::lock_guard lock(s_mutex);
    s_runner = program;
}

void SlidewellImpressInserter::setRunnerTimeLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(s_mutex);
    s_limit = limit;
}

QVariantMap SlidewellImpressInserter::insert(int slideOption, const QString& imagePath) {
    QString runner;
    std::chrono::milliseconds limit;
    {
        // Both settings are copied so that the lock is not held while the runner works.
        std::lock_guard lock(s_mutex);
        runner = s_runner.isEmpty() ? Platform::Bundle::main().helperExecutable(
                                          QStringLiteral("vistrel-impress-insert"))
                                    : s_runner;
        limit = s_limit;
    }
    const QVariantMap unreachable{
        {QStringLiteral("number"), -10000},
        {QStringLiteral("reason"), QStringLiteral("The presentation program did not answer.")}};
    // Asks for the picture's dimensions without decoding its pixels.
    QImageReader reader(imagePath);
    const QSize size = reader.size();
    if (!size.isValid())
        return {{QStringLiteral("reason"), QStringLiteral("The picture cannot be read.")}};
    if (runner.isEmpty())
        return unreachable;
    QProcess process;
    process.start(runner, runnerArguments(slideOption, imagePath, pictureFrame(QSizeF(size))));
    if (!process.waitForStarted())
        return unreachable;
    if (!process.waitForFinished(int(limit.count()))) {
        Platform::log(QStringLiteral("The Impress runner did not finish within %@ ms"),
                      QString::number(limit.count()));
        ::kill(pid_t(process.processId()), SIGKILL);
        // Gives QProcess the chance to collect the killed child before its destructor runs.
        process.waitForFinished(5000);
        return unreachable;
    }
    const QByteArray output = process.readAllStandardOutput().trimmed();
    // Earlier lines may be other output, so "loading\n{}" still counts as success. Splitting empty
    // output yields one empty element, so last() always has something to return.
    const QByteArray last = output.split('\n').last();
    const QJsonObject answer = QJsonDocument::fromJson(last).object();
    // "{}" is written once the picture is on the slide: what the runner does after that
    // (a crash in the bridge's teardown) does not undo the share.
    if (last == "{}" || (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                         answer.isEmpty()))
        return {};
    // The alert can only say what the answer's number means; the log keeps how the runner
    // ended and what it wrote.
    Platform::log(QStringLiteral("The Impress runner ended with status %@ (%@) and wrote: %@"),
                  QString::number(process.exitCode()),
                  process.exitStatus() == QProcess::NormalExit ? QStringLiteral("exited")
                                                               : QStringLiteral("crashed"),
                  QString::fromLocal8Bit(output + '\n' + process.readAllStandardError()).trimmed());
    // An answer with content is a failure even if the exit code was 0. When there is no such
    // answer, the general one is returned, because an empty map would read as success.
    QVariantMap error = answer.toVariantMap();
    if (error.isEmpty())
        error = unreachable;
    return error;
}
