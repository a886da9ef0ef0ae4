// Precondition checks shared by the library and the tool.
#ifndef TONVIA_CHECK_H
#define TONVIA_CHECK_H

namespace tonvia {

// Prints "Assertion failed: <condition>, file <module>, line <line>" on
// standard error and aborts the program.
[[noreturn]] void assertfailed(const char* condition, const char* module, int line);

}  // namespace tonvia

// Checks a precondition; the condition's source text appears in the message.
#define TONVIA_CHECK_IN(module, condition) \
  ((condition) ? (void)0 : ::tonvia::assertfailed(#condition, module, __LINE__))

// The library's own checks name the module TONVIA.
#define TONVIA_CHECK(condition) TONVIA_CHECK_IN("TONVIA", condition)

#endif
