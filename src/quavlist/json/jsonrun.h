// A --json run: the line of every input named or found, written in order on
// standard output by the job pool.
#ifndef QUAVLIST_JSONRUN_H
#define QUAVLIST_JSONRUN_H

// What --json takes beyond the names.
struct JsonOptions {
  unsigned jobs = 0;           // threads; 0: one per processor
  const char* list = nullptr;  // --files-from, or null
  char separator = '\n';       // between the names of the list
  int progress = -1;           // 1 shown, 0 not, -1 when standard error is a terminal
};

// Writes the line of every input, in order; the exit status bits. The
// names of the command line come first, then those of the list.
int listjson(int argc, char** argv, int next, const JsonOptions& options);

// The errno of the first failed write of a JSON line, 0 while none failed.
int jsonwriteerrno();

#endif
