#pragma once

namespace TestSupport {

// Points HOME and the XDG folders at a fresh private folder unless the test runner already
// did, so no test ever touches the real home folder. Called first thing in every test main.
void enterSandbox();

} // namespace TestSupport
