// Buffered byte stream over a file or a memory block: the base of every class
// of the library that touches a Standard MIDI File.
#ifndef TONVIA_STREAM_H
#define TONVIA_STREAM_H

#include <cstdint>
#include <cstdio>

namespace tonvia {

// Channel values of a track.
constexpr int16_t NOCHANNEL = -1;     // the track has no channel message
constexpr int16_t MULTICHANNEL = -2;  // the track plays on more than one channel

// Open modes of a stream.
constexpr uint8_t READWINDOW = 0;  // read through an 8192-byte window
constexpr uint8_t READWHOLE = 1;   // read a file of 1 to 32767 bytes whole
constexpr uint8_t WRITEFILE = 2;   // create or truncate and write

class MidiStream {
 public:
  // Opens as open() does. A file that cannot be measured (a pipe, standard
  // input, a character device) is read whole into memory at open and then
  // served like a memory block; file() still tells that it opened. Beyond
  // INT32_MAX bytes it is refused: file() is null and errno is EFBIG (ENOMEM
  // when no memory could be had for the data). When its first 8192 bytes
  // hold no "MThd" tag, only those are read and held: the reader looks for
  // the header in that span alone, and an endless input (/dev/zero) ends.
  MidiStream(const char* filename, FILE* file, uint8_t mode);
  // A read-only stream over a block that holds a whole file, of any length up
  // to INT32_MAX: the whole block is the window and nothing is ever read from
  // a file. The block is not copied and must outlive the stream; own makes
  // close() free it with std::free(). A null block or a negative length is
  // an empty block: midilength() 0, and a reader's read() fails on it with
  // "missing midi header MThd".
  MidiStream(uint8_t* block, int32_t length, uint8_t own);
  MidiStream(const MidiStream&) = delete;
  MidiStream& operator=(const MidiStream&) = delete;

  // Virtual operations, in table order.
  // close(); a write error found there can reach only MidiStream's own
  // error(), so a stream written to is closed by its owner first.
  virtual ~MidiStream();
  // Slot 1: close(), then open(). Derived classes replace it with their own
  // initialisation under the same name, and close what they hold first too.
  virtual int16_t init(const char* filename, FILE* file, uint8_t mode);
  virtual void close();
  virtual void error(const char* message);
  virtual void warning(const char* message);

  // Opens or adopts the file, measures it and chooses the buffer; 1 when a
  // file is open afterwards. Called only on a stream that holds no buffer or
  // file of its own.
  int16_t open(const char* filename, FILE* file, uint8_t mode);

  // Pointer to count bytes at data position pos, valid until the next
  // access(), flush() or close(); null when the bytes cannot be had. A read
  // that the window holds is answered here, without a call: readers ask for
  // a few bytes at a time.
  uint8_t* access(int32_t pos, uint16_t count) {
    uint8_t* p = held(pos, count);
    return p ? p : fetch(pos, count);
  }
  // How many bytes a single access() at pos can cover.
  uint16_t available(int32_t pos) const;
  // How many bytes from pos one window holds as the file is read: available(),
  // where data held in memory count as read through the 8192-byte window, so
  // that a look at one window (the reader's header search and channel
  // pre-scan) covers the same bytes as in the file.
  uint16_t windowat(int32_t pos) const;
  // Writes the collected write window to the file.
  void flush();

  int32_t midilength() const { return length_; }
  uint16_t bufsize() const { return bufsize_; }
  const char* filename() const { return filename_; }
  FILE* file() const { return file_; }
  // 1 when the buffer holds all the data, which are then never read from a
  // file: a memory block (also an empty or null one), or a file that could
  // not be measured, read whole.
  uint8_t inmemory() const { return memory_; }
  static const char* version();

 protected:
  // Takes a block as the memory-block constructor does. Like open(), called
  // only on a stream that holds no buffer or file of its own. The block is
  // never written through.
  void openmemory(const uint8_t* block, int32_t length, uint8_t own);

  // The count bytes at pos when the read window holds them now, else null;
  // nothing is refilled. access() gives the same pointer for them.
  uint8_t* held(int32_t pos, uint16_t count) const {
    // heldend_ sums up the window: positions from bufstart_ on and before it
    // are held, so one comparison of each end decides.
    if (pos >= bufstart_ && static_cast<int64_t>(pos) + count <= heldend_) {
      return buffer_ + (pos - bufstart_);
    }
    return nullptr;
  }
  // Sets heldend_ from the window, after every change of it.
  void setheld() {
    const int64_t end = static_cast<int64_t>(bufstart_) + buffill_;
    heldend_ = writing_ || !buffer_ ? -1 : end < length_ ? end : length_;
  }

  const char* filename_ = nullptr;  // not copied; null for a memory block
  FILE* file_ = nullptr;            // null when the stream has no file
  uint8_t* buffer_ = nullptr;       // null only after close()
  uint16_t bufsize_ = 0;            // capacity of buffer_, or the most one access of data held in
                                    // memory covers [bytes]
  int32_t buffill_ = 0;             // reading: valid bytes (in memory: all of the data); writing:
                                    // bytes not yet written
  int32_t bufstart_ = 0;            // data position of buffer_[0]
  uint8_t writing_ = 0;             // opened by name for writing
  uint8_t localbuf_[16] = {};       // fallback when no buffer can be allocated
  uint8_t ownbuffer_ = 0;           // close() frees buffer_
  uint8_t ownfile_ = 0;             // close() closes file_
  int32_t length_ = 0;              // data length [bytes]; grows while writing
  uint8_t memory_ = 0;              // buffer_ holds all the data; nothing is refilled
  uint8_t writefailed_ = 0;         // a write to the file failed since open()
  // Reading: the end of the bytes held() gives, the window's end or the
  // data's end if that comes first; -1 while writing or without a buffer.
  int64_t heldend_ = -1;

 private:
  // access() in full: every check, refills and the write window.
  uint8_t* fetch(int32_t pos, uint16_t count);
  // Marks a failed write to the file, reported through error() the first
  // time since open() only.
  void writefailed();
  // The rest of open() for a file that cannot be measured: its data read
  // whole into a buffer of their own; 1 when the file stays open.
  int16_t loadwhole();
};

}  // namespace tonvia

#endif
