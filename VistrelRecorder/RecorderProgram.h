#pragma once

// The recorder process from its start to its end: what the program's main runs, and what its
// test build runs once it has put its engine in place.
int runRecorderProgram(int argc, char** argv);
