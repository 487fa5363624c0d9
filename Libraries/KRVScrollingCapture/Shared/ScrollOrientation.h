#pragma once

namespace ScrollingCapture {

// Which movements the translation detector measures; the values are stored as plain numbers.
enum ScrollOrientation { Vertical = 0, Horizontal = 1, Both = 2 };

} // namespace ScrollingCapture
