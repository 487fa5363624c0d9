#pragma once

#include <QString>

#include <optional>

// What the system needs to know of GIF files: animated or still (cached on the file), the
// loop count and the total duration. Read with giflib record by record; frames are skipped,
// never decoded.
class GIFAdditions {
public:
    GIFAdditions() = delete;

    // The extended attribute that caches the animated answer: "yes" or "no".
    static constexpr const char* kAnimatedGIFMetadataName = "com.Vistrel.isAnimatedGIF";

    // True for a file whose extension is exactly "gif" and that holds more than one frame.
    // Uses the cached answer when there is one, else reads the file and caches the answer.
    static bool isAnimatedGIF(const QString& path);
    // Writes "yes" or "no"; a failure is not reported.
    static void setIsAnimatedGIFMetadata(const QString& path, bool animated);
    // True for "yes", false for "no", none for a missing attribute or any other text.
    static std::optional<bool> cachedIsAnimatedGIF(const QString& path);
    // More than one frame; false for a file that cannot be read as a GIF.
    static bool isAnimatedGIFByReadingFile(const QString& path);
    // The loop count of the file's application extension ("NETSCAPE2.0"), or none.
    static std::optional<int> gifLoopCount(const QString& path);
    // Loops for ever: the loop count exists and is 0.
    static bool isLoopingGIF(const QString& path);
    // Whole seconds: the frames' delays added in single precision, truncated; 0 for a file
    // that cannot be read or has no frames.
    static qint64 gifDurationInSeconds(const QString& path);
};
