/*
 * Passes the command line to runRecorderProgram and returns its exit code.
 */
#include "VistrelRecorder/RecorderProgram.h"

int main(int argc, char** argv) {
    return runRecorderProgram(argc, argv);
}
