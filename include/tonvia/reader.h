// Standard MIDI File reader: walks a file front to back and hands every item
// it finds to an overridable callback.
#ifndef TONVIA_READER_H
#define TONVIA_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "tonvia/controllers.h"
#include "tonvia/stream.h"

// Run-time type information, by which the reader tells the class of the
// object it reads for. Code built without it declares nothing, and a class
// it defines takes the exact path; the layout of every class is the same
// either way.
#if defined(__cpp_rtti) || defined(_CPPRTTI)
#define TONVIA_RTTI 1
#else
#define TONVIA_RTTI 0
#endif
#include <typeinfo>

namespace tonvia {

// Bits of MidiReader::options_.
constexpr uint16_t ALLCONTROLLERS = 0x0001;      // every control change to controlchange()
constexpr uint16_t SKIPEVENTS = 0x0002;          // pass over track chunks without decoding
constexpr uint16_t RAWMETA = 0x0004;             // meta events uninterpreted
constexpr uint16_t RAWSYSEX = 0x0008;            // system exclusive not matched
constexpr uint16_t RAWNOTES = 0x0010;            // note on/off to rawevent()
constexpr uint16_t RAWKEYPRESSURE = 0x0020;      // key pressure to rawevent()
constexpr uint16_t RAWCONTROLLERS = 0x0040;      // control change to rawevent()
constexpr uint16_t RAWPROGRAMS = 0x0080;         // program change to rawevent()
constexpr uint16_t RAWCHANNELPRESSURE = 0x0100;  // channel pressure to rawevent()
constexpr uint16_t RAWPITCHBEND = 0x0200;        // pitch bend to rawevent()
constexpr uint16_t RAWSYSTEM = 0x0400;           // system, meta and long events raw
constexpr uint16_t COUNTNOTES = 0x0800;          // notes counted per channel: noteons(), noteoffs()
// Control changes of the track's own channel (the one the pre-scan found, a
// single channel) to rawevent(), each as it comes, but for bank select (0
// and 32): a class that looks only at those there needs no other call.
constexpr uint16_t RAWOWNCONTROLLERS = 0x1000;
// Control changes marked in MidiReader::quietcontrollers_ (by channel and
// controller number) to rawevent(): a class marks those that no longer
// change anything for it.
constexpr uint16_t RAWMARKEDCONTROLLERS = 0x2000;

// Bits of MidiReader::keptmembers(): the reader's own members that the
// class of the object keeps, so that a read may take their work as known.
constexpr uint8_t KEEPSPEEK = 0x01;       // peek(): bytes come from the window
constexpr uint8_t KEEPSREADEVENT = 0x02;  // readevent(): events decoded in the track loop
constexpr uint8_t KEEPSDELTATIME = 0x04;  // deltatime(): does nothing, not called
constexpr uint8_t KEEPSRAWEVENT = 0x08;   // rawevent(): does nothing, not called
// The class reads no time (see readsnotimes()): the first track's tempo map
// of a format 1 file is then recorded only where a large pause needs it.
constexpr uint8_t READSNOTIMES = 0x10;
// progress(): does nothing; a run of events may pass into the next
// percentage, whose percent_ is set where a callback or the track's end
// would find it, without a call.
constexpr uint8_t KEEPSPROGRESS = 0x20;

class MidiReader : public MidiStream {
 public:
  MidiReader(const char* filename, FILE* file = nullptr, uint8_t mode = 0);
  // A reader over a whole file held in memory. The bytes are not copied and
  // must outlive the reader. The whole block is the window: every event
  // whose length a callback can carry (up to 32767 bytes) is handed over in
  // memory. A larger event goes to the long-event callbacks as from a file:
  // their FILE* is one opened over the whole block (read only, valid during
  // the call), in which the position given is the event's data position.
  // file() is null.
  MidiReader(const uint8_t* data, int32_t length);

  // Frame (slots 0 to 8; close, error and warning are the stream's).
  ~MidiReader() override;
  // Resets the reading state, closes what the stream holds and opens it
  // again; 1 when the file is open.
  int16_t init(const char* filename, FILE* file, uint8_t mode) override;
  // The whole pass: header, every declared track, progress(100), endoffile().
  virtual int16_t read();
  virtual int16_t readheader();
  // One "MTrk" chunk; 0 stops the read. Chunks of other types in front of
  // it are passed over (see skipotherchunks()). Every event up to the
  // declared end is decoded, also after a long pause. When the data end
  // within the length field or the part of the track that the channel
  // pre-scan covers, the track is still announced by trackstart(), then
  // fails without decoding an event and without trackend().
  virtual int16_t readtrack(int16_t track);
  // Decodes one event; 0 on failure, else the bytes it took (at most 32767).
  virtual int16_t readevent(int32_t chunkend);

  // Callbacks (slots 9 to 67). Data pointers point into the stream's buffer,
  // are not NUL-terminated and are valid only during the call.
  virtual void header(int16_t format, int16_t ntracks, int16_t unitsperbeat);
  virtual void trackstart(int16_t track, int32_t length, int16_t channel);
  virtual void trackend(int16_t track);
  virtual void deltatime(int32_t ticks);
  virtual void rawevent(int16_t status, int16_t length, const uint8_t* data);
  virtual void rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length);
  virtual void metaevent(int16_t type, int16_t length, const uint8_t* data);
  virtual void longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length);
  virtual void textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data);
  virtual void endoftrack();
  virtual void channelprefix(int16_t channel);
  virtual void portprefix(int16_t port);
  virtual void sequencenumber(int16_t number);
  virtual void smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds,
                           int16_t frames, int16_t subframes);
  // denom is 2 to the stored power dd in 16 bits: dd 15 gives -32768, and
  // dd 16 or more, which does not fit, gives 0.
  virtual void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                             int16_t thirtyseconds);
  virtual void tempo(int32_t microseconds);
  virtual void keysignature(int16_t sharps, int16_t minor);
  virtual void programchange(int16_t channel, int16_t program);
  virtual void controlchange(int16_t channel, int16_t controller, int16_t value);
  // The named controllers, in the order of their list: bankselect(),
  // modulation(), ... rpnmsb() (tonvia/controllers.h).
#define TONVIA_CONTROLLER(name, number) virtual void name(int16_t channel, int16_t value);
  TONVIA_CONTROLLERS(TONVIA_CONTROLLER)
#undef TONVIA_CONTROLLER
  virtual void pitchbendrange(int16_t channel, int16_t semitones);
  virtual void noteon(int16_t channel, int16_t note, int16_t velocity);
  virtual void noteoff(int16_t channel, int16_t note, int16_t velocity);
  virtual void pitchbend(int16_t channel, int16_t value);
  virtual void keypressure(int16_t channel, int16_t note, int16_t pressure);
  virtual void channelpressure(int16_t channel, int16_t pressure);
  virtual void songposition(int16_t beats);
  virtual void songselect(uint8_t song);
  virtual void tunerequest();
  virtual void timingclock();
  virtual void startsong();
  virtual void continuesong();
  virtual void stopsong();
  virtual void activesensing();
  // One system exclusive event: the bytes after its length field. A message
  // sent in packets (an F0 packet without its final F7, then F7 packets)
  // and F7 escapes arrive packet by packet; sysexstatus_ and sysexframed_
  // tell which kind of event it is.
  virtual void sysex(int16_t length, const uint8_t* data);
  virtual void longsysex(FILE* file, int32_t position, int32_t length);
  virtual void xgon();
  virtual void gmon();
  virtual void gsreset();
  virtual void gsexit();
  virtual void endoffile();
  // Once for each delta time of 2^24 ticks or more or of an hour or more
  // at the tempo in force (see advancetime()); the read goes on after it.
  virtual void largepause(int32_t ticks);
  virtual void progress(int16_t percent);
  // Slot 68: the source of every byte the reader reads. Defined here, like
  // take() and readbyte(), so that the input primitives reach a window that
  // holds the bytes without a call wherever the class keeps this one.
  virtual uint8_t* peek(uint16_t count) { return access(pos_, count); }

  // Input primitives.
  uint8_t* take(uint16_t count) {
    uint8_t* p = peek(count);
    if (!p) return takefailed(count);
    pos_ = addposition(pos_, count);
    return p;
  }
  int16_t readbyte() {
    const uint8_t* p = take(1);
    return p ? *p : -1;
  }
  int16_t read16();
  int32_t read24();
  int32_t read32();
  // A variable-length quantity of at most four bytes, so below 2^28.
  int32_t readvar() {
    if (kept_ & KEEPSPEEK) {
      // The bytes peek() would give one by one, straight from the window.
      if (const uint8_t* q = held(pos_, 4)) {
        int32_t value = 0;
        uint8_t n = 0;
        do {
          value = value * 128 + (q[n] & 0x7F);
        } while ((q[n++] & 0x80) && n < 4);
        varlength_ = n;
        pos_ += n;  // the window ends within the data
        return value;
      }
    }
    int32_t value = 0;
    varlength_ = 0;
    for (int k = 0; k < 4; ++k) {
      const int16_t byte = readbyte();
      if (byte < 0) return varfailed();
      ++varlength_;
      value = value * 128 + (byte & 0x7F);
      if (!(byte & 0x80)) break;
    }
    return value;
  }
  void seek(int32_t pos);
  int16_t skip(int32_t count);
  // The header's declared track count, unsigned (0..65535): the header()
  // callback and ntracks_ carry the same 16 bits as a signed number, so
  // that a count above 32767 arrives there negative. 0 before a header.
  uint16_t trackcount() const { return static_cast<uint16_t>(ntracks_); }
  // The current track's number, unsigned (1..65535; 0 before the first
  // track and between the merged reader's events). track_ and the track
  // arguments of readtrack(), trackstart(), trackend() and seektrack() carry
  // the same 16 bits as a signed number: tracks 32768 to 65535 arrive there
  // as -32768 to -1, and every one of them is read.
  uint16_t tracknumber() const { return static_cast<uint16_t>(track_); }
  // KEEPS... bits of what the read in progress relies on; 0 outside a read
  // and for a class that has not declared them (the exact path).
  uint8_t keptmembers() const { return kept_; }
  // With COUNTNOTES: the note-ons of channel (0..15) in the current track
  // so far, every event of status 9n with a velocity above 0 (those
  // noteon() gets), however it is routed: to noteon(), to rawevent(), or
  // passed over. Counted from 0 at the start of each track.
  uint32_t noteons(int16_t channel) const { return notecounts_[0x90 + (channel & 0x0F)]; }
  // With COUNTNOTES: the note-offs of channel (0..15) in the current track
  // so far, every event of status 8n and every one of status 9n with a
  // velocity of 0 (those noteoff() gets), however it is routed, as
  // noteons() counts. Counted from 0 at the start of each track.
  uint32_t noteoffs(int16_t channel) const {
    const int16_t k = channel & 0x0F;
    return notecounts_[0x80 + k] + notecounts_[0x180 + k] + notecounts_[0x190 + k];
  }
  // The KEEPS... bits the last read that ended relied on.
  uint8_t lastkept() const { return lastkept_; }
  void setchannel(int16_t channel);

  // Header and track chunks.
  int32_t findheader();
  int16_t scanchannel(uint32_t length);
  int32_t seektrack(int16_t track);

  // Length of the system-exclusive data at pos_ (just after F0 or F7), or 0
  // when no end is found within maxcount bytes; pos_ is left at the data.
  int32_t locatesysex(int32_t maxcount);

  // Time conversion. advancetime() reports a delta of 2^24 ticks or more, or
  // of an hour or more at the tempo in force (the ticks times the tempo over
  // the division, exactly), once through largepause(), then advances the
  // time by the whole delta, as steptime() does without any report.
  void advancetime(uint32_t ticks, int32_t& ms, int32_t& remainder);
  void steptime(uint32_t ticks, int32_t& ms, int32_t& remainder);
  // True when a delta of ticks is reported as a large pause.
  bool largedelta(uint32_t ticks) const;
  uint32_t tickstotime(uint32_t ticks, uint32_t msperbeat);
  uint32_t timetoticks(uint32_t time, uint32_t msperbeat);
  int32_t ticksattime(int32_t ms, int32_t remainder);
  // The current event's time in whole ms since the track start (in the
  // merged reader, since the file start), exact past 2^32 ms: timems_ with
  // the wraps the reader counted as it advanced it.
  int64_t timemslong() const {
    return static_cast<int64_t>((static_cast<uint64_t>(timewraps_) << 32) |
                                static_cast<uint32_t>(timems_));
  }
  // The current event's ticks since the track start (in the merged reader,
  // since the file start), exact past 2^32 ticks: ticks_ with the wraps the
  // reader counted as it advanced it by the delta times.
  uint64_t tickslong() const {
    return (static_cast<uint64_t>(tickwraps_) << 32) | static_cast<uint32_t>(ticks_);
  }

 protected:
  // The times follow the tempo in force: in a format 0 file the tempo
  // events as read; in format 1 the first track's tempo map, which later
  // tracks follow together with their own tempo events; in format 2 each
  // track starts at 500000 microseconds per quarter note. timems_ wraps at
  // 2^32 ms (49.7 days), as an unsigned value; timemslong() gives the time
  // without the wrap.
  uint16_t options_;       // option bits; 0 after construction
  int16_t format_;         // header: 0, 1 or 2
  int16_t ntracks_;        // header: declared track count; see trackcount()
  int16_t unitsperbeat_;   // header: [ticks per quarter note]
  int16_t track_;          // current track, from 1; see tracknumber()
  int16_t channel_;        // current track's channel, NOCHANNEL or MULTICHANNEL
  int32_t ticks_;          // current event [ticks since track start]; wraps
  int32_t timems_;         // current event [ms since track start]; wraps
  int32_t timeremainder_;  // fraction of a ms [1/timedivisor_ ms]
  int32_t timedivisor_;    // unitsperbeat_ * 1000
  int32_t tempo_;          // [microseconds per quarter note]
  int16_t percent_;        // last progress reported [0..100]
  int16_t runningstatus_;  // -1 when none
  uint32_t chunklength_;   // length field of the current chunk
  uint8_t trackend_;       // ends the current track's event loop
  uint8_t abort_;          // ends the whole read with failure
  int32_t chunkstart_;     // header: tag position; track: first event byte
  int32_t eventstart_;     // where the current item began
  int32_t pos_;            // read position
  uint8_t varlength_;      // bytes of the last variable-length quantity [1..4]
  // During a system exclusive callback (sysex, the reset messages, longsysex
  // and their raw forms): the event's status byte, 0xF0 or 0xF7, and 1 when
  // its data are exactly the bytes its length field declares (a packet of a
  // divided message or an escape may lack the closing F7), 0 when the
  // length field was missing or wrong and the data run up to the first F7.
  int16_t sysexstatus_;
  uint8_t sysexframed_;
  // With RAWMARKEDCONTROLLERS: bit c % 8 of quietcontrollers_[k][c / 8]
  // routes control change c of channel k to rawevent(). All 0 after
  // construction; the reader itself never changes them.
  uint8_t quietcontrollers_[16][16];

 protected:
  // Position arithmetic. Data positions are signed 32-bit, but a position
  // plus a 32-bit length from the file can exceed that range: the sum is
  // formed in 64 bits and returned as a data position, INT32_MAX when it lies
  // beyond, 0 below 0. A position clamped to INT32_MAX is past every file the
  // stream can read, so reading there fails like reading past the end.
  // Advances ticks_ by a delta time, as an unsigned 32-bit value that
  // wraps, and counts the wrap for tickslong().
  void advanceticks(uint32_t delta) {
    const uint32_t before = static_cast<uint32_t>(ticks_);
    const uint32_t after = before + delta;
    ticks_ = static_cast<int32_t>(after);
    if (after < before) ++tickwraps_;
  }

  static int32_t addposition(int32_t pos, int64_t count) {
    const int64_t sum = static_cast<int64_t>(pos) + count;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < 0) return 0;
    return static_cast<int32_t>(sum);
  }

  // Declares, from the constructor of class Derived, that Derived keeps the
  // reader's own peek() (checked here at compile time: a class with a peek()
  // of its own cannot declare), and records which of readevent(),
  // deltatime(), rawevent() and progress() it keeps as well. A read then
  // takes the bytes that the window holds without asking peek() for each,
  // and decodes events without the calls whose work is known, with the same
  // callbacks, arguments and state at each call as the exact path gives. It
  // does so only while the object is exactly of class Derived: any further
  // subclass, which may override them, gets the exact path, every byte
  // through peek() and every call, until it declares itself.
  template <class Derived>
  void keepsreader() {
    static_assert(std::is_base_of<MidiReader, Derived>::value, "a reader class");
    static_assert(std::is_same<decltype(&Derived::peek), uint8_t* (MidiReader::*)(uint16_t)>::value,
                  "the class keeps the reader's own peek()");
#if TONVIA_RTTI
    keeper_ = &typeid(Derived);
    keeps_ = static_cast<uint8_t>(
        KEEPSPEEK |
        (std::is_same<decltype(&Derived::readevent), int16_t (MidiReader::*)(int32_t)>::value
             ? KEEPSREADEVENT
             : 0) |
        (std::is_same<decltype(&Derived::deltatime), void (MidiReader::*)(int32_t)>::value
             ? KEEPSDELTATIME
             : 0) |
        (std::is_same<decltype(&Derived::rawevent),
                      void (MidiReader::*)(int16_t, int16_t, const uint8_t*)>::value
             ? KEEPSRAWEVENT
             : 0) |
        (std::is_same<decltype(&Derived::progress), void (MidiReader::*)(int16_t)>::value
             ? KEEPSPROGRESS
             : 0));
#else
    // Nothing to tell this class by: whatever a class above it declared no
    // longer holds.
    keeper_ = nullptr;
    keeps_ = 0;
#endif
  }
  // Declares, from the constructor of class Derived after keepsreader<Derived>(),
  // that Derived reads no time: none of timems_, timeremainder_, tempo_,
  // timemslong(), largedelta() and the time conversions, in any of its
  // members, and that it leaves the options that make tempo events raw as
  // they are and the first track's events where the file has them. A read
  // for it keeps the times no longer exact: runs of tempo events leave them
  // as they are, and no tempo map of a format 1 file is recorded, so that
  // the later tracks' tempo_ does not follow the first track's changes;
  // their deltas are timed at a tempo no lower than any in force. Every
  // callback, largepause() among them, is made as ever: a delta that may be
  // a large pause at that tempo is judged at the tempo in force, from the
  // map then gathered from the first track once for the file. Like the
  // other declarations it holds only while the object is exactly of class
  // Derived, and a later keepsreader() undoes it.
  void readsnotimes() { keeps_ = static_cast<uint8_t>(keeps_ | READSNOTIMES); }
  // What the object's class keeps, for the read that starts: the declared
  // bits when the object is of the declaring class, else 0. Called once by
  // each read(); endpath() restores what was in force before.
  uint8_t beginpath();
  void endpath(uint8_t before) {
    lastkept_ = kept_;
    kept_ = before;
  }

 private:
  const std::type_info* keeper_;  // the class that declared keeps_, or null
  uint8_t keeps_;     // KEEPS... bits that class declared
  uint8_t kept_;      // KEEPS... bits in force for the read in progress
  uint8_t lastkept_;  // kept_ of the last read that ended
  // Times timems_ wrapped past 2^32 while the reader advanced it (by
  // advancetime() or steptime() on timems_, or in the track loop).
  uint32_t timewraps_;
  // Times ticks_ wrapped past 2^32 while the reader advanced it by delta
  // times (see advanceticks()).
  uint32_t tickwraps_;
  // Channel messages counted with COUNTNOTES, at countslot() of their
  // status and last data byte: a run of them counts every one, whatever its
  // kind, so that none needs a test of it, and the slots of notes (status
  // 8n and 9n, with the last byte 0 and not) give the notes per channel of
  // the current track, set to 0 at its start.
  static constexpr uint32_t COUNTSLOTS = 0x1F0;
  static uint32_t countslot(uint32_t status, uint32_t last) {
    return status | (last == 0 ? 0x100u : 0u);
  }
  uint32_t notecounts_[COUNTSLOTS];

  // The tempo map of the first track of a format 1 file: pairs of tick and
  // tempo, one per change of the tempo, in rising ticks. Up to TEMPOLIMIT
  // changes are recorded while the first track is read, in a table that
  // starts at TEMPOBLOCK pairs and doubles as it fills; a later track that
  // gets past them finds the following ones by scanning the first track
  // again from where the recorded ones end, a block at a time (tempomore_).
  // The table holds the recorded pairs (tempocap_), then the block
  // scanned; it is allocated at the first change.
  static constexpr uint32_t TEMPOBLOCK = 1024;
  static constexpr uint32_t TEMPOLIMIT = 262144;
  uint32_t* tempomap_;
  // Per TEMPOSTRIDE recorded pairs: the time from the first pair to pair
  // TEMPOSTRIDE * s at the map's tempos [microseconds * ticks per quarter
  // note], by which a delta that passes many pairs is timed at once,
  // allocated and computed as later tracks first need them (tempostrides_
  // so far; for tempocap_ pairs once allocated): a quarter of the memory of
  // a time per pair (whose pages cost more than the products), for at most
  // 2 * (TEMPOSTRIDE - 1) products of a tick span and a tempo per delta.
  static constexpr uint32_t TEMPOSTRIDE = 4;
  uint64_t* tempounits_;
  uint32_t tempocap_;      // pairs the recorded part of the table holds
  uint32_t tempocount_;    // pairs of the recorded block
  uint32_t tempostrides_;  // times of tempounits_ computed, at least 1 (the first, 0) once it exists
  uint32_t scancount_;     // pairs of the scanned block
  uint32_t tempoindex_;    // later track: the next pair not yet in force
  uint8_t inscan_;         // later track: tempoindex_ counts in the scanned block
  uint8_t temporecord_;    // first track of a format 1 file: changes recorded
  uint8_t tempomore_;      // the first track holds changes beyond the recorded block
  uint8_t scanmore_;       // ... beyond the scanned block
  int32_t firsttrackend_;  // the first track's declared end
  // A place in the first track from which a scan for tempo changes goes on:
  // the position of an event's status byte, its tick, the running status
  // there and the tempo in force before it.
  struct TempoPlace {
    int32_t pos = 0;
    uint32_t tick = 0;
    int16_t status = -1;
    uint32_t tempo = 0;
  };
  // The first change beyond the recorded block; where the map is left
  // unrecorded, the first track's first delta time.
  TempoPlace resume_;
  TempoPlace scan_;    // the first change beyond the scanned block
  // Later track of a format 1 file: the tick of the next pair, at which the
  // time is stepped piece by piece through followtempo(); UINT32_MAX when no
  // pair is left, and in every other track.
  uint32_t nexttempotick_;
  // Passes over chunks of other types in front of pos_: a tag of four
  // printable ASCII characters (0x20 to 0x7E) other than "MTrk" and a length
  // that fits the file. Anything else stays for the caller's tag test.
  void skipotherchunks();
  // The header's track count and division, read after its format, and the
  // file's timing started from them: 500000 microseconds per quarter note
  // and the tempo map recorded anew from the first track.
  void readcountanddivision();
  // Sets the tempo and the map for the start of a track's events.
  void starttempo(int16_t track);
  // Records a tempo event of the first track at ticks_: a change at a
  // later tick than the last pair, with room for it, here at once, every
  // other through recordchange().
  void recordtempo(int32_t microseconds) {
    const uint32_t count = tempocount_;
    const uint32_t tick = static_cast<uint32_t>(ticks_);
    const uint32_t tempo = static_cast<uint32_t>(microseconds);
    if (lazymap_) {
      notetempo(tempo);
      return;
    }
    // 0 < count < tempocap_, in one test.
    if (count - 1 < tempocap_ - 1) {
      uint32_t* const last = tempomap_ + 2 * (count - 1);
      if (tick > last[0] && tempo != last[1]) {
        last[2] = tick;
        last[3] = tempo;
        tempocount_ = count + 1;
        return;
      }
    }
    recordchange(tick, tempo);
  }
  // recordtempo() for every other case: the first change, one at the tick
  // of the last pair or at a tick below it, one that changes nothing, and a
  // full table.
  void recordchange(uint32_t tick, uint32_t tempo);
  // A format 1 file read for a class that reads no time: the first track's
  // tempo map is left unrecorded (LAZYFIRST while that track is read, then
  // LAZYLATER), 0 for every other read.
  static constexpr uint8_t LAZYFIRST = 1;
  static constexpr uint8_t LAZYLATER = 2;
  uint8_t lazymap_ = 0;
  uint8_t lazybuilt_ = 0;  // LAZYLATER: the map has been gathered from the first track
  uint8_t ownseen_ = 0;    // LAZYLATER: the track has had a tempo event of its own
  uint8_t lazyfar_ = 0;    // LAZYFIRST: the first track ended at 2^31 ticks or more
  uint32_t maptempo_ = 0;  // LAZYFIRST: the largest tempo of the first track's tempo events
  uint32_t mapevents_ = 0;  // ... and their number
  uint32_t ownvalue_ = 0;   // LAZYLATER: the track's last tempo event of its own
  uint64_t ownticks_ = 0;   // ... at these ticks (tickslong())
  // recordtempo() where the map is left unrecorded: the first track's
  // tempo events bound the tempo; a later track's own tempo event is noted,
  // and tempo_ raised to that bound.
  void notetempo(uint32_t tempo) {
    if (lazymap_ == LAZYFIRST) {
      if (tempo > maptempo_) maptempo_ = tempo;
      ++mapevents_;
      return;
    }
    ownseen_ = true;
    ownvalue_ = tempo;
    ownticks_ = tickslong();
    if (tempo < maptempo_) tempo_ = static_cast<int32_t>(maptempo_);
  }
  // Whether a delta of ticks, which is a large pause at the tempo tempo_
  // bounds, is one at the tempo in force at its start (LAZYLATER).
  bool lazylarge(uint32_t ticks);
  // Records the first track's map by scanning that track (LAZYLATER); false
  // when no memory is left for it.
  bool buildtempomap();
  // Advances the time of a later track by the delta that brought ticks_ to
  // or past nexttempotick_, changing the tempo at each pair on the way. True
  // when nothing but the time, the tempo and the place in the map changed:
  // no large pause was reported and the first track was not scanned (which
  // moves the window).
  bool followtempo(uint32_t ticks);
  // The pair tempoindex_ names, or null when none is left (scanning the
  // first track for the next block when the recorded one is used up).
  const uint32_t* nexttempo();
  // Fills a block of capacity pairs at block from the scan position on: an
  // event's first byte, or with fromdelta the delta time before it.
  void scantempo(uint32_t* block, uint32_t capacity, bool fromdelta);
  // The time of the recorded pairs from pair from to pair to (not before
  // it), in the units of tempounits_.
  uint64_t tempounitsbetween(uint32_t from, uint32_t to);
  // Room for twice the recorded pairs, up to TEMPOLIMIT; false when none.
  bool growtempo();
  // Room for capacity recorded pairs and the scanned block behind them, and
  // the strides' times for as many where the table is had; false, with the
  // capacity as it was, when the memory is not there.
  bool settempocapacity(uint32_t capacity);
  // Advances timems_ and timeremainder_ by units [1/timedivisor_ ms], as
  // steptime() does for the ticks that make them up.
  void addunits(uint64_t units);
  // At the end of a read: the recorded map's memory handed back, so that
  // what the caller builds from the events next reuses its pages; the next
  // read records its map anew. A map gathered for a class that reads no
  // time stays, with what a later track of it relies on.
  void releasetempomap();
  // The map emptied for the next file (its memory kept): no change
  // recorded, scanned or followed.
  void cleartempomap();

  // The report of a take() whose bytes peek() did not give; null.
  uint8_t* takefailed(uint16_t count);
  // True when the length bytes of data at start are handed to a callback in
  // memory. From a file they must fit the window (strictly, for system
  // exclusive and uninterpreted meta data, as ever); data held in memory
  // must be there and fit a callback's 16-bit length.
  bool fits(int32_t start, int32_t length, bool strict) const {
    if (inmemory()) {
      return length >= 0 && length <= INT16_MAX &&
             static_cast<int64_t>(start) + length <= midilength();
    }
    const int32_t n = available(start);
    return strict ? length < n : length <= n;
  }
  // The length bytes of data at start, which do not fit a callback, when the
  // data are held in memory and no long-event callback is made: warns when
  // the data are there.
  void toolarge(int32_t start, int32_t length);
  // The file a long-event callback is given for the length bytes of data at
  // start: file() when the data are read from it; for data held in memory a
  // file opened over the whole block for the one call, in which data
  // positions are the same. Null, after toolarge(), when no such file can be
  // had. closelong() lets go of it after the call.
  FILE* openlong(int32_t start, int32_t length);
  void closelong(FILE* file);
  // The report of a variable-length quantity cut short by the end of the
  // data; 0.
  int32_t varfailed();
  // Branches of readevent(), one per kind of status; each gives 1 when the
  // event was delivered and 0 when decoding failed.
  int16_t readchannelevent(int16_t status);
  // A channel message whose count data bytes have been taken: warnings and
  // the callback.
  void channelmessage(int16_t status, const uint8_t* data, uint16_t count);
  // With RAWOWNCONTROLLERS or RAWMARKEDCONTROLLERS: a control change of
  // controller on channel goes to rawevent().
  bool ownraw(int16_t channel, int16_t controller) const {
    return ((options_ & RAWOWNCONTROLLERS) && channel == channel_ && (controller & 0xDF) != 0) ||
           ((options_ & RAWMARKEDCONTROLLERS) && controller >= 0 && controller < 128 &&
            (quietcontrollers_[channel & 0x0F][controller >> 3] >> (controller & 7) & 1));
  }
  void readcontroller(int16_t status, int16_t controller, int16_t value);
  int16_t readsystemevent(int16_t status);
  int16_t readmetaevent(int32_t chunkend);
  int16_t readsysexevent(int16_t status, int32_t chunkend);
  // Length of the data of a system exclusive event of status F0 or F7, with
  // pos_ just after the status byte; -1 when no end is found. A length field
  // that is complete and whose data fit within chunkcount bytes frames an F7
  // packet, and an F0 packet whose next event is such an F7 packet; otherwise
  // locatesysex() with searchcount decides. pos_ is left at the data;
  // sysexstatus_ and sysexframed_ are set.
  int32_t framesysex(int16_t status, int32_t chunkcount, int32_t searchcount);
  // The event loop of a track chunk ending at end; 0 when the track fails.
  int16_t readevents(int32_t end);
  // For a class that keeps peek(), readevent() and deltatime(): the tempo
  // events (a delta and FF 51 03) from pos_ on, held in the window, before
  // end and the position high of the next percentage, each with its delta
  // taken as the loop takes it and its callback; the number taken, after
  // which the loop looks at everything anew.
  int32_t readtempos(int32_t end, int64_t high);
};

}  // namespace tonvia

#endif
