#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <string>

// A stopwatch for named milestones. While the shared feature switch for performance logging
// is on, startTimer records the time under a name and stopTimer prints
// "<name> = <seconds>\n" to standard output, the seconds as the shortest decimal that reads
// back as the same double. Off, a start costs one switch lookup and a stop one map lookup.
// Any thread; starts and stops of one name belong to one process.
class PerformanceTests {
public:
    using SwitchReader = std::function<bool()>;
    using SecondsClock = std::function<double()>; // monotonic seconds
    using LineWriter = std::function<void(const std::string& line)>;

    static PerformanceTests& sharedTester();

    // Reads the switch from the shared store, times with the steady clock, prints to stdout.
    PerformanceTests();
    PerformanceTests(SwitchReader isEnabled, SecondsClock now, LineWriter write);

    // Starts (or restarts) the timer of the name while the switch is on.
    void startTimer(const QString& name);
    // Prints and ends a started timer, also when the switch went off meanwhile; nothing for
    // a name without a start.
    void stopTimer(const QString& name);

    static constexpr const char* performance_editorLaunch = "Performance: Editor Launch";
    static constexpr const char* performance_hotkeyToRegionSelection =
        "Performance: Hotkey to Region Selection";
    static constexpr const char* performance_buttonToRegionSelection =
        "Performance: Button to Region Selection";
    static constexpr const char* performance_processImageCapture =
        "Performance: Process Image Capture";
    static constexpr const char* performance_processVideoCapture =
        "Performance: Process Video Capture";
    static constexpr const char* performance_createGif = "Performance: Create GIF";
    static constexpr const char* performance_stitchPanoramicCapture =
        "Performance: Stitch Panoramic Capture";
    static constexpr const char* performance_scrollingCapture = "Performance: Scrolling Capture";
    static constexpr const char* performance_docSwitch = "Performance: Document Switch";
    static constexpr const char* performance_toolSwitch = "Performance: Tool Switch";
    static constexpr const char* performance_loadLibrary = "Performance: Load Library";
    static constexpr const char* performance_editorClose = "Performance: Editor Close";

    // The line printed for an elapsed time.
    static std::string lineFor(const QString& name, double seconds);

private:
    SwitchReader m_isEnabled;
    SecondsClock m_now;
    LineWriter m_write;
    std::mutex m_mutex;
    QHash<QString, double> m_startDates;
};
