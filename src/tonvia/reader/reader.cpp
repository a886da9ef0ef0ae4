// The reader object: construction, initialisation, the whole read and the
// channel setter.
#include "tonvia/reader.h"

#include <cstdlib>

#include "tonvia/check.h"

namespace tonvia {

MidiReader::MidiReader(const char* filename, FILE* file, uint8_t mode)
    : MidiStream(nullptr, nullptr, READWINDOW),
      options_(0),
      runningstatus_(-1),
      varlength_(0),
      sysexstatus_(0),
      sysexframed_(0),
      quietcontrollers_{},
      keeper_(nullptr),
      keeps_(0),
      kept_(0),
      lastkept_(0),
      timewraps_(0),
      tickwraps_(0),
      notecounts_{},
      tempomap_(nullptr),
      tempounits_(nullptr),
      tempocap_(0),
      tempocount_(0),
      tempostrides_(0),
      scancount_(0),
      tempoindex_(0),
      inscan_(0),
      temporecord_(0),
      tempomore_(0),
      scanmore_(0),
      firsttrackend_(0),
      nexttempotick_(UINT32_MAX) {
  keepsreader<MidiReader>();
  // The reader's own initialisation, also when a derived class overrides it.
  MidiReader::init(filename, file, mode);
}

MidiReader::MidiReader(const uint8_t* data, int32_t length)
    : MidiReader(nullptr, nullptr, READWINDOW) {
  MidiStream::close();  // the empty stream's local buffer
  openmemory(data, length, 0);
}

MidiReader::~MidiReader() {
  std::free(tempomap_);
  std::free(tempounits_);
}

int16_t MidiReader::init(const char* filename, FILE* file, uint8_t mode) {
  pos_ = 0;
  eventstart_ = 0;
  chunkstart_ = 0;
  ticks_ = 0;
  timems_ = 0;
  timewraps_ = 0;
  tickwraps_ = 0;
  timeremainder_ = 0;
  timedivisor_ = 0;
  tempo_ = 0;
  chunklength_ = 0;
  track_ = 0;
  unitsperbeat_ = 0;
  ntracks_ = 0;
  format_ = 0;
  channel_ = NOCHANNEL;
  percent_ = 0;
  trackend_ = false;
  abort_ = false;
  // The map's memory is kept for the next file.
  cleartempomap();
  // open() expects a stream that holds nothing: what an earlier init() or
  // the constructor opened is handed back first.
  close();
  return open(filename, file, mode);
}

uint8_t MidiReader::beginpath() {
  const uint8_t before = kept_;
#if TONVIA_RTTI
  // Computed once for the whole read: the class of the object cannot change
  // while it runs. The type objects are compared by address, never looked
  // into: an object of a class built without run-time type information has
  // none to look at. (A class whose type object a shared library holds twice
  // then merely takes the exact path.)
  kept_ = keeper_ && &typeid(*this) == keeper_ ? keeps_ : 0;
#else
  kept_ = 0;
#endif
  return before;
}

int16_t MidiReader::read() {
  const uint8_t before = beginpath();
  const int16_t result = [this]() -> int16_t {
    abort_ = false;
    eventstart_ = pos_;
    if (!readheader()) return 0;
    eventstart_ = pos_;
    // Every declared track, up to 65535: counted in 32 bits so that the
    // largest count ends the loop; track_ takes each number's 16 bits.
    const uint32_t count = trackcount();
    uint32_t track = 1;
    for (; track <= count; ++track) {
      track_ = static_cast<int16_t>(static_cast<uint16_t>(track));
      if (!readtrack(track_)) return 0;
    }
    if (track <= INT16_MAX) track_ = static_cast<int16_t>(track);
    if (pos_ >= midilength()) {
      percent_ = 100;
      progress(100);
    }
    endoffile();
    return 1;
  }();
  releasetempomap();
  endpath(before);
  return result;
}

void MidiReader::setchannel(int16_t channel) {
  TONVIA_CHECK(channel >= -1 && channel <= 15);
  channel_ = channel;
}

}  // namespace tonvia
