// tonvia_baseline: what any reader of a file must do at the least. Reads each
// named file in 8192-byte blocks with fread and folds every byte into an
// FNV-1a checksum (one multiply per byte, each depending on the one before,
// as a byte-by-byte parser's state does); prints the checksum per file.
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
    uint32_t sum = 2166136261u;
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
      for (size_t k = 0; k < got; ++k) sum = (sum ^ block[k]) * 16777619u;
    }
    std::fclose(file);
    std::printf("%08lx %s\n", static_cast<unsigned long>(sum), argv[n]);
  }
  return status;
}
