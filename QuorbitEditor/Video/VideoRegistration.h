#pragma once

class EditorDocumentController;

namespace QuorbitVideo {
// Movie files open as video documents and animated GIFs as GIF documents: the maker of the
// file-type table and the document controller's service. Called once at the editor's start-up.
void registerAll(EditorDocumentController& controller);
} // namespace QuorbitVideo
