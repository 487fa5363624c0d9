#pragma once

namespace Platform {

// The bitmap encodings files are written in; the numbers are the ones documents and
// preferences store.
enum class BitmapFileType { TIFF = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4, JPEG2000 = 5 };

} // namespace Platform
