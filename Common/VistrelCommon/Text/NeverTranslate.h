#pragma once

// Marks a text (or an operation name) that must stay as it is in every language: usage-event
// names, categories, file names, keys. Localisation tooling skips what it marks.
template <typename T> constexpr T NEVER_TRANSLATE(T value) {
    return value;
}
