#pragma once

// Start-up wiring of the annotation library: every archive class of its objects and styles
// and every drawer factory. The editor calls it once before reading a project or drawing;
// calling it again changes nothing.
namespace QuorbitAnnotations {
void registerAll();
}
