// Memory freed after one file is kept for the next. By default the C
// library hands blocks of more than a few hundred KiB back to the system
// when they are freed, and the next file's block of the same size then
// takes a page fault for every page it touches anew: over a collection of
// thousands of files that is as much time in the kernel as reading all the
// bytes. Kept, the memory is reused at once; a process keeps at most what
// its largest files in flight needed, which is what it held at its peak.
#ifndef QUAVLIST_FREEDMEMORY_H
#define QUAVLIST_FREEDMEMORY_H

// Asks the C library to keep freed blocks up to a generous size in the
// process, and to let threads share a few parts of the heap; does nothing
// where the library offers no such setting. Called before any thread starts.
void keepfreedmemory();

#endif
