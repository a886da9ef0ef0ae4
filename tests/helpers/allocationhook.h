// For a test program that decides which no-throw allocations fail: this
// header replaces the global allocation functions with malloc() and free(),
// and asks allownothrow(size), which the program defines, before each
// no-throw allocation; false makes it return null. Include it in one file of
// the program only: it defines the functions it replaces.
#ifndef TESTING_TONVIA_ALLOCATIONHOOK_H
#define TESTING_TONVIA_ALLOCATIONHOOK_H

#include <cstdlib>
#include <new>

// Whether the no-throw allocation of size bytes may succeed.
bool allownothrow(std::size_t size);

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (!allownothrow(size)) return nullptr;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#endif
