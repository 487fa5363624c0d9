#pragma once

#include <cstddef>
#include <cstdint>

// One input of the fuzzers of the theme and style readers: arbitrary bytes read as a theme or
// style file (JSON), or as an older style file (a keyed archive of gallery items), and what reads
// written again. Shared by the fuzzers and the tests that replay their corpora.
namespace ThemeFuzz {
void themeFileInput(const std::uint8_t* data, std::size_t size);
void archivedStylesInput(const std::uint8_t* data, std::size_t size);
} // namespace ThemeFuzz
