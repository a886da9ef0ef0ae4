// The sizes of the library's public classes as code built with the
// library's own flags sees them.
#ifndef TONVIA_TEST_CLASSSIZES_H
#define TONVIA_TEST_CLASSSIZES_H

#include <cstddef>

struct ClassSizes {
  size_t stream;
  size_t reader;
  size_t writer;
  size_t copier;
  size_t mergereader;
};

ClassSizes librarysizes();

#endif
