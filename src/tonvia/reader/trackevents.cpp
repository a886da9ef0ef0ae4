// The event loop of a track chunk: progress, delta times, ticks and time,
// and the events. Where the class keeps the reader's own peek() and
// readevent(), the delta time and channel message that the window holds are
// decoded here at once, and runs of tempo events in readtempos(); everything
// else, and every event of any other class, takes the exact step, every byte
// through peek() and every call.
#include "channelmessage.h"
#include "statustable.h"
#include "timestep.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

// A lambda kept out of its caller where the compiler allows it to be
// asked: a run's loop keeps its registers for the events it passes over.
#if defined(__GNUC__)
#define TONVIA_OUTOFLINE __attribute__((noinline))
#define TONVIA_INLINE __attribute__((always_inline))
#else
#define TONVIA_OUTOFLINE
#define TONVIA_INLINE
#endif

// The longest event the loop decodes at once: a 4-byte delta, the status and
// 2 data bytes.
constexpr uint16_t SHORTEVENT = 7;

// The option that routes the channel messages of status to rawevent().
constexpr uint16_t RAWROUTE[8] = {RAWNOTES,    RAWNOTES,           RAWKEYPRESSURE, RAWCONTROLLERS,
                                  RAWPROGRAMS, RAWCHANNELPRESSURE, RAWPITCHBEND,   0};

// What ended a run of events.
enum class RunEnd {
  FAILED,  // the track fails
  LOOP,    // back to the top of the loop: its tests and progress come first
  STEP,    // the next event is one the run does not take: one step for it
  EVENT,   // its delta is taken, with the time: readevent() for the event
};

// The first data position whose percentage of length is percent or more:
// the smallest pos with pos * 100 / length >= percent, for length > 0.
int64_t percentstart(int64_t percent, int32_t length) { return (percent * length + 99) / 100; }

// The route of a run by status byte: the data bytes of a channel message
// (1 or 2) with CALL when it goes to a callback, STOP for every byte that ends
// the run. Built for the options in force: a kind routed to the reader's own
// rawevent(), which is not called, is passed over without CALL; with
// COUNTNOTES every note-on and note-off is counted (COUNT), however it is
// routed, as channelmessage() counts those it is given. BANKONLY marks the
// status of the control changes that take() passes over but for bank
// select (see setfor()), MARKED those of which take() passes over the
// controllers marked quiet; a counting run passes them over itself.
constexpr uint8_t CALL = 0x04;
constexpr uint8_t COUNT = 0x08;
constexpr uint8_t BANKONLY = 0x10;
constexpr uint8_t MARKED = 0x20;
// The entry of every byte that is no channel status: its high bit makes the
// test of the data bytes' high bits end the run, so that the loop needs no
// test of its own for it.
constexpr uint8_t STOP = 0x80;

// Whether control change controller (below 0x80) of the channel message
// of status is marked quiet in quiet (MidiReader::quietcontrollers_).
inline bool quietcontroller(const uint8_t (*quiet)[16], uint32_t status, uint32_t controller) {
  return quiet[status & 0x0F][controller >> 3] >> (controller & 7) & 1;
}

// Where the data lengths follow the entries in a route table.
constexpr int LENGTHS = 256;

class RunRoute {
 public:
  // Sets the route for options, when it is not set for them already, with
  // BANKONLY at ownstatus (none for 0). The tables of the last two settings
  // are kept: a class may switch between two sets of options within each
  // track.
  void setfor(uint16_t options, bool silentraw, uint32_t ownstatus) {
    const int32_t key = options | (silentraw ? 0x10000 : 0);
    if (key != key_[current_]) {
      current_ ^= 1;
      if (key != key_[current_]) build(key, options, silentraw);
    }
    uint32_t& own = own_[current_];
    if (own == ownstatus) return;
    uint8_t* const route = route_[current_];
    if (own) route[own] = static_cast<uint8_t>(route[own] & ~BANKONLY);
    if (ownstatus) route[ownstatus] = static_cast<uint8_t>(route[ownstatus] | BANKONLY);
    own = ownstatus;
  }
  const uint8_t* table() const { return route_[current_]; }

 private:
  void build(int32_t key, uint16_t options, bool silentraw) {
    uint8_t* const route = route_[current_];
    own_[current_] = 0;
    if (key_[current_] == -1) {
      for (int byte = 0; byte < 256; ++byte) {
        route[byte] = STOP;
        route[LENGTHS + byte] = CHANNELTABLE.length[byte];
      }
    }
    key_[current_] = key;
    for (int kind = 0; kind < 7; ++kind) {
      const uint8_t length = CHANNELTABLE.length[0x80 + 16 * kind];
      const bool silent = silentraw && (options & RAWROUTE[kind]);
      const bool count = kind <= 1 && (options & COUNTNOTES);
      const uint8_t entry =
          static_cast<uint8_t>(length | (silent ? 0 : CALL) | (count ? COUNT : 0));
      for (int channel = 0; channel < 16; ++channel) route[0x80 + 16 * kind + channel] = entry;
    }
    if (silentraw && (options & RAWMARKEDCONTROLLERS) && !(options & RAWCONTROLLERS)) {
      for (int channel = 0; channel < 16; ++channel) route[0xB0 + channel] |= MARKED;
    }
  }

  // The options each table holds (with 0x10000 where the reader's own
  // rawevent() is kept), -1 for none yet.
  int32_t key_[2] = {-1, -1};
  int current_ = 0;  // the table in use
  uint32_t own_[2] = {0, 0};  // the status with BANKONLY in each table, 0 for none
  // Each table: the entries by status byte, then at LENGTHS the data bytes
  // of each channel status (0 for any other byte), where the loop finds
  // them from the same register.
  uint8_t route_[2][2 * LENGTHS];
};

// Where a run goes on after a callback: the next byte to decode (null
// where the run ends), the ticks left short of the change of the tempo map
// and the running status, with PASSED where the event was passed over
// instead.
constexpr uint32_t PASSED = 0x80000000u;
struct RunResume {
  const uint8_t* next;
  uint32_t left;
  uint32_t running;
};

// Where a run of channel messages stopped: the next byte to decode, the
// delta of the last event passed over since the last callback (null when
// none was), the ticks left short of the change of the tempo map, the
// running status, and whether the run stopped after a callback, with all
// stored in the members.
struct RunStop {
  const uint8_t* next;
  const uint8_t* taken;
  uint32_t left;
  uint32_t running;
  uint32_t reach;  // the delta of the next event when it reaches the change, else 0
  bool call;
};

// Takes events from p while they start at last or before: channel messages
// with data bytes below 0x80 after deltas below limit (the fewest ticks that
// may be a large pause, at least 128) and below left ticks, on running
// status running (0 for none), each by its entry in route. With Counting
// every one is counted in counts, at its slot (MidiReader::countslot() of
// its status and last data byte); those without CALL are passed
// over; one with CALL goes to take(p, next, status, left): the event's
// delta at p, the byte after the event at next, the ticks left after its
// delta. take() makes the callback and gives where the run goes on, with
// the ticks left and the running status (anew from the members), or null
// where the run ends after the callback; or, with PASSED, passes the event
// over after all, with nothing stored. (The event's status and data are
// found again from p and next, so that the loop keeps no more than it
// needs.) A function of
// its own, so that the loop holds all it needs in registers, and one for
// each of Counting, so that a read that counts nothing does not test for it.
// The limit is taken by reference: read from memory where a delta of two
// bytes or more is judged, it leaves a register to the counts of every
// event.
template <bool Counting, class Take>
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
RunStop
decoderun(const uint8_t* p, const uint8_t* last, uint32_t left, uint32_t runningstatus,
          const uint8_t* route, const uint32_t& limit, uint32_t* counts, const uint8_t (*quiet)[16],
          Take& take) {
  const uint8_t* taken = nullptr;
  // Held as wide as an index, so that no look-up widens it.
  uint64_t running = runningstatus;
  // The ticks left less one, signed: a delta that reaches the change of
  // the tempo map (delta >= left) makes it negative, so that one
  // subtraction both tests and takes the delta.
  int64_t spare = static_cast<int64_t>(left) - 1;
  // What ended the run within an event: nothing yet, the event's own
  // bytes (the step takes it), a change of the tempo map, a callback.
  enum Stop { GOON, HERE, TEMPO, CALLED };
  uint64_t delta = 0;
  const uint8_t* next = nullptr;
  // The event of status with its data at data, after the delta at p: a
  // copy for a status byte and one for the running status, so that
  // neither moves the running status where it stays.
  const auto event = [&](uint64_t status, const uint8_t* data) TONVIA_INLINE -> Stop {
    // No channel message (STOP, with no data bytes: next[-1] is a byte of
    // the event's delta or status), or a warning to give. The test of STOP
    // on its own gives the shorter loop where nothing is counted.
    const uint64_t entry = route[status];
    if (!Counting && (entry & STOP)) return HERE;
    next = data + route[LENGTHS + status];
    if ((data[0] | next[-1] | (Counting ? entry : 0)) & 0x80) return HERE;
    spare -= static_cast<int64_t>(delta);
    if (spare < 0) return TEMPO;  // a change of the tempo map: delta is given back
    // Every message counted, at no test of its kind (see countslot()).
    // The last data byte v is below 0x80 here: (v - 1) & 0x100 is 0x100
    // for v == 0 and 0 else.
    if (Counting) ++counts[status | ((next[-1] - uint64_t{1}) & 0x100u)];
    if (entry & CALL) {
      if (Counting && (((entry & BANKONLY) && (data[0] & 0xDF) != 0) ||
                       ((entry & MARKED) && quietcontroller(quiet, status, data[0])))) {
        taken = p;
        p = next;
        running = status;
        return GOON;
      }
      const RunResume resume =
          take(p, next, static_cast<uint32_t>(status), static_cast<uint32_t>(spare + 1));
      if (!resume.next) return CALLED;
      taken = resume.running & PASSED ? p : nullptr;
      p = resume.next;
      spare = static_cast<int64_t>(resume.left) - 1;
      running = resume.running & ~PASSED;
      return GOON;
    }
    taken = p;
    p = next;
    running = status;
    return GOON;
  };
  while (p <= last) {
    delta = p[0];
    // The byte after the first: the status after a delta of one byte.
    const uint64_t second = p[1];
    Stop stop;
    if (!(delta & 0x80)) {
      // A status byte, or the first data byte on the running status, each
      // addressed from p, which the loop holds anyway.
      stop = (second & 0x80) ? event(second, p + 2) : event(running, p + 1);
    } else {
      // Up to 4 bytes, the high bit of the fourth not looked at, as
      // readvar() takes them.
      const uint8_t* e = p + 2;
      delta = (delta & 0x7F) << 7 | (second & 0x7F);
      if (second & 0x80) {
        e = p + 3;
        delta = delta << 7 | (p[2] & 0x7Fu);
        if (p[2] & 0x80) {
          e = p + 4;
          delta = delta << 7 | (p[3] & 0x7Fu);
        }
      }
      if (delta >= limit) break;  // a large pause is the step's to judge
      const uint64_t status = e[0];
      stop = (status & 0x80) ? event(status, e + 1) : event(running, e);
    }
    if (stop == GOON) continue;
    if (stop == HERE) break;
    if (stop == TEMPO) {
      const uint32_t left = static_cast<uint32_t>(spare + delta + 1);
      return {p, taken, left, static_cast<uint32_t>(running), static_cast<uint32_t>(delta), false};
    }
    return {next, nullptr, static_cast<uint32_t>(spare + 1), static_cast<uint32_t>(running), 0,
            true};
  }
  return {p, taken, static_cast<uint32_t>(spare + 1), static_cast<uint32_t>(running), 0, false};
}

// The bytes of the delta time at p (1 to 4), as readvar() takes them.
inline uint8_t deltalength(const uint8_t* p) {
  uint8_t n = 1;
  while ((p[n - 1] & 0x80) && n < 4) ++n;
  return n;
}

// Whether the event after the delta at p, when held, may be a channel
// message: its first byte is no status of a system or meta event.
bool channelahead(const uint8_t* p) { return p && p[deltalength(p)] < 0xF0; }

// Whether the event after the delta at p, when held, is a tempo event.
bool tempoahead(const uint8_t* p) {
  if (!p) return false;
  const uint8_t n = deltalength(p);
  return p[n] == 0xFF && p[n + 1] == 0x51;
}

}  // namespace

int16_t MidiReader::readevents(int32_t end) {
  const int32_t length = midilength();
  // Decided once for the track: the class cannot change during a read.
  const bool direct = (kept_ & (KEEPSPEEK | KEEPSREADEVENT)) == (KEEPSPEEK | KEEPSREADEVENT);
  const bool calldelta = !(kept_ & KEEPSDELTATIME);
  // The positions [low, high) of the percentage last worked out on this
  // thread, for a length of the data (see knowpercent below).
  static thread_local struct {
    int32_t length = 0;
    int16_t percent = -1;
    int64_t low = 0;
    int64_t high = 0;
  } lastknown;
  // What the track leaves behind once its events are read: no map
  // followed or recorded past it.
  const auto finished = [this]() -> int16_t {
    temporecord_ = false;
    nexttempotick_ = UINT32_MAX;
    // A first track whose map is left unrecorded and that ends past 2^31
    // ticks: its tempo events may lie where a later track's ticks wrap.
    if (lazymap_ == LAZYFIRST && tickslong() >= UINT64_C(0x80000000)) lazyfar_ = true;
    return 1;
  };
  // A track of its end alone (a delta of 0 and FF 2F 00) within the
  // percentage in force, taken as the loop below takes it, without setting
  // up the loop: files of thousands of such tracks spend most of their
  // read in that otherwise.
  if (direct && !calldelta && !trackend_ && end - pos_ == 4 && !(options_ & RAWSYSTEM) &&
      length > 0 && percent_ >= 0 && percent_ <= 100 && lastknown.length == length &&
      lastknown.percent == percent_ && pos_ >= lastknown.low && pos_ < lastknown.high) {
    const uint8_t* q = held(pos_, SHORTEVENT);
    if (q && q[0] == 0x00 && q[1] == 0xFF && q[2] == 0x2F && q[3] == 0x00) {
      varlength_ = 1;
      pos_ += 1;
      if (abort_) return 0;
      const int32_t next = pos_ + 3;
      eventstart_ = pos_;
      pos_ = next;
      endoftrack();
      pos_ = next;
      if (abort_) return 0;
      return finished();
    }
  }
  // The time step holds nothing but what it worked out for a tempo and a
  // divisor, and gives the same times whatever it holds: taken from the
  // thread's last track and kept for its next one, so that a file of many
  // short tracks sets it up once, not once a track. The track works on a
  // copy of its own, which a read that a callback starts meanwhile leaves
  // alone.
  static thread_local TimeStep keptstep;
  TimeStep step = keptstep;
  struct KeepStep {
    const TimeStep& step;
    ~KeepStep() { keptstep = step; }
  } keep{step};
  // Built once for the options in force, and kept for the next track and
  // read of this thread with the same options.
  static thread_local RunRoute route;
  // The time step of ticks on the reader's own time, with its wrap past
  // 2^32 ms counted (a step advances by less than an hour); false,
  // with nothing changed, where the step does not apply.
  const auto shortstep = [&](uint32_t ticks) {
    const uint32_t before = static_cast<uint32_t>(timems_);
    if (!step.advance(ticks, timems_, timeremainder_, tempo_, timedivisor_)) return false;
    if (static_cast<uint32_t>(timems_) < before) ++timewraps_;
    return true;
  };
  // What readevent() gave for the event after a delta: false when the
  // track ends there with a failure or the read was stopped.
  const auto tookevent = [this](int16_t used) {
    if (used <= 0) {
      trackend_ = false;
      temporecord_ = false;
      return false;
    }
    return !abort_;
  };
  // The positions [low, high) that give the percentage last computed,
  // known: while pos_ stays within them and percent_ is known, the
  // percentage is the same and needs no division.
  int16_t known = -1;
  int64_t low = 0;
  int64_t high = 0;
  const auto knowpercent = [&known, &low, &high, length](int16_t percent) {
    known = percent;
    low = percent >= 0 ? percentstart(percent, length) : 0;
    high = percent < 0 ? 0 : percent < 100 ? percentstart(percent + 1, length) : INT64_MAX;
  };
  // Those of the percentage reported last, which is where a track that
  // starts within it finds itself: no division for each short track. The
  // positions depend on the percentage and the length alone: those of the
  // thread's last track are taken again where both are the same, as they
  // are for the short tracks of one file.
  if (length > 0 && percent_ >= 0 && percent_ <= 100) {
    if (lastknown.length == length && lastknown.percent == percent_) {
      known = percent_;
      low = lastknown.low;
      high = lastknown.high;
    } else {
      knowpercent(percent_);
      lastknown.length = length;
      lastknown.percent = known;
      lastknown.low = low;
      lastknown.high = high;
    }
  }
  // Where the class keeps the reader's progress(), which does nothing, a
  // run of events goes on into the next percentages: the percentage of the
  // event whose delta starts at position at, as the loop's top sets it, is
  // then set here where a callback or the track's end would find it, for
  // the last event before them (the positions only grow within a run).
  const bool quietprogress = (kept_ & KEEPSPROGRESS) != 0;
  // (at is at the percentage's end, high, or past it.)
  const auto catchup = [&](int64_t at) TONVIA_OUTOFLINE {
    const int64_t scaled = at * 100 / length;
    const int16_t percent = static_cast<int16_t>(scaled > 100 ? 100 : scaled);
    knowpercent(percent);
    percent_ = percent;
  };
  // A run of events decoded straight from the window, for a class that
  // keeps deltatime() too: the state is kept in locals and stored into the
  // members before each callback and at the run's end, so that whoever
  // looks finds them as the exact step leaves them. The run takes channel
  // messages without anything to warn about, after deltas that need no more
  // than the time step (no large pause, and short of the next change of
  // the tempo map), and ends before any other event, at the window's end,
  // the chunk's end, the next percentage, and after a callback that changed
  // what the run relies on, after which everything is looked at anew.
  // Between callbacks the tempo stays as it is, so the time is stepped once
  // by all the ticks of the events passed over and the one taken, which
  // gives what stepping delta by delta gives.
  // The channel message of status with its data, whose bytes are below
  // 0x80 (nothing to warn about) and whose notes are counted, to the
  // callback its route entry names, as channelmessage() hands it over.
  const auto dispatch = [this](uint32_t status, const uint8_t* data) {
    const int16_t channel = static_cast<int16_t>(status & 0x0F);
    if (options_ & RAWROUTE[(status >> 4) - 8]) {
      rawevent(static_cast<int16_t>(status), CHANNELTABLE.length[status], data);
      return;
    }
    if ((status >> 4) == 0xB && ownraw(channel, data[0])) {
      if (!(kept_ & KEEPSRAWEVENT)) rawevent(static_cast<int16_t>(status), 2, data);
      return;
    }
    switch (status >> 4) {
      case 0x8: noteoff(channel, data[0], data[1]); break;
      case 0x9:
        if (data[1] == 0) {
          noteoff(channel, data[0], 0);
        } else {
          noteon(channel, data[0], data[1]);
        }
        break;
      case 0xA: keypressure(channel, data[0], data[1]); break;
      case 0xB: readcontroller(static_cast<int16_t>(status), data[0], data[1]); break;
      case 0xC: programchange(channel, data[0]); break;
      case 0xD: channelpressure(channel, data[0]); break;
      default: pitchbend(channel, combine14(data)); break;
    }
  };
  auto run = [&]() -> RunEnd {
    const uint8_t* const window = buffer_;
    const int32_t windowstart = bufstart_;
    const int64_t heldend = heldend_;
    int64_t limit = heldend - SHORTEVENT;  // the last start of an event held whole
    // A run ends before the next percentage but where it catches up.
    const int64_t boundary = (quietprogress || end < high ? end : high) - 1;
    if (boundary < limit) limit = boundary;
    // What follows a run that stopped before the event at position at: the
    // loop's tests past the chunk's end or in another percentage, else one
    // step for the event.
    const auto after = [&](int64_t at) {
      return at > boundary || at >= high ? RunEnd::LOOP : RunEnd::STEP;
    };
    if (pos_ > limit) return after(pos_);
    const uint8_t* const last = window + (limit - windowstart);
    // Where the run may start an event after a callback: from the start of
    // the percentage known and of the window on, up to limit.
    int64_t lowest = low > windowstart ? low : windowstart;
    // The percentage of the event whose delta starts at p, where the run
    // has passed into a later one (which only a run of a class that keeps
    // progress() does: any other ends before it).
    const auto catchupat = [&](const uint8_t* p) {
      const int64_t at = static_cast<int64_t>(p - window) + windowstart;
      if (at < high) return;
      catchup(at);
      if (low > lowest) lowest = low;
    };
    // The ticks of the run since the state was last stored: room minus
    // the ticks left.
    uint32_t room = 0;
    // The time of one or several deltas: below the step's limit as it
    // stands the step takes them, else the exact sum (no large pause is
    // judged here, each delta was below the limit).
    const auto advancetimes = [&](uint32_t ticks) {
      if (ticks != 0 && (ticks >= step.limit() || !shortstep(ticks))) {
        steptime(ticks, timems_, timeremainder_);
      }
    };
    for (;;) {
      const uint16_t options = options_;
      const bool silentraw = (kept_ & KEEPSRAWEVENT) != 0;
      // The control changes of the track's own channel, but bank select,
      // that go to the reader's own rawevent(): passed over by take(), or
      // by a counting run itself.
      const int16_t channel = channel_;
      const uint32_t ownstatus = silentraw && (options & RAWOWNCONTROLLERS) &&
                                         !(options & RAWCONTROLLERS) && channel >= 0 &&
                                         channel <= 15
                                     ? 0xB0u + static_cast<uint32_t>(channel)
                                     : 0;
      route.setfor(options, silentraw, ownstatus);
      const uint8_t* const table = route.table();
      // At a tempo where the time step does not apply (where even a delta
      // below 128 ticks may be a large pause, among others) every event
      // takes the single step, which judges its delta.
      const int32_t tempo = tempo_;
      const int32_t divisor = timedivisor_;
      if (!step.setfor(tempo, divisor)) return after(pos_);
      // The ticks left up to the next change of the first track's tempo
      // map; a delta that reaches it ends the run (none is left when the
      // ticks are there already).
      const auto roomnow = [this]() {
        const uint32_t startticks = static_cast<uint32_t>(ticks_);
        const uint32_t tempolimit = nexttempotick_;
        return startticks < tempolimit ? tempolimit - startticks : 0;
      };
      // A running status that is no channel status is taken as none: its
      // entry in the table ends the run at a data byte.
      const auto runningnow = [this]() {
        const int16_t status = runningstatus_;
        return status >= 0 && status <= 0xFF ? static_cast<uint32_t>(status) : 0;
      };
      room = roomnow();
      // A channel message that goes to a callback: the state as the exact
      // step leaves it, the callback, and where the run may go on, what it
      // needs taken up again from the members. It goes on at once where all
      // it relies on is as the loop's tests would find it: the read neither
      // stopped nor the track ended, the window is the same, the percentage
      // is the one known, the options and the track's channel (of the route
      // and the counting), the tempo and the divisor (of the step) are those
      // it was set up for,
      // and the position lies where the run may start an event (before the
      // next percentage and the chunk's end, held whole). Else the loop
      // looks at everything anew. The ticks and running status a callback
      // may have changed are read again. (What stays for the run is taken
      // by value: each is one load.)
      const auto take =
          [this, &step, &room, &lowest, &known, advancetimes, dispatch, roomnow, runningnow,
           catchupat, window, windowstart, heldend, limit, options, channel, silentraw, tempo,
           divisor](const uint8_t* p, const uint8_t* next, uint32_t status, uint32_t left)
              TONVIA_OUTOFLINE -> RunResume {
        // A control change the reader's own rawevent() would take, as the
        // exact step routes it (ownraw()), is passed over without a store.
        if (silentraw && (status >> 4) == 0xB &&
            ownraw(static_cast<int16_t>(status & 0x0F), static_cast<int16_t>(next[-2]))) {
          return {next, left, status | PASSED};
        }
        catchupat(p);
        const uint8_t n = deltalength(p);
        varlength_ = n;
        eventstart_ = static_cast<int32_t>(p + n - window) + windowstart;
        pos_ = static_cast<int32_t>(next - window) + windowstart;
        runningstatus_ = static_cast<int16_t>(status);
        const uint32_t ticks = room - left;
        if (ticks != 0) {
          advanceticks(ticks);
          const uint32_t before = static_cast<uint32_t>(timems_);
          if (step.quick(ticks, timems_, timeremainder_)) {
            if (static_cast<uint32_t>(timems_) < before) ++timewraps_;
          } else {
            advancetimes(ticks);
          }
        }
        dispatch(status, next - CHANNELTABLE.length[status]);
        const int32_t at = pos_;
        if (abort_ || trackend_ || percent_ != known || options_ != options ||
            channel_ != channel || tempo_ != tempo || timedivisor_ != divisor ||
            buffer_ != window || bufstart_ != windowstart || heldend_ != heldend || at < lowest ||
            at > limit) {
          return RunResume{nullptr, 0, 0};
        }
        room = roomnow();
        return RunResume{window + (at - windowstart), room, runningnow()};
      };
      const uint8_t* const from = window + (pos_ - windowstart);
      const uint32_t pauselimit = step.limit();
      const RunStop stop =
          options & COUNTNOTES
              ? decoderun<true>(from, last, room, runningnow(), table, pauselimit, notecounts_,
                                quietcontrollers_, take)
              : decoderun<false>(from, last, room, runningnow(), table, pauselimit, notecounts_,
                                 quietcontrollers_, take);
      if (stop.call) {
        if (abort_) return RunEnd::FAILED;
        // A callback that changed no more than what the run is set up for
        // (the options, the track's channel, the tempo or the divisor, as a
        // class that routes anew after a note does): set up again here, as
        // the loop's tests would let the run start again at once.
        if (trackend_ || percent_ != known || buffer_ != window || bufstart_ != windowstart ||
            heldend_ != heldend || pos_ < lowest || pos_ > limit) {
          return RunEnd::LOOP;
        }
        continue;
      }
      const uint8_t* const p = stop.next;
      const uint8_t* const taken = stop.taken;
      const int32_t pos = static_cast<int32_t>(p - window) + windowstart;
      if (taken) {
        catchupat(taken);
        const uint8_t n = deltalength(taken);
        varlength_ = n;
        eventstart_ = static_cast<int32_t>(taken + n - window) + windowstart;
        pos_ = pos;
        runningstatus_ = static_cast<int16_t>(stop.running);
        advanceticks(room - stop.left);
        advancetimes(room - stop.left);
      }
      // Stopped at the chunk's end or the next percentage: the loop's tests.
      if (stop.reach == 0) return after(pos);
      // A channel message whose delta reaches the next change of the tempo
      // map: the delta as the step takes it, then, where the window has
      // stayed as it was, the message, as readevent() takes it.
      catchupat(p);
      const uint8_t n = deltalength(p);
      varlength_ = n;
      pos_ += n;
      advanceticks(stop.reach);
      followtempo(stop.reach);
      if (abort_) return RunEnd::FAILED;
      if (buffer_ != window || bufstart_ != windowstart || heldend_ != heldend) {
        return RunEnd::EVENT;
      }
      const uint8_t* const e = p + n;
      const bool isrunning = e[0] < 0x80;
      const int16_t status = isrunning ? runningstatus_ : e[0];
      const uint16_t count = channeldatabytes(status);
      eventstart_ = pos_;
      pos_ += (isrunning ? 0 : 1) + count;
      runningstatus_ = status;
      // The route as it stands: followtempo() calls nothing.
      const uint8_t entry = table[status & 0xFF];
      if (entry & COUNT) ++notecounts_[countslot(status, e[(isrunning ? 0 : 1) + count - 1])];
      if (entry & CALL) {
        dispatch(status, e + (isrunning ? 0 : 1));
        if (abort_) return RunEnd::FAILED;
        if (trackend_ || buffer_ != window || bufstart_ != windowstart || heldend_ != heldend ||
            percent_ != known || pos_ < lowest || pos_ > limit) {
          return RunEnd::LOOP;
        }
        continue;
      }
      if (pos_ > boundary) return RunEnd::LOOP;
    }
  };
  const bool runs = direct && !calldelta;
  // Whether a run may start at pos_ (see below).
  const auto mayrun = [&] {
    return runs && percent_ == known && pos_ >= low && pos_ < high && !trackend_ && !abort_;
  };

  while (!trackend_ && pos_ < end) {
    if (length > 0 && !(percent_ == known && pos_ >= low && pos_ < high)) {
      // 64-bit intermediate: pos_ * 100 does not fit 32 bits for large files.
      // A meta event's declared length can move pos_ past the data; the
      // next read fails there, and the percentage stays at 100.
      int64_t scaled = static_cast<int64_t>(pos_) * 100 / length;
      int16_t percent = static_cast<int16_t>(scaled > 100 ? 100 : scaled);
      knowpercent(percent);
      if (percent != percent_) {
        percent_ = percent;
        progress(percent);
        // progress() may have moved the position to the chunk's end or
        // past it: nothing there belongs to the track.
        if (pos_ >= end) {
          if (abort_) return 0;
          break;
        }
      }
    }
    // A run starts where the percentage is known, which it then need not
    // test again before the next percentage, and not where progress() has
    // just ended the track or the read: the step below takes that event.
    // (Nor at a system or meta event, where it would stop at once.)
    // The window is looked at anew for every event: a callback may have
    // moved it, or pos_ (and a run, after which it is looked at again).
    const uint8_t* q = direct ? held(pos_, SHORTEVENT) : nullptr;
    // Tested again only where a run has changed what it looks at.
    bool may = mayrun();
    if (may && channelahead(q)) {
      const RunEnd ended = run();
      if (ended == RunEnd::FAILED) return 0;
      if (ended == RunEnd::LOOP) continue;
      if (ended == RunEnd::EVENT) {
        if (!tookevent(MidiReader::readevent(end))) return 0;
        continue;
      }
      q = held(pos_, SHORTEVENT);
      may = mayrun();
    }
    // A run of tempo events, as a tempo map holds them.
    if (may && tempoahead(q) && readtempos(end, high) > 0) {
      if (abort_) return 0;
      continue;
    }
    if (q) {
      int32_t delta = q[0] & 0x7F;
      uint8_t n = 1;
      while ((q[n - 1] & 0x80) && n < 4) delta = delta * 128 + (q[n++] & 0x7F);
      varlength_ = n;
      pos_ += n;
      // Nothing has run since the window was looked at.
      bool untouched = true;
      if (calldelta) {
        deltatime(delta);
        untouched = false;
      }
      // Also without the call: progress() may have set it.
      if (abort_) return 0;
      advanceticks(static_cast<uint32_t>(delta));
      if (delta != 0) {
        if (static_cast<uint32_t>(ticks_) >= nexttempotick_) {
          if (!followtempo(static_cast<uint32_t>(delta))) untouched = false;
        } else if (!shortstep(static_cast<uint32_t>(delta))) {
          advancetime(static_cast<uint32_t>(delta), timems_, timeremainder_);
          untouched = false;
        }
      }
      if (untouched) {
        const uint8_t* e = q + n;
        const bool running = e[0] < 0x80 && runningstatus_ >= 0;
        const int16_t status = running ? runningstatus_ : e[0];
        const StatusInfo info = statusinfo(status);
        if (info.kind == StatusKind::CHANNEL) {
          // readevent()'s own steps for a channel message.
          eventstart_ = pos_;
          pos_ += (running ? 0 : 1) + info.length;
          runningstatus_ = status;
          channelmessage(status, running ? e : e + 1, info.length);
          if (abort_) return 0;
          continue;
        }
        // readevent()'s and readmetaevent()'s steps for a tempo event (FF
        // 51 03 and the tempo) or the end of the track (FF 2F 00, at the
        // chunk's end or past it: no garbage to warn about), whose bytes
        // the window holds: decoding resumes after the event whatever the
        // callbacks did with the position. (The type and length bytes lie
        // within the bytes held; for other events they mean nothing.)
        const bool meta = info.kind == StatusKind::META;
        const bool istempo =
            meta && e[1] == 0x51 && e[2] == 0x03 && !(options_ & (RAWSYSTEM | RAWMETA));
        const bool isend = meta && e[1] == 0x2F && e[2] == 0x00 && !(options_ & RAWSYSTEM);
        if (istempo || isend) {
          const int32_t start = pos_;
          const int32_t next = start + (istempo ? 6 : 3);
          // Held with the delta where it took one byte.
          if (const uint8_t* t = n == 1 ? e : held(start, istempo ? 6 : 3)) {
            if (istempo || next >= end) {
              eventstart_ = start;
              varlength_ = 1;
              pos_ = next;
              if (istempo) {
                const int32_t microseconds = (t[3] << 16) | (t[4] << 8) | t[5];
                tempo_ = microseconds;
                if (temporecord_) recordtempo(microseconds);
                tempo(microseconds);
              } else {
                endoftrack();
              }
              pos_ = next;
              if (abort_) return 0;
              continue;
            }
          }
        }
      }
      if (!tookevent(MidiReader::readevent(end))) return 0;
      continue;
    }
    // Every delta is delivered and timed, however long: advancetime()
    // reports a large pause and the track goes on after it.
    int32_t delta = readvar();
    deltatime(delta);
    if (abort_) return 0;
    // Ticks wrap like unsigned 32-bit values instead of overflowing.
    advanceticks(static_cast<uint32_t>(delta));
    // A delta of 0 leaves the time as it is: no call for it. A delta that
    // reaches the next tempo change of the first track (later tracks of a
    // format 1 file only; nexttempotick_ is UINT32_MAX otherwise) is timed
    // piece by piece through the map.
    if (delta != 0) {
      if (static_cast<uint32_t>(ticks_) < nexttempotick_) {
        advancetime(static_cast<uint32_t>(delta), timems_, timeremainder_);
      } else {
        followtempo(static_cast<uint32_t>(delta));
      }
    }
    if (!tookevent(readevent(end))) return 0;
  }
  return finished();
}

}  // namespace tonvia
