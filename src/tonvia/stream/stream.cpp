// Buffered byte stream: one window over a file (read or write) or a memory
// block that holds a whole file.
#include "tonvia/stream.h"

#include "tonvia/version.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wholeinput.h"

namespace tonvia {

namespace {

constexpr uint16_t WINDOWSIZE = 8192;      // read and write window [bytes]
constexpr int32_t WHOLEFILELIMIT = 32767;  // largest file mode 1 holds whole [bytes]

// Length of a file opened for reading, or -1 when it cannot be measured
// (a pipe, for instance). Leaves the file at its start.
int64_t measure(FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(file);
  fseeko(file, 0, SEEK_SET);
  return end < 0 ? -1 : static_cast<int64_t>(end);
}

bool isdirectory(FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

// True for a file whose length seeking tells: a regular file or a block
// device. A pipe, a socket or a character device seeks to 0 or not at all,
// whatever data it delivers.
bool seekable(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return true;  // seeking will tell
  return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

}  // namespace

// The members start as their declarations give them.
MidiStream::MidiStream(const char* filename, FILE* file, uint8_t mode) {
  open(filename, file, mode);
}

MidiStream::MidiStream(uint8_t* block, int32_t length, uint8_t own) {
  openmemory(block, length, own);
}

MidiStream::~MidiStream() { MidiStream::close(); }

int16_t MidiStream::init(const char* filename, FILE* file, uint8_t mode) {
  close();
  return open(filename, file, mode);
}

void MidiStream::openmemory(const uint8_t* block, int32_t length, uint8_t own) {
  filename_ = nullptr;
  file_ = nullptr;
  ownfile_ = 0;
  writing_ = 0;
  writefailed_ = 0;
  // Read only: nothing of the library writes through buffer_ while reading.
  buffer_ = const_cast<uint8_t*>(block);
  ownbuffer_ = own;
  bufstart_ = 0;
  // No block, or a negative length, is an empty block.
  length_ = block && length > 0 ? length : 0;
  memory_ = 1;
  // The window is the whole block; one access covers at most 65535 bytes of
  // it, anywhere.
  buffill_ = length_;
  bufsize_ = buffill_ > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(buffill_);
  setheld();
}

int16_t MidiStream::open(const char* filename, FILE* file, uint8_t mode) {
  ownbuffer_ = 1;
  filename_ = filename;
  buffer_ = nullptr;
  bufsize_ = 0;
  buffill_ = 0;
  bufstart_ = 0;
  writing_ = 0;
  file_ = nullptr;
  memory_ = 0;
  writefailed_ = 0;
  setheld();

  if (file) {
    file_ = file;
    ownfile_ = 0;
    // A handed-in handle with mode 2 is written to, from its position 0.
    if (mode == WRITEFILE) writing_ = 1;
  } else {
    ownfile_ = 1;
    if (!filename) {
      // No name, no file.
    } else if (mode == WRITEFILE) {
      file_ = std::fopen(filename, "wb");
      writing_ = 1;
    } else {
      file_ = std::fopen(filename, "rb");
      // A directory opens for reading on some systems but holds no data.
      if (file_ && isdirectory(file_)) {
        std::fclose(file_);
        file_ = nullptr;
        errno = EISDIR;
      }
      // The window is the file's only buffer: each refill is one read of
      // the system, with no second copy through the stdio buffer.
      if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
    }
  }

  length_ = 0;
  if (file_ && !writing_) {
    const int64_t length = seekable(file_) ? measure(file_) : -1;
    if (length < 0) return loadwhole();
    if (length > INT32_MAX) {
      // Data positions are 32-bit: such a file cannot be addressed.
      if (ownfile_) std::fclose(file_);
      file_ = nullptr;
      errno = EFBIG;
    } else if (length > 0) {
      length_ = static_cast<int32_t>(length);
    }
  }

  if (mode == READWHOLE && length_ >= 1 && length_ <= WHOLEFILELIMIT) {
    bufsize_ = static_cast<uint16_t>(length_);
    buffer_ = static_cast<uint8_t*>(std::malloc(bufsize_));
    if (buffer_) access(0, bufsize_);
  }
  if (file_ && !buffer_) {
    bufsize_ = WINDOWSIZE;
    buffer_ = static_cast<uint8_t*>(std::malloc(bufsize_));
  }
  if (!buffer_) {
    bufsize_ = sizeof localbuf_;
    buffer_ = localbuf_;
    ownbuffer_ = 0;
  }
  setheld();
  return file_ ? 1 : 0;
}

int16_t MidiStream::loadwhole() {
  uint8_t* data = nullptr;
  int32_t length = 0;
  const int failure = readwhole(file_, INT32_MAX, WINDOWSIZE, &data, &length);
  if (failure != 0) {
    // Too long for 32-bit positions (EFBIG), or no memory for the data.
    if (ownfile_) std::fclose(file_);
    file_ = nullptr;
    errno = failure;
  } else if (data) {
    buffer_ = data;
    memory_ = 1;
    length_ = length;
    buffill_ = length;
    bufsize_ = length > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(length);
    setheld();
    return 1;
  }
  // No data, or no file: the local buffer, as for an empty file.
  bufsize_ = sizeof localbuf_;
  buffer_ = localbuf_;
  ownbuffer_ = 0;
  setheld();
  return file_ ? 1 : 0;
}

uint16_t MidiStream::available(int32_t pos) const {
  if (pos < 0) return 0;
  if (writing_) return pos <= length_ ? bufsize_ : 0;
  if (pos >= length_) return 0;
  int32_t rest = length_ - pos;
  return rest < bufsize_ ? static_cast<uint16_t>(rest) : bufsize_;
}

uint16_t MidiStream::windowat(int32_t pos) const {
  const uint16_t n = available(pos);
  return memory_ && n > WINDOWSIZE ? WINDOWSIZE : n;
}

uint8_t* MidiStream::fetch(int32_t pos, uint16_t count) {
  if (pos < 0 || !buffer_ || count > bufsize_) return nullptr;
  // Ends of runs are computed in 64 bits: pos may lie near INT32_MAX.
  int64_t end = static_cast<int64_t>(pos) + count;
  int64_t windowend = static_cast<int64_t>(bufstart_) + buffill_;

  if (!writing_) {
    if (end > length_) return nullptr;
    bool inside = pos >= bufstart_ && end <= windowend;
    if (file_ && !memory_ && !inside) {
      // The new window starts at pos. What the old one holds from pos on is
      // moved to its front and only the rest is read, so that a reader that
      // looks ahead past the window end reads no byte of the file twice.
      const uint16_t fill = available(pos);
      uint16_t kept = 0;
      if (pos >= bufstart_ && pos < windowend && windowend - pos <= fill) {
        kept = static_cast<uint16_t>(windowend - pos);
        std::memmove(buffer_, buffer_ + (pos - bufstart_), kept);
      }
      bufstart_ = pos;
      buffill_ = fill;
      const size_t rest = static_cast<size_t>(fill - kept);
      // Reading front to back, the file already stands where the rest
      // begins: no seek then.
      const off_t from = static_cast<off_t>(pos) + kept;
      if ((ftello(file_) != from && fseeko(file_, from, SEEK_SET) != 0) ||
          std::fread(buffer_ + kept, 1, rest, file_) != rest) {
        buffill_ = 0;
        setheld();
        return nullptr;
      }
      setheld();
      return buffer_;
    }
    return inside ? buffer_ + (pos - bufstart_) : nullptr;
  }

  // Writing never leaves a gap, and the data length must stay 32-bit.
  if (pos > length_ || end > INT32_MAX) return nullptr;
  bool joins =
      pos >= bufstart_ && pos <= windowend && end <= static_cast<int64_t>(bufstart_) + bufsize_;
  if (joins) {
    if (end - bufstart_ > buffill_) buffill_ = static_cast<uint16_t>(end - bufstart_);
  } else {
    flush();
    bufstart_ = pos;
    buffill_ = count;
  }
  if (end > length_) length_ = static_cast<int32_t>(end);
  return buffer_ + (pos - bufstart_);
}

void MidiStream::flush() {
  // After close() the buffer is gone; nothing is left to write.
  if (!writing_ || buffill_ == 0 || !buffer_) return;
  if (file_) {
    // A failed seek would put the bytes in the wrong place: it counts as a
    // failed write.
    if (fseeko(file_, bufstart_, SEEK_SET) != 0 ||
        std::fwrite(buffer_, 1, static_cast<size_t>(buffill_), file_) !=
            static_cast<size_t>(buffill_)) {
      writefailed();
      return;
    }
  }
  buffill_ = 0;
}

void MidiStream::close() {
  flush();
  // The stdio buffer may still hold bytes that only reach the disk now; a
  // failure there is a write error too (unless the window already failed).
  bool flushed = !writing_ || buffill_ == 0;
  if (file_) {
    if (ownfile_) {
      if (std::fclose(file_) != 0 && writing_ && flushed) writefailed();
      file_ = nullptr;
    } else if (writing_ && std::fflush(file_) != 0 && flushed) {
      writefailed();
    }
  }
  if (buffer_) {
    if (ownbuffer_) std::free(buffer_);
    buffer_ = nullptr;
  }
  setheld();
}

void MidiStream::writefailed() {
  // One report per file: a full disk fails every later write of it too.
  if (!writefailed_) error("write error (maybe disk full)");
  writefailed_ = 1;
}

void MidiStream::error(const char* message) { std::fprintf(stderr, "error: %s\n", message); }

void MidiStream::warning(const char* message) { std::fprintf(stderr, "warning: %s\n", message); }

const char* MidiStream::version() {
  return "tonvia v" TONVIA_VERSION " Standard MIDI File library";
}

}  // namespace tonvia
