// Copies a file with the identity channel map and compares the reading of
// the copy with the reading of the original: the same events at the same
// absolute times, apart from what the copy normalises (running status, a
// system exclusive message found by the search for its first F7 as F0 cut
// there, reset messages in their stored form, the input's End of Track
// events). For an input the reader fails on, the copy holds what was
// forwarded up to the failure.
#ifndef TONVIA_TEST_COPYEQUAL_H
#define TONVIA_TEST_COPYEQUAL_H

#include <string>

namespace testing_tonvia {

// Copies path to out and adds a test failure where the readings differ.
void checkidentitycopy(const std::string& path, const std::string& out);

}  // namespace testing_tonvia

#endif
