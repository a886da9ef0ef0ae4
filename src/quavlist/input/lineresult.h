// What one input of a --json run is turned into: its line, and what it adds
// to the run's exit status and progress. The job pool carries it from the
// threads that make it to the one that writes it.
#ifndef QUAVLIST_LINERESULT_H
#define QUAVLIST_LINERESULT_H

#include <cstdint>
#include <string>

struct LineResult {
  std::string line;   // the object, without the line end
  int status = 0;     // the bits of the exit status it adds
  int64_t bytes = 0;  // of data read [bytes]
  // A piece of a long line written while the line is made: its bytes
  // without the line end, and nothing to the status and progress, which
  // the rest of the line brings.
  bool part = false;
};

#endif
