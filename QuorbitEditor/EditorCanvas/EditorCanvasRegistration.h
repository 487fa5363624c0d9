#pragma once

namespace QuorbitEditorCanvas {

// The canvas's defaults ("automaticallyExpandCanvas" on) and the document library's
// registrations; once at start-up.
void registerAll();

} // namespace QuorbitEditorCanvas
