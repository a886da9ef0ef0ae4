// The report of the files named on the command line, one after another on
// standard output.
#ifndef QUAVLIST_REPORTRUN_H
#define QUAVLIST_REPORTRUN_H

#include <cstdint>

// The report of every file named, in order: 1 when one could not be
// opened. With more than one, each message names its file; the files after
// a failed write of the output are not read.
int listreport(int argc, char** argv, int first, int16_t verbose);

#endif
