#include "json/factsreader.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "input/largepages.h"

namespace {

// The number of bits set in the 16 of bits.
uint32_t bitcount(uint32_t bits) {
  bits = bits - (bits >> 1 & 0x5555u);
  bits = (bits & 0x3333u) + (bits >> 2 & 0x3333u);
  bits = (bits + (bits >> 4)) & 0x0F0Fu;
  return (bits + (bits >> 8)) & 0x1Fu;
}

}  // namespace

FactsReader::FactsReader(const uint8_t* data, int32_t length)
    : TrackInfoReader(data, length, Deferred()),
      headerseen_(false),
      ntracksdeclared_(0),
      gsrhythm_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      tracksended_(0),
      tickswrapped_(false),
      lastticks_(0),
      notestotal_(0),
      textstotal_(0),
      lyricstotal_(0),
      markerstotal_(0),
      channelsused_(0),
      errorinevents_(false),
      data_(data),
      length_(length > 0 ? static_cast<size_t>(length) : 0),
      bankmsb_{},
      banklsb_{} {
  keepsreader<FactsReader>();
  // The facts are placed by tick; their times come from the tempo map the
  // facts hold (see Timeline), so that the read need not time any event.
  readsnotimes();
  // Notes are counted by the reader, so that none needs a call: a frozen
  // track's notes, and those of a track of several channels, are passed
  // over, and so are pressure and pitch bends everywhere. Programs keep
  // their calls, as every program change is listed, and so do the bank
  // selects of a frozen track, which give the programs' banks; its other
  // controllers of its own channel change nothing, and neither do those the
  // analyser marks quiet (bank selects never are).
  options_ |= tonvia::COUNTNOTES;
#if TONVIA_RTTI
  constexpr uint16_t route = tonvia::RAWNOTES | tonvia::RAWKEYPRESSURE |
                             tonvia::RAWCHANNELPRESSURE | tonvia::RAWPITCHBEND;
  setfrozenroute(&typeid(FactsReader), route | tonvia::RAWOWNCONTROLLERS,
                 route | tonvia::RAWMARKEDCONTROLLERS);
#endif
  // Read here, where this class's callbacks are the ones called.
  collect();
}

void FactsReader::error(const char* message) {
  // An error ends the read: the track read so far ends at its last event.
  if (TrackFacts* facts = currentfacts()) {
    facts->lastticks = tickslong();
    takenotes(*facts);
  }
  if (errors_.empty()) errorinevents_ = current() != nullptr;
  errors_.emplace_back(message);
}

void FactsReader::warning(const char* message) { warnings_.emplace_back(message); }

void FactsReader::header(int16_t format, int16_t ntracks, int16_t unitsperbeat) {
  headerseen_ = true;
  ntracksdeclared_ = trackcount();
  // A record per declared track, up to 65535 of them: written through at
  // once here.
  const size_t count = trackcount();
  if (trackfacts_.capacity() < count) {
    std::vector<TrackFacts>().swap(trackfacts_);
    trackfacts_.reserve(count);
    uselargepages(trackfacts_.data(), count * sizeof(TrackFacts));
  }
  trackfacts_.assign(count, TrackFacts());
  notestotal_ = textstotal_ = lyricstotal_ = markerstotal_ = 0;
  TrackInfoReader::header(format, ntracks, unitsperbeat);
}

void FactsReader::trackstart(int16_t track, int32_t length, int16_t channel) {
  for (int16_t k = 0; k < 16; ++k) bankmsb_[k] = banklsb_[k] = -1;
  TrackInfoReader::trackstart(track, length, channel);
}

bool FactsReader::complete() const {
  return headerseen_ && !aborted() && errors_.empty() && tracksended_ == ntracksdeclared_;
}

bool FactsReader::drums(int16_t channel, int16_t bankmsb) const {
  if (gsrhythm_[channel] >= 0) return gsrhythm_[channel] == 1;
  if (mode_ == XG && bankmsb == 127) return true;
  return channel == 9;
}

EventPlace FactsReader::place() const {
  EventPlace at;
  at.track = tracknumber();
  at.tick = tickslong();
  return at;
}

TrackFacts* FactsReader::currentfacts() {
  const size_t n = tracknumber();
  if (n < 1 || n > trackfacts_.size()) return nullptr;
  return &trackfacts_[n - 1];
}

void FactsReader::metaevent(int16_t type, int16_t length, const uint8_t* data) {
  // Time and key signatures that the reader does not take as such: listed
  // with what they hold.
  if (type == 0x58) {
    TimeSignatureEvent event;
    static_cast<EventPlace&>(event) = place();
    event.valid = false;
    int32_t* fields[4] = {&event.numerator, &event.denominator, &event.clocks,
                          &event.thirtyseconds};
    for (int16_t k = 0; k < length && k < 4; ++k) *fields[k] = data[k];
    if (length >= 2) {
      const int32_t dd = data[1];
      event.denominator = dd < 15 ? 1 << dd : 0;
    }
    timesignatures_.push_back(event);
    warnings_.emplace_back("time signature of another length than 4 bytes");
  } else if (type == 0x59) {
    KeySignatureEvent event;
    static_cast<EventPlace&>(event) = place();
    event.valid = false;
    event.hassharps = length >= 1;
    event.sharps = length >= 1 ? static_cast<int8_t>(data[0]) : 0;
    event.minor = length >= 2 && data[1] <= 1 ? data[1] : -1;
    keysignatures_.push_back(event);
    warnings_.emplace_back("invalid key signature");
  }
  TrackInfoReader::metaevent(type, length, data);
}

void FactsReader::textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) {
  if (TrackFacts* facts = currentfacts()) {
    if (type == 1) {
      ++facts->texts;
      ++textstotal_;
    }
    if (type == 5) {
      ++facts->lyrics;
      ++lyricstotal_;
    }
    if (type == 6) {
      ++facts->markers;
      ++markerstotal_;
    }
  }
  if (type >= 1 && type <= 9) {
    TextEvent event;
    static_cast<EventPlace&>(event) = place();
    event.type = type;
    // Where the reader gives the bytes from the file's data (the whole
    // file is in memory for the read), they are taken where they stand;
    // else one string holds the texts of the file, not one each.
    if (length > 0) {
      event.length = static_cast<size_t>(length);
      const std::less_equal<const uint8_t*> notafter;
      if (data_ && notafter(data_, data) && notafter(data + length, data_ + length_)) {
        event.infile = true;
        event.at = static_cast<size_t>(data - data_);
      } else {
        event.at = textbytes_.size();
        textbytes_.append(reinterpret_cast<const char*>(data), event.length);
      }
    }
    texts_.push_back(event);
  }
  TrackInfoReader::textevent(type, length, kind, data);
}

void FactsReader::timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                                int16_t thirtyseconds) {
  TimeSignatureEvent event;
  static_cast<EventPlace&>(event) = place();
  event.numerator = numerator;
  event.denominator = denom < 0 ? 32768 : denom;
  event.clocks = clocks;
  event.thirtyseconds = thirtyseconds;
  timesignatures_.push_back(event);
  TrackInfoReader::timesignature(numerator, denom, clocks, thirtyseconds);
}

void FactsReader::growtempos() {
  // A tempo event takes 7 bytes at least: a delta time and FF 51 03 with
  // three bytes. Room not written to costs no memory; the bound keeps the
  // reservation of a long track of few tempo events small.
  constexpr size_t TEMPOEVENTBYTES = 7;
  constexpr size_t MOSTRESERVED = size_t{1} << 18;  // [events], 4 MiB
  const int64_t end = int64_t{chunkstart_} + int64_t{chunklength_};
  const int64_t left = end > pos_ ? end - pos_ : 0;
  const size_t size = tempos_.size();
  const size_t fits = size + 1 + static_cast<size_t>(left) / TEMPOEVENTBYTES;
  size_t room = size < MOSTRESERVED ? std::min(fits, MOSTRESERVED) : size;
  // At least doubled, as the vector itself grows.
  room = std::max(room, 2 * size + 1);
  tempos_.reserve(room);
}

void FactsReader::tempo(int32_t microseconds) {
  // A few grow as vectors do (most files hold a handful, in storage freed
  // by the file before); a long map is given its room at once.
  constexpr size_t FEWTEMPOS = 64;
  if (tempos_.size() == tempos_.capacity() && tempos_.size() >= FEWTEMPOS) growtempos();
  TempoEvent event;
  event.track = tracknumber();
  event.tick = tickslong();
  event.usperquarter = microseconds;
  tempos_.push_back(event);
  TrackInfoReader::tempo(microseconds);
}

void FactsReader::keysignature(int16_t sharps, int16_t minor) {
  KeySignatureEvent event;
  static_cast<EventPlace&>(event) = place();
  event.sharps = sharps;
  event.minor = minor;
  keysignatures_.push_back(event);
  TrackInfoReader::keysignature(sharps, minor);
}

void FactsReader::programchange(int16_t channel, int16_t program) {
  if (channel >= 0 && channel <= 15) {
    ProgramEvent event;
    static_cast<EventPlace&>(event) = place();
    event.channel = channel;
    event.program = program;
    event.bankmsb = bankmsb_[channel];
    event.banklsb = banklsb_[channel];
    programs_.push_back(event);
  }
  TrackInfoReader::programchange(channel, program);
}

void FactsReader::bankselect(int16_t channel, int16_t value) {
  if (channel >= 0 && channel <= 15) bankmsb_[channel] = value;
  TrackInfoReader::bankselect(channel, value);
}

void FactsReader::bankselectlsb(int16_t channel, int16_t value) {
  if (channel >= 0 && channel <= 15) banklsb_[channel] = value;
  TrackInfoReader::bankselectlsb(channel, value);
}

void FactsReader::takenotes(TrackFacts& facts) {
  // In the place of what the record held (taken before, when the track
  // was read to a fault or is read again).
  if (facts.noted != 0) {
    for (int32_t count : facts.notes) notestotal_ -= count;
  }
  // The 16 counts side by side: a loop of a fixed count over an int, with
  // nothing in it that keeps it from being taken several at a time.
  uint32_t counts[16];
  for (int k = 0; k < 16; ++k) counts[k] = noteons(static_cast<int16_t>(k));
  uint32_t any = 0;
  for (int k = 0; k < 16; ++k) any |= counts[k];
  static_assert(sizeof counts == sizeof facts.notes, "a count a channel");
  std::memcpy(facts.notes, counts, sizeof counts);
  // The channels with notes, sought only in a track that has any: the bit
  // of each channel kept where its count is not 0, without a branch or a
  // shift by a variable, so that the channels are taken side by side
  // (c | -c has its top bit set for every c but 0).
  static constexpr uint32_t BITS[16] = {1u << 0,  1u << 1,  1u << 2,  1u << 3, 1u << 4,  1u << 5,
                                        1u << 6,  1u << 7,  1u << 8,  1u << 9, 1u << 10, 1u << 11,
                                        1u << 12, 1u << 13, 1u << 14, 1u << 15};
  uint32_t noted = 0;
  if (any != 0) {
    for (int16_t k = 0; k < 16; ++k) {
      const uint32_t count = static_cast<uint32_t>(facts.notes[k]);
      noted |= BITS[k] & (0u - ((count | (0u - count)) >> 31));
      notestotal_ += count;
    }
  }
  facts.noted = static_cast<uint16_t>(noted);
}

void FactsReader::sysex(int16_t length, const uint8_t* data) {
  // GS "use for rhythm part": 41 dev 42 12 40 1p 15 value sum F7, where
  // part p 0 is channel 10, 1..9 channels 1..9 and A..F channels 11..16.
  if (length >= 9 && data[0] == 0x41 && data[2] == 0x42 && data[3] == 0x12 && data[4] == 0x40 &&
      (data[5] & 0xF0) == 0x10 && data[6] == 0x15) {
    const int16_t part = data[5] & 0x0F;
    const int16_t channel = part == 0 ? 9 : part <= 9 ? static_cast<int16_t>(part - 1) : part;
    gsrhythm_[channel] = data[7] != 0 ? 1 : 0;
  }
  TrackInfoReader::sysex(length, data);
}

void FactsReader::xgon() {
  resets_.push_back(XG);
  TrackInfoReader::xgon();
}

void FactsReader::gmon() {
  resets_.push_back(GM);
  TrackInfoReader::gmon();
}

void FactsReader::gsreset() {
  resets_.push_back(GS);
  TrackInfoReader::gsreset();
}

void FactsReader::trackend(int16_t track) {
  // The last delta time read was the last event's: ticks_ and the time are
  // still those of that event (0 for a chunk without events).
  if (int32_t{static_cast<uint16_t>(track)} == tracksended_ + 1) ++tracksended_;
  if (tickslong() > UINT32_MAX) tickswrapped_ = true;
  if (TrackFacts* facts = currentfacts()) {
    facts->lastticks = tickslong();
    takenotes(*facts);
    facts->ended = true;
  }
  const uint32_t ticks = static_cast<uint32_t>(ticks_);
  if (ticks > lastticks_) lastticks_ = ticks;
  TrackInfoReader::trackend(track);
  // Its record, written just now, has its channels.
  if (const TrackInfo* info = current()) channelsused_ += bitcount(info->used_.bits());
}
