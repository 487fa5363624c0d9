// The capture helper's test build: the program's own run, given on its command line
//   --devices LIST          the devices it offers, and no others of the machine's: "microphone"
//                           (the sound server's default source, so a recording opens it),
//                           "camera", "monitor" (a sound-server monitor), comma-separated
//   --helper-version V      the version it tells the editor, to pose as another helper
//   --recorder-fault F      the fault of the test recorders it starts (TestSupport/TestBundle.h)
// It runs from the test bundle, where the recorder it starts is the recorder's test build.
#include "TestSupport/TestBundle.h"
#include "VistrelCapHelper/HelperProgram.h"
#include "VistrelCapHelper/tests/ListedDeviceSource.h"

#include <QStringList>

namespace {

std::shared_ptr<DeviceSource> devicesNamed(const QStringList& names) {
    QList<CaptureDevice> microphones, cameras;
    if (names.contains(QLatin1String("microphone")))
        microphones << CaptureDevice{QStringLiteral("@DEFAULT_SOURCE@"),
                                     QStringLiteral("Test Microphone")};
    if (names.contains(QLatin1String("camera")))
        cameras << CaptureDevice{QStringLiteral("test-camera"), QStringLiteral("Test Camera")};
    return std::make_shared<ListedDeviceSource>(microphones, cameras,
                                                names.contains(QLatin1String("monitor")));
}

} // namespace

int main(int argc, char** argv) {
    HelperProgramSetup setup;
    for (int i = 1; i + 1 < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (name == QLatin1String("--devices"))
            setup.devices = devicesNamed(value.split(QLatin1Char(','), Qt::SkipEmptyParts));
        else if (name == QLatin1String("--helper-version"))
            setup.version = value;
        else if (name == QLatin1String("--recorder-fault"))
            qputenv(TestSupport::kRecorderFaultVariable, value.toLocal8Bit());
    }
    return runCaptureHelperProgram(argc, argv, setup);
}
