// The tool's analyser: collects per-file and per-track facts while the file
// is read once, and prints the report.
#ifndef QUAVLIST_TRACKINFOREADER_H
#define QUAVLIST_TRACKINFOREADER_H

#include <cstdint>
#include <cstdio>
#include <typeinfo>

#include "names/names.h"
#include "report/trackrecords.h"
#include "tonvia/check.h"
#include "tonvia/reader.h"

// Precondition checks of the analyser and its report.
#define MTRACK_CHECK(condition) TONVIA_CHECK_IN("MTRACK", condition)

// One setting of the 16 channels, read as channel's value or -1 while
// unset. A byte per channel and a bit of its own for "set": the values are
// data bytes as the reader passes them on (0..255, invalid ones included),
// so that a record of many tracks stays small.
class ChannelValues {
 public:
  int16_t operator[](int16_t channel) const {
    return set_ >> channel & 1u ? int16_t{values_[channel]} : int16_t{-1};
  }
  // Stores value (0..255) as channel's (0..15) unless that is set already:
  // the first one wins.
  void setonce(int16_t channel, int16_t value) {
    MTRACK_CHECK(channel >= 0 && channel <= 15 && value >= 0 && value <= 255);
    const uint16_t bit = static_cast<uint16_t>(1u << channel);
    if (set_ & bit) return;
    set_ = static_cast<uint16_t>(set_ | bit);
    values_[channel] = static_cast<uint8_t>(value);
  }

 private:
  uint8_t values_[16] = {};
  uint16_t set_ = 0;  // bit k: channel k's value is set
};

// Per channel (0..15) whether it occurs in the track, read as 1 or 0.
class ChannelFlags {
 public:
  int16_t operator[](int16_t channel) const { return static_cast<int16_t>(bits_ >> channel & 1u); }
  void set(int16_t channel) {
    MTRACK_CHECK(channel >= 0 && channel <= 15);
    bits_ = static_cast<uint16_t>(bits_ | 1u << channel);
  }
  // Sets every channel of mask (bit k for channel k).
  void setall(uint16_t mask) { bits_ = static_cast<uint16_t>(bits_ | mask); }
  uint16_t bits() const { return bits_; }

 private:
  uint16_t bits_ = 0;
};

// The settings of a track's channels, each -1 while unset.
struct ChannelSettings {
  ChannelValues program;  // per channel
  ChannelValues volume;   // controller 7
  ChannelValues balance;  // controller 10
  ChannelValues chorus;   // controller 93
  ChannelValues reverb;   // controller 91
  ChannelValues bankmsb;  // controller 0
  ChannelValues banklsb;  // controller 32
};

class TrackInfo {
 public:
  TrackInfo();
  ~TrackInfo();
  TrackInfo(const TrackInfo&) = delete;
  TrackInfo& operator=(const TrackInfo&) = delete;

  // The name, or "" when there is none.
  const char* name() const { return name_ ? name_ : ""; }
  // Replaces the name by a copy of at most length bytes, cut at a NUL;
  // a negative length takes the text's own length.
  void setname(const char* text, int16_t length);

  // The settings per channel, every one unset until the first is set.
  const ChannelSettings& settings() const { return settings_ ? *settings_ : UNSET; }
  const ChannelValues& program() const { return settings().program; }
  const ChannelValues& volume() const { return settings().volume; }
  const ChannelValues& balance() const { return settings().balance; }
  const ChannelValues& chorus() const { return settings().chorus; }
  const ChannelValues& reverb() const { return settings().reverb; }
  const ChannelValues& bankmsb() const { return settings().bankmsb; }
  const ChannelValues& banklsb() const { return settings().banklsb; }
  // The settings to change, made (all unset) at the first; null when the
  // memory for them is out, and then for the rest of the track, which
  // keeps its settings unset.
  ChannelSettings* changesettings();

  int16_t channel_;    // pre-scan result: 0..15, NOCHANNEL or MULTICHANNEL
  ChannelFlags used_;  // 1 once the channel occurs in the track
  bool nosettings_;    // the memory for the settings was refused
  char* name_;         // owned copy, or null

 private:
  static const ChannelSettings UNSET;
  // Owned, or null while no setting is set: a file of many tracks that set
  // nothing keeps its records small, a few pages for thousands of tracks.
  ChannelSettings* settings_;
};

class LineBuffer;

class TrackInfoReader : public tonvia::MidiReader {
 public:
  // Opens and reads the whole file. With a label, every error and warning
  // line begins with it ("label: error: ..."), so that the messages of
  // several files tell whose they are; the label is not copied.
  explicit TrackInfoReader(const char* filename, const char* label = nullptr);
  // Reads a whole file held in memory (not copied; it must outlive the
  // reader).
  TrackInfoReader(const uint8_t* data, int32_t length, const char* label = nullptr);

  ~TrackInfoReader() override;
  void error(const char* message) override;
  void warning(const char* message) override;
  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override;
  void trackstart(int16_t track, int32_t length, int16_t channel) override;
  void trackend(int16_t track) override;
  void textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) override;
  void endoftrack() override;
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                     int16_t thirtyseconds) override;
  void tempo(int32_t microseconds) override;
  void keysignature(int16_t sharps, int16_t minor) override;
  void programchange(int16_t channel, int16_t program) override;
  void controlchange(int16_t channel, int16_t controller, int16_t value) override;
  void bankselect(int16_t channel, int16_t value) override;
  void volume(int16_t channel, int16_t value) override;
  void balance(int16_t channel, int16_t value) override;
  void bankselectlsb(int16_t channel, int16_t value) override;
  void reverb(int16_t channel, int16_t value) override;
  void chorus(int16_t channel, int16_t value) override;
  void noteon(int16_t channel, int16_t note, int16_t velocity) override;
  void noteoff(int16_t channel, int16_t note, int16_t velocity) override;
  void xgon() override;
  void gmon() override;
  void gsreset() override;
  void endoffile() override;

  // The report, after the reader's operations.
  virtual void printtrack(int16_t track, FILE* out, int16_t verbose);
  virtual void printinfo(FILE* out, int16_t verbose);
  virtual void printchannel(int16_t track, int16_t channel, FILE* out, int16_t verbose);

  // Record of track n (from 1), or null. Track numbers in int16_t carry
  // the unsigned number's 16 bits, as the reader's do: 32768 to 65535 come
  // in as -32768 to -1.
  TrackInfo* trackinfo(int16_t track) const;
  // The report's text for a channel value ("1" to "16", "NOCHANNEL",
  // "MULTICHANNEL"), in a buffer of each thread's own, valid until its next
  // call on the same thread.
  static const char* channeltext(int16_t channel);

  int32_t firsttempo_ = 0;            // [microseconds per quarter note]
  int16_t tactnum_ = 0;               // last time signature's numerator
  int16_t tactdenom_ = 0;             // its denominator (1, 2, 4, 8, ...)
  int16_t mode_ = GM;                 // GM, GS or XG
  TrackInfo** trackinfos_ = nullptr;  // owned, ntrackinfos_ entries (the declared count)
  int32_t ntrackinfos_ = 0;           // entries of trackinfos_ (0..65535)
  int16_t frozen_ = 0;                // the single-channel track has played its first note
  const char* label_ = nullptr;       // begins every message line, or null

 protected:
  // Opens the file without reading it, for a derived class whose own
  // callbacks are to take part in the read: its constructor calls collect().
  struct Deferred {};
  TrackInfoReader(const char* filename, Deferred);
  TrackInfoReader(const uint8_t* data, int32_t length, Deferred);
  // Reads the whole file, when it is open, and fills in the defaults.
  void collect();

  void freetracks();
  // Record of the track being read, or null. It may be a record shared by
  // every track that holds nothing but what its start gives it (see
  // trackstart()): read it through this, change it only through
  // writable().
  TrackInfo* current() const;
  // The track's record of its own, made from the shared one on the first
  // change; null where there is no record or memory for one is out (the
  // track then goes on without a record, as one whose record failed at its
  // start).
  TrackInfo* writable();
  // The stream has data to read: an open file or a block in memory.
  bool hasdata() const { return file() || inmemory(); }
  // Stores value into the channel's element of setting unless the track is
  // frozen or the element is set already, and marks the channel used.
  // controller is the setting's controller number, -1 for none: once taken
  // it changes nothing more, and quiet() marks it so.
  void takesetting(ChannelValues ChannelSettings::*setting, int16_t channel, int16_t value,
                   int16_t controller = -1);
  // Where the route is the analyser's own (see routestart()): marks quiet
  // the control changes of channel (0..15) that no longer change the
  // track's record, the channel being marked used: every controller but
  // bank select (which a class may look at) and those of a setting, and
  // controller (-1 for none), whose setting is taken.
  void quiet(int16_t channel, int16_t controller);
  // Marks the track frozen. Where the analyser's own callbacks are the ones
  // in force, the messages that then change nothing (notes, programs,
  // pressure, pitch bends) go to the reader's empty rawevent() instead,
  // which the reader need not call; controllers keep their route, since
  // they still mark their channel used.
  void freeze();
  // Undoes freeze() and routestart(): the options as they were before.
  void thaw();
  // At the start of a track of record info: routes what the class routes
  // from there (see setfrozenroute()).
  void routestart(const TrackInfo& info);
  // Marks the channels used whose notes the reader counted for the current
  // track in place of calls.
  void marknotes();
  // Sets what freeze() routes to the reader's rawevent() (RAW... bits) for
  // an object exactly of the class of type, which keeps the analyser's
  // callbacks for those messages and asks for none of its own. The
  // analyser itself routes notes, programs, pressure and pitch bends.
  // fromstart (of the bits of options) is routed so from the start of each
  // track: messages that change nothing at any time, and RAWNOTES for the
  // tracks whose pre-scan found several channels, where a note can only
  // mark its channel used (it never freezes such a track). Those notes are
  // counted by the reader instead, and the counts mark the channels at the
  // track's end (or where the read stops).
  void setfrozenroute(const std::type_info* type, uint16_t options, uint16_t fromstart) {
    frozenclass_ = type;
    frozenroute_ = options;
    startroute_ = fromstart;
  }

 private:
  // The Resolution line of an SMPTE division: frames per second and ticks
  // per frame.
  void printsmpte(FILE* out) const;
  // The program name last looked up for each channel (0..15) while the
  // lines of a report are made, with the record it is of: tracks that share
  // a record (all those that set nothing on the same channel) look it up
  // once.
  struct ShownProgram {
    const TrackInfo* record[16] = {};
    const char* name[16] = {};
    size_t length[16] = {};  // of name, 0 for none
  };
  // The program name channellines() gives the record's channel, or null
  // where it gives no line (a channel the track does not use, or none);
  // taken from shown where that holds it, else kept there; its length at
  // length (0 for none).
  const char* shownprogram(const TrackInfo& info, int16_t channel, ShownProgram* shown,
                           size_t* length) const;
  // printchannel()'s lines, into line (the name taken from shown, or kept
  // there, as by shownprogram()).
  void channellines(LineBuffer& line, const TrackInfo& info, int16_t channel, int16_t verbose,
                    ShownProgram* shown = nullptr) const;
  // The channel's lines after what line holds: into line where printchannel()
  // is the analyser's own (own), else written out first and printchannel()
  // called, which a derived class may have replaced.
  void channelafter(LineBuffer& line, bool own, int16_t track, const TrackInfo& info,
                    int16_t channel, FILE* out, int16_t verbose, ShownProgram* shown);
  // printtrack()'s lines after what line holds (own: as in channelafter()).
  void tracklines(LineBuffer& line, bool own, int16_t track, FILE* out, int16_t verbose,
                  ShownProgram* shown);
  // Whether this object is the analyser itself, whose printchannel() is
  // known (false where that cannot be told).
  bool plainanalyser() const;

  uint16_t plainoptions_ = 0;  // options_ before freeze()
  uint8_t routed_ = 0;         // freeze() has changed options_
  const std::type_info* frozenclass_ = nullptr;  // see setfrozenroute()
  uint16_t frozenroute_ = 0;
  uint16_t startroute_ = 0;   // see setfrozenroute()
  uint8_t countednotes_ = 0;  // the current track's notes are counted, not called
  uint8_t exactclass_ = 0;    // this read routes for frozenclass_ (see header())
  uint8_t quieted_ = 0;       // quietcontrollers_ has marks of this track
  TrackRecords records_;      // where the records of trackinfos_ lie
};

#endif
