// tonvia_baseline: what any reader of a file must do at the least. Reads each
// named file in 8192-byte blocks with fread, as the library's reader does,
// and adds up its bytes (a sum the compiler vectorises, so that it costs no
// more than looking at the bytes); prints the sum per file.
//
//   tonvia_baseline FILE...
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  static unsigned char block[8192];
  int status = 0;
  for (int n = 1; n < argc; ++n) {
    FILE* file = std::fopen(argv[n], "rb");
    if (!file) {
      std::perror(argv[n]);
      status = 1;
      continue;
    }
    uint64_t sum = 0;
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
      uint32_t part = 0;  // at most 8192 * 255: no overflow
      for (size_t k = 0; k < got; ++k) part += block[k];
      sum += part;
    }
    std::fclose(file);
    std::printf("%016llx %s\n", static_cast<unsigned long long>(sum), argv[n]);
  }
  return status;
}
