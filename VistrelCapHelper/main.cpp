/*
 * Runs the helper and returns its result as exit code.
 */
#include "VistrelCapHelper/HelperProgram.h"

int main(int argc, char** argv) {
    return runCaptureHelperProgram(argc, argv);
}
