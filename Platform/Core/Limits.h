#pragma once

#include <cstdint>

// The bounds that outside input meets: files, archives, pasteboard contents, downloads and
// requests from other processes. Every reader checks against these, not numbers of its own.
namespace Platform::Limits {

inline constexpr int kMaxImageSide = 65535;                          // pixels, either side
inline constexpr std::int64_t kMaxImagePixels = 400LL * 1000 * 1000; // 400 Mpx per image
// Pixels of all the images one archive holds, together.
inline constexpr std::int64_t kMaxArchivePixels = 1000LL * 1000 * 1000; // 1 Gpx
inline constexpr int kMaxArchiveNesting = 64;       // objects decoded inside one another
inline constexpr int kMaxPropertyListNesting = 128; // containers inside one another
// Values a property list holds once every container is counted in each place it appears: a
// binary list may refer to one array from many places, and every walk of the value visits
// it once per place, so a few hundred bytes could otherwise stand for 2^40 values.
inline constexpr std::int64_t kMaxPropertyListValues = 8LL * 1000 * 1000;
inline constexpr int kMaxZipEntries = 10000;
inline constexpr std::int64_t kMaxZipUnpackedBytes = 2LL * 1024 * 1024 * 1024; // 2 GiB
inline constexpr std::int64_t kMaxWebFetchBytes = 50LL * 1000 * 1000;          // 50 MB
inline constexpr int kWebFetchTimeoutMs = 10000;                               // 10 s
// A web page drawn whole into one bitmap: graphics drivers render at most 16384 pixels a side,
// and 64 Mpx keep the bitmap and its copies within a few hundred MB.
inline constexpr int kMaxWebPageSide = 16384;                         // pixels, either side
inline constexpr std::int64_t kMaxWebPagePixels = 64LL * 1024 * 1024; // 64 Mpx
// The property-list arguments of one call or notification between processes, together.
inline constexpr std::int64_t kMaxRemoteMessageBytes = 16LL * 1024 * 1024; // 16 MiB
// A capture archive the editor reads from the pending-captures folder; larger ones are refused
// unread.
inline constexpr std::int64_t kMaxCaptureArchiveBytes = 1LL * 1024 * 1024 * 1024; // 1 GiB
// An image file read to be decoded; larger ones are refused unread. A 400 Mpx screen image
// compresses to far less.
inline constexpr std::int64_t kMaxImageFileBytes = 512LL * 1024 * 1024; // 512 MiB
// A file the desktop's own screenshot or screencast tool left in a watched folder; larger ones
// are not taken in.
inline constexpr std::int64_t kMaxSystemCaptureFileBytes = 256LL * 1024 * 1024; // 256 MiB
// A property list read from a file or another process; larger input is refused unread.
inline constexpr std::int64_t kMaxPropertyListBytes = 1LL * 1024 * 1024 * 1024;
// The segments of one patterned edge (wave, teeth, tear) of a shape or an effect, whose length
// and size come from files: a tear along the longest image side has some 44,000, so real edges
// never meet it, while an edge of 10^8 points would take seconds and gigabytes.
inline constexpr std::int64_t kMaxEdgeSegments = 1LL << 20;
// A theme or style file, read whole before it is parsed, and the entries of its lists.
inline constexpr std::int64_t kMaxThemeFileBytes = 16LL * 1024 * 1024; // 16 MiB
// Quick styles or colours of one file: a quick style saved takes about 1 KiB, so a theme of
// this many still reads back within kMaxThemeFileBytes.
inline constexpr int kMaxThemeEntries = 10000;
inline constexpr int kMaxThemeJsonNesting = 16; // a theme file is three levels deep

// A file a paired phone sends: larger announced bodies are refused before a byte is read, and
// so is one that would leave less than the spare room free on the receiving volume.
inline constexpr std::int64_t kMaxConnectUploadBytes = 2LL * 1024 * 1024 * 1024; // 2 GiB
inline constexpr std::int64_t kConnectUploadSpareBytes = 100LL * 1000 * 1000;    // 100 MB

// Pixels per point of a screen: desktops scale by 1 to 4; captures claiming more came from
// no screen.
inline constexpr double kMaxScreenScale = 8;

inline constexpr bool imageSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

} // namespace Platform::Limits
