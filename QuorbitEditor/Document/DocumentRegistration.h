#pragma once

// Start-up wiring of the document library: the image document's archive class and the
// effect renderer's, after those of the annotation library, whose objects project files
// hold. The editor calls it once at start-up; calling it again changes nothing.
namespace QuorbitDocument {
void registerAll();
}
