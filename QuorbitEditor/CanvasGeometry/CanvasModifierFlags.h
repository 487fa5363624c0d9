#pragma once

#include <QtGlobal>

// Modifier keys as the canvas geometry reads them: a 32-bit unsigned value with the bits of
// the stored event flags, whatever the event source. On Linux Option is Alt, Command is Ctrl
// and Control is Super.
namespace CanvasModifierFlags {

inline constexpr quint32 Shift = 1u << 17;
inline constexpr quint32 Control = 1u << 18;
inline constexpr quint32 Option = 1u << 19;
inline constexpr quint32 Command = 1u << 20;

} // namespace CanvasModifierFlags
