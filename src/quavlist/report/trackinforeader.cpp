// The tool's analyser: the facts it collects while the file is read.
#include "report/trackinforeader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "names/names.h"

using tonvia::MULTICHANNEL;
using tonvia::NOCHANNEL;

namespace {

// What a frozen track of the analyser's own class routes to rawevent(): the
// messages that then change nothing, among them the controllers of the
// track's own channel, which trackstart() has marked used already.
constexpr uint16_t FROZENROUTE = tonvia::RAWNOTES | tonvia::RAWPROGRAMS | tonvia::RAWKEYPRESSURE |
                                 tonvia::RAWCHANNELPRESSURE | tonvia::RAWPITCHBEND |
                                 tonvia::RAWOWNCONTROLLERS;
// What it routes so from each track's start: pressure and pitch bends,
// which it never looks at, the notes of a track of several channels, and
// the controllers marked quiet (see quiet()).
constexpr uint16_t STARTROUTE = tonvia::RAWNOTES | tonvia::RAWKEYPRESSURE |
                                tonvia::RAWCHANNELPRESSURE | tonvia::RAWPITCHBEND |
                                tonvia::RAWMARKEDCONTROLLERS;

// The controllers of a used channel that change nothing: all but bank
// select (0, 32) and those of a setting (7, 10, 91, 93), bit c % 8 of
// byte c / 8.
struct PlainControllers {
  uint8_t bits[16];
  constexpr PlainControllers() : bits() {
    for (int c = 0; c < 128; ++c) {
      const bool kept = c == 0 || c == 32 || c == 7 || c == 10 || c == 91 || c == 93;
      if (!kept) bits[c / 8] = static_cast<uint8_t>(bits[c / 8] | 1u << (c % 8));
    }
  }
};
constexpr PlainControllers PLAIN{};

bool ischannel(int16_t channel) { return channel >= 0 && channel <= 15; }

// The records of a track's start that nothing has changed yet: one for
// each channel the pre-scan may give (0..15, then NOCHANNEL and
// MULTICHANNEL), shared by every such track of every reader and never
// written, so that a file of many tracks that set nothing touches no
// memory for their records.
constexpr int32_t STARTRECORDS = 18;
TrackInfo* startrecords() {
  static TrackInfo* const records = [] {
    static TrackInfo storage[STARTRECORDS];
    for (int16_t k = 0; k < STARTRECORDS; ++k) {
      storage[k].channel_ = k < 16 ? k : k == 16 ? NOCHANNEL : MULTICHANNEL;
      if (k < 16) storage[k].used_.set(k);
    }
    return storage;
  }();
  return records;
}

// The shared start record of channel, or null for a value the pre-scan
// does not give.
TrackInfo* startrecord(int16_t channel) {
  if (ischannel(channel)) return startrecords() + channel;
  if (channel == NOCHANNEL) return startrecords() + 16;
  if (channel == MULTICHANNEL) return startrecords() + 17;
  return nullptr;
}

bool isstartrecord(const TrackInfo* record) {
  const TrackInfo* const first = startrecords();
  // Compared as addresses: record may lie in any allocation.
  const uintptr_t at = reinterpret_cast<uintptr_t>(record);
  const uintptr_t start = reinterpret_cast<uintptr_t>(first);
  return at >= start && at < start + STARTRECORDS * sizeof(TrackInfo);
}

}  // namespace

// ---------------------------------------------------------------------------
// TrackInfo

const ChannelSettings TrackInfo::UNSET{};

TrackInfo::TrackInfo()
    : channel_(NOCHANNEL), nosettings_(false), name_(nullptr), settings_(nullptr) {}

TrackInfo::~TrackInfo() {
  delete[] name_;
  delete settings_;
}

ChannelSettings* TrackInfo::changesettings() {
  if (!settings_ && !nosettings_) {
    settings_ = new (std::nothrow) ChannelSettings();
    nosettings_ = !settings_;
  }
  return settings_;
}

void TrackInfo::setname(const char* text, int16_t length) {
  delete[] name_;
  name_ = nullptr;
  int32_t size = length;
  if (size < 0) size = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  if (!text || size < 1 || text[0] == '\0') return;
  name_ = new (std::nothrow) char[static_cast<size_t>(size) + 1];
  MTRACK_CHECK(name_ != 0);
  // Copy up to the first NUL and fill the rest, so an embedded NUL cuts
  // the name there.
  int32_t n = 0;
  for (; n < size && text[n] != '\0'; ++n) name_[n] = text[n];
  for (; n <= size; ++n) name_[n] = '\0';
}

// ---------------------------------------------------------------------------
// TrackInfoReader: collection

TrackInfoReader::TrackInfoReader(const char* filename, const char* label)
    : TrackInfoReader(filename, Deferred()) {
  label_ = label;
  collect();
}

TrackInfoReader::TrackInfoReader(const uint8_t* data, int32_t length, const char* label)
    : TrackInfoReader(data, length, Deferred()) {
  label_ = label;
  collect();
}

TrackInfoReader::TrackInfoReader(const char* filename, Deferred)
    : tonvia::MidiReader(filename, nullptr, tonvia::READWINDOW) {
  keepsreader<TrackInfoReader>();
  // The analyser looks at no time: the tempo map is gathered only where a
  // large pause needs it.
  readsnotimes();
#if TONVIA_RTTI
  setfrozenroute(&typeid(TrackInfoReader), FROZENROUTE, STARTROUTE);
#endif
}

TrackInfoReader::TrackInfoReader(const uint8_t* data, int32_t length, Deferred)
    : tonvia::MidiReader(data, length) {
  keepsreader<TrackInfoReader>();
  // The analyser looks at no time: the tempo map is gathered only where a
  // large pause needs it.
  readsnotimes();
#if TONVIA_RTTI
  setfrozenroute(&typeid(TrackInfoReader), FROZENROUTE, STARTROUTE);
#endif
}

void TrackInfoReader::collect() {
  if (!hasdata()) return;
  // What was collected before a failure is kept and reported, with the
  // notes counted in the track where the read stopped.
  read();
  marknotes();
  thaw();
  if (tactnum_ == 0 || tactdenom_ == 0) {
    tactnum_ = 4;
    tactdenom_ = 4;
  }
  if (firsttempo_ == 0) firsttempo_ = 500000;
}

TrackInfoReader::~TrackInfoReader() { freetracks(); }

// Errors go to standard output, among the report's lines; warnings to
// standard error.
void TrackInfoReader::error(const char* message) {
  if (label_) {
    std::printf("%s: error: %s\n", label_, message);
  } else {
    std::printf("error: %s\n", message);
  }
}

void TrackInfoReader::warning(const char* message) {
  if (label_) {
    std::fprintf(stderr, "%s: warning: %s\n", label_, message);
  } else {
    tonvia::MidiReader::warning(message);
  }
}

void TrackInfoReader::freetracks() {
  if (!trackinfos_) return;
  for (int32_t n = 0; n < ntrackinfos_; ++n) {
    if (trackinfos_[n] && isstartrecord(trackinfos_[n])) trackinfos_[n] = nullptr;
  }
  records_.release(trackinfos_, ntrackinfos_);
  delete[] trackinfos_;
  trackinfos_ = nullptr;
  ntrackinfos_ = 0;
}

TrackInfo* TrackInfoReader::trackinfo(int16_t track) const {
  const int32_t n = static_cast<uint16_t>(track);
  if (!trackinfos_ || n < 1 || n > trackcount() || n > ntrackinfos_) return nullptr;
  return trackinfos_[n - 1];
}

TrackInfo* TrackInfoReader::current() const { return trackinfo(track_); }

TrackInfo* TrackInfoReader::writable() {
  TrackInfo* const info = current();
  if (!info || !isstartrecord(info)) return info;
  TrackInfo*& entry = trackinfos_[tracknumber() - 1];
  entry = records_.make();
  if (!entry) {
    error("out of memory");
    return nullptr;
  }
  entry->channel_ = info->channel_;
  entry->used_ = info->used_;
  return entry;
}

void TrackInfoReader::header(int16_t, int16_t ntracks, int16_t) {
  freetracks();
  // Once per read: the routes of routestart() and freeze() are for an
  // object exactly of their class, whose callbacks are then known.
  exactclass_ = 0;
#if TONVIA_RTTI
  if (keptmembers() & tonvia::KEEPSRAWEVENT && frozenclass_ && typeid(*this) == *frozenclass_) {
    exactclass_ = 1;
  }
#endif
  // The count is unsigned: 32768 to 65535 arrive here negative.
  const int32_t count = static_cast<uint16_t>(ntracks);
  if (count == 0) return;
  trackinfos_ = new (std::nothrow) TrackInfo*[static_cast<size_t>(count)];
  if (!trackinfos_) {
    error("out of memory");
    ntracks_ = 0;  // no track is read and none is reported
    return;
  }
  ntrackinfos_ = count;
  for (int32_t n = 0; n < count; ++n) trackinfos_[n] = nullptr;
  records_.reserve(count);
}

void TrackInfoReader::freeze() {
  frozen_ = 1;
  if (exactclass_) {
    if (!routed_) plainoptions_ = options_;  // else routestart() has kept them
    routed_ = 1;
    options_ |= frozenroute_;
  }
}

void TrackInfoReader::thaw() {
  if (routed_) options_ = plainoptions_;
  routed_ = 0;
  frozen_ = 0;
  countednotes_ = 0;
}

void TrackInfoReader::routestart(const TrackInfo& info) {
  if (!exactclass_ || !startroute_) return;
  uint16_t route = startroute_ & static_cast<uint16_t>(~tonvia::RAWNOTES);
  if (info.channel_ == MULTICHANNEL && (startroute_ & tonvia::RAWNOTES)) {
    route = static_cast<uint16_t>(route | tonvia::RAWNOTES | tonvia::COUNTNOTES);
    countednotes_ = 1;
  }
  plainoptions_ = options_;
  routed_ = 1;
  options_ = static_cast<uint16_t>(options_ | route);
  if (quieted_) {
    std::memset(quietcontrollers_, 0, sizeof quietcontrollers_);
    quieted_ = 0;
  }
}

void TrackInfoReader::quiet(int16_t channel, int16_t controller) {
  if (!routed_ || !(options_ & tonvia::RAWMARKEDCONTROLLERS)) return;
  uint8_t* const bits = quietcontrollers_[channel];
  // Controllers 1 to 6 are plain: marked once the channel's are.
  if ((bits[0] & PLAIN.bits[0]) != PLAIN.bits[0]) {
    for (int k = 0; k < 16; ++k) bits[k] = static_cast<uint8_t>(bits[k] | PLAIN.bits[k]);
  }
  quieted_ = 1;
  if (controller >= 0) {
    bits[controller >> 3] = static_cast<uint8_t>(bits[controller >> 3] | 1u << (controller & 7));
  }
}

void TrackInfoReader::marknotes() {
  if (!countednotes_) return;
  TrackInfo* info = current();
  if (!info) return;
  uint16_t mask = 0;
  for (int16_t k = 0; k < 16; ++k) {
    if (noteons(k) != 0 || noteoffs(k) != 0) mask = static_cast<uint16_t>(mask | 1u << k);
  }
  if ((mask & ~info->used_.bits()) == 0) return;
  info = writable();
  if (info) info->used_.setall(mask);
}

void TrackInfoReader::trackstart(int16_t, int32_t, int16_t channel) {
  thaw();
  const int32_t n = tracknumber();
  if (!trackinfos_ || n < 1 || n > ntrackinfos_) return;
  TrackInfo*& entry = trackinfos_[n - 1];
  TrackInfo* const start = startrecord(channel);
  if (entry && !isstartrecord(entry)) {
    // The track read again: a new record in the place of the old one.
    entry->~TrackInfo();
    new (entry) TrackInfo;
    entry->channel_ = channel;
    if (ischannel(channel)) entry->used_.set(channel);
  } else if (start) {
    // Made of its own on the first change (see writable()).
    entry = start;
  } else {
    entry = records_.make();
    if (!entry) {
      // The track is read on but nothing is collected for it.
      error("out of memory");
      return;
    }
    entry->channel_ = channel;
  }
  routestart(*entry);
}

void TrackInfoReader::trackend(int16_t) { marknotes(); }

void TrackInfoReader::textevent(int16_t type, int16_t length, const char*, const uint8_t* data) {
  if (type != 3) return;
  TrackInfo* info = current();
  // The first non-empty track name wins.
  if (info && info->name()[0] == '\0' && length != 0 && (info = writable())) {
    info->setname(reinterpret_cast<const char*>(data), length);
  }
}

void TrackInfoReader::endoftrack() {}

void TrackInfoReader::timesignature(int16_t numerator, int16_t denom, int16_t, int16_t) {
  tactnum_ = numerator;
  tactdenom_ = denom;
}

void TrackInfoReader::tempo(int32_t microseconds) {
  if (firsttempo_ == 0) firsttempo_ = microseconds;
}

void TrackInfoReader::keysignature(int16_t, int16_t) {}

void TrackInfoReader::takesetting(ChannelValues ChannelSettings::*setting, int16_t channel, int16_t value,
                                  int16_t controller) {
  if (frozen_) return;
  TrackInfo* info = current();
  if (!info || !ischannel(channel)) return;
  // A shared start record has no setting (see writable()): it is made the
  // track's own before its first change.
  if ((info->settings().*setting)[channel] < 0 || !info->used_[channel]) {
    info = writable();
    if (!info) return;
  }
  const bool refused = info->nosettings_;
  if (ChannelSettings* settings = info->changesettings()) {
    (settings->*setting).setonce(channel, value);
  } else if (!refused) {
    error("out of memory");  // once for the track
  }
  info->used_.set(channel);
  quiet(channel, controller);
}

void TrackInfoReader::programchange(int16_t channel, int16_t program) {
  takesetting(&ChannelSettings::program, channel, program);
}

void TrackInfoReader::controlchange(int16_t channel, int16_t, int16_t) {
  // Any controller shows the channel is used, frozen or not.
  TrackInfo* info = current();
  if (info && ischannel(channel)) {
    // A shared start record is never written, not even with the bit it has.
    if (!info->used_[channel] && (info = writable())) info->used_.set(channel);
    quiet(channel, -1);
  }
}

void TrackInfoReader::bankselect(int16_t channel, int16_t value) {
  takesetting(&ChannelSettings::bankmsb, channel, value);
}

void TrackInfoReader::volume(int16_t channel, int16_t value) {
  takesetting(&ChannelSettings::volume, channel, value, 7);
}

void TrackInfoReader::balance(int16_t channel, int16_t value) {
  takesetting(&ChannelSettings::balance, channel, value, 10);
}

void TrackInfoReader::bankselectlsb(int16_t channel, int16_t value) {
  takesetting(&ChannelSettings::banklsb, channel, value);
}

void TrackInfoReader::reverb(int16_t channel, int16_t value) {
  takesetting(&ChannelSettings::reverb, channel, value, 91);
}

void TrackInfoReader::chorus(int16_t channel, int16_t value) {
  takesetting(&ChannelSettings::chorus, channel, value, 93);
}

void TrackInfoReader::noteon(int16_t channel, int16_t, int16_t) {
  if (frozen_) return;
  TrackInfo* info = current();
  if (!info || !ischannel(channel)) return;
  if (!info->used_[channel]) {
    info = writable();
    if (!info) return;
    info->used_.set(channel);
  }
  // A single-channel track is described by what precedes its first note.
  if (info->channel_ != MULTICHANNEL) freeze();
}

void TrackInfoReader::noteoff(int16_t channel, int16_t, int16_t) {
  if (frozen_) return;
  TrackInfo* info = current();
  if (info && ischannel(channel) && !info->used_[channel] && (info = writable())) {
    info->used_.set(channel);
  }
}

void TrackInfoReader::xgon() {
  if (!frozen_) mode_ = XG;
}

void TrackInfoReader::gmon() {
  if (!frozen_) mode_ = GM;
}

void TrackInfoReader::gsreset() {
  if (!frozen_) mode_ = GS;
}

void TrackInfoReader::endoffile() {}
