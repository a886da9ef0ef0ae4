// One input of a --json run turned into its line: the one piece of work that
// the job pool hands to its threads.
#ifndef QUAVLIST_JSONFILE_H
#define QUAVLIST_JSONFILE_H

#include "input/inputfile.h"
#include "input/lineresult.h"

// Bits of the exit status with --json.
constexpr int FILEERROR = 2;  // a file opened but its read found an error
constexpr int UNOPENED = 4;   // a file or folder could not be opened

// Reads the input and makes its line in result (whose line may come with
// storage to reuse). Inputs found in a folder walk are read only when they
// are regular files; a failure to allocate memory for a file makes it
// unopened. Touches nothing shared but the system's tables, and keeps a
// buffer for the data per thread: any number of threads may call it at once
// for different inputs.
void jsonresult(InputFile& input, LineResult& result);

#endif
