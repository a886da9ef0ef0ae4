// Standard MIDI File writer: header and track chunks with back-patched
// lengths, events with running status, meta events and system exclusive.
#ifndef TONVIA_WRITER_H
#define TONVIA_WRITER_H

#include <cstdint>
#include <cstdio>

#include "tonvia/controllers.h"
#include "tonvia/stream.h"

namespace tonvia {

// The default of every writer made from now on: 1 lets a writer leave out a
// repeated note-on or note-off status byte; 0 writes every status byte. A
// writer takes it once, when it is made (see setrunningstatus()); set it
// while no other thread makes a writer.
extern int16_t userunningstatus;

class MidiWriter : public MidiStream {
 public:
  // Creates (or truncates) the file by name. When it cannot be created,
  // file() is null and everything written is accepted and dropped. Without a
  // name (null) the stream takes no bytes at all: every write is dropped,
  // tell() and midilength() stay 0, and finishing writes nothing. The
  // running-status setting is taken from userunningstatus.
  explicit MidiWriter(const char* filename);

  // Virtual operations, in table order (error and warning are the
  // stream's). The destructor finishes the file when the caller has not
  // (see finish()); its messages can then reach only MidiWriter's own
  // error(), so a caller who wants to see them calls finish().
  ~MidiWriter() override;
  // Always opens for writing, whatever mode says; 1 when a file is open. A
  // handed-in file is written from its position 0 and stays open. A file an
  // earlier init() opened is finished first, as by close(). Afterwards no
  // track is open and trackend() adds nothing until the first trackstart().
  int16_t init(const char* filename, FILE* file, uint8_t mode) override;
  // Finishes the file: finish().
  void close() override;
  virtual void channelprefix(int16_t channel);
  virtual void portprefix(int16_t port);
  virtual void sequencenumber(int16_t number);
  virtual void smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds,
                           int16_t frames, int16_t subframes);
  virtual void keysignature(int16_t sharps, int16_t minor);
  // Called by deltatime() for a single delta of 2^24 ticks or more; warns.
  virtual void largepause(uint32_t ticks);

  // Bytes at pos_, which advances past them.
  void writebyte(int16_t b);
  void write16(int16_t v);
  void write24(int32_t v);
  void write32(int32_t v);
  // Nothing when count is 0 or data null; stops silently where the stream
  // takes no more bytes.
  void writebytes(uint16_t count, const uint8_t* data);
  // count bytes of file from position, in 256-byte pieces; stops early at
  // the end of the file; nothing for a null file. The file's position is
  // left where it was.
  void copyfile(FILE* file, int32_t position, int32_t count);

  // Completes the file: the last track's End of Track and length and the
  // header's track count (patched only when the data reach past that field)
  // are written, everything is flushed and the file is closed (a handed-in
  // file is flushed and stays open). Failures are reported through error().
  // 1 when the whole file is complete and on disk (every write and the close
  // succeeded), 0 otherwise, also for a writer that has no file. Writes after
  // it are dropped; a second call only gives the first one's result again.
  int16_t finish();

  // Running status for this writer: 1 leaves out a repeated note-on or
  // note-off status byte, 0 writes every one.
  void setrunningstatus(int16_t use) { userunningstatus_ = use; }
  int16_t usesrunningstatus() const { return userunningstatus_; }

  // pos from 0 to midilength().
  void seek(int32_t pos);
  int32_t tell() const { return pos_; }
  // Track chunks started, up to 65535 (the header's count is unsigned): the
  // 16 bits as a signed number, so that 32768 and more come out negative;
  // trackswritten() gives the count itself.
  int16_t tracks() const { return tracks_; }
  uint16_t trackswritten() const { return static_cast<uint16_t>(tracks_); }
  int16_t unitsperbeat() const { return unitsperbeat_; }

  // Chunks.
  // Writes the header chunk at position 0, leaving tell() at 14. Called
  // again while a track is open, it ends that track first (End of Track and
  // length), then rewrites the header in place.
  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat);
  // Opens a track chunk at the end of the data, ending an open one first.
  void trackstart();
  // End of Track (unless endoftrack() wrote it) and the chunk's length. With
  // no track started since init() it only moves to the end of the data.
  void trackend();

  // Timing and encoding.
  // Adds ticks to the pending delta. Should the sum pass 2^32 - 1, the
  // pending ticks are first written out as filler events (see writedelta()),
  // so no tick is lost; those can no longer be cleared.
  void deltatime(uint32_t ticks);
  void cleardelta() { delta_ = 0; }
  // 1 to 4 bytes; a value above 0x0FFFFFFF keeps only its low 28 bits.
  void writevar(uint32_t value);
  // Writes and clears the pending delta. A delta above 0x0FFFFFFF does not
  // fit one variable-length quantity: while it is too large, the delta
  // 0x0FFFFFFF and an empty text meta event (FF 01 00) are written, and the
  // rest goes in front of the event. Time stays exact and the file valid;
  // the next note message then carries its status byte.
  void writedelta();
  // code >= 0x80; left out only when running status allows it, never in
  // front of a data byte with bit 7 set (it would be read as a status).
  void writestatus(int16_t code);
  // The pending delta and FF 2F 00, once per track.
  void endoftrack();

  // Channel messages; channel 0 to 15.
  void noteoff(int16_t channel, int16_t note, int16_t velocity);
  void noteon(int16_t channel, int16_t note, int16_t velocity);
  void keypressure(int16_t channel, int16_t note, int16_t pressure);
  void controlchange(int16_t channel, int16_t controller, int16_t value);
  void programchange(int16_t channel, int16_t program);
  void channelpressure(int16_t channel, int16_t pressure);
  void pitchbend(int16_t channel, int16_t value);

  // Named controllers: bankselect(), modulation(), ... rpnmsb(), each one
  // control change of its number (tonvia/controllers.h).
#define TONVIA_CONTROLLER(name, number) void name(int16_t channel, int16_t value);
  TONVIA_CONTROLLERS(TONVIA_CONTROLLER)
#undef TONVIA_CONTROLLER
  void pitchbendrange(int16_t channel, int16_t semitones);

  // System common and real-time messages.
  void songposition(uint16_t beats);
  void songselect(int16_t song);
  void tunerequest();
  void timingclock();
  void startsong();
  void continuesong();
  void stopsong();
  void activesensing();

  // Meta events.
  void metaevent(int16_t type, uint16_t length, const uint8_t* data);
  void textevent(int16_t type, uint16_t length, const uint8_t* data);
  // Nothing for a null file; a negative length counts as 0.
  void longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length);
  void tempo(int32_t microseconds);
  // denom a power of two from 1 to 256, written as its exponent.
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks, int16_t thirtyseconds);

  // System exclusive and the stored reset messages.
  // One F0 event: a leading F0 is stepped over, the data end with their
  // first F7 within length (bytes after it are dropped), and an F7 is added
  // when there is none. length 0 means "up to the first F7": the data must
  // then contain one; the search gives up after 32767 bytes and closes the
  // message there. A lone F0 with length 1 is an empty message (F0 01 F7);
  // nothing past the given length is read. Null data or a negative length
  // write nothing and leave the pending delta pending.
  void sysex(int16_t length, const uint8_t* data);
  // The same from length bytes of file at position; nothing, with the delta
  // left pending, for a null file or a position with no byte. The file's
  // position is left where it was.
  void longsysex(FILE* file, int32_t position, int32_t length);
  // One packet exactly as given: status F0 or F7, the length, and length
  // bytes of data; nothing is cut or added, so a packet of a divided message
  // (F0 without its final F7, then F7 continuations) or an F7 escape is kept
  // as it is. Null data with a length above 0 write nothing and leave the
  // pending delta pending.
  void sysexpacket(int16_t status, uint16_t length, const uint8_t* data);
  // The same with length bytes of file at position; nothing, with the delta
  // left pending, for a null file. The file's position is left where it was.
  void longsysexpacket(int16_t status, FILE* file, int32_t position, int32_t length);
  // The stored messages with their own lengths: the bytes of sysex.h exactly.
  void gmon();
  void gsreset();
  void gsexit();
  void xgon();

  // Events already encoded, as the reader delivers them raw. Status F0 is a
  // system exclusive message of exactly length bytes (0: an empty message,
  // never a search for F7; null data: nothing), closed by an F7 when it
  // lacks one; status F7 a packet as sysexpacket() writes it. A raw End of
  // Track (FF, 2F 00) writes nothing, not even the delta.
  void rawevent(int16_t status, uint16_t length, const uint8_t* data);
  // Status F0 as longsysex(), F7 as longsysexpacket(); otherwise nothing
  // for a null file.
  void rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length);

 protected:
  int32_t chunkstart_;        // "MTrk" tag of the open track; 0 or less: none
  int32_t pos_;               // next byte written
  int16_t tracks_;            // track chunks started, unsigned 16 bits
  int16_t runningstatus_;     // last status written in the track, -1 none
  int16_t endoftrack_;        // the track's End of Track has been written; 1 while no
                              // track has been started since init()
  uint32_t delta_;            // pending [ticks]
  int16_t unitsperbeat_;      // division passed to header()
  int16_t userunningstatus_;  // 1: running status for notes; from userunningstatus
  uint8_t finished_;          // finish() has run since init()
  uint8_t complete_;          // what that finish() gave

 private:
  // A channel message after its delta time: the status of kind (0x80 to
  // 0xE0) on channel, then count (1 or 2) data bytes, written as one block.
  void channelmessage(int16_t kind, int16_t channel, uint16_t count, int16_t first, int16_t second);
  // Makes the next writestatus() write its byte when the message's first
  // data byte has bit 7 set (left out, the status would change the meaning).
  void keepstatusbefore(int16_t first);
};

}  // namespace tonvia

#endif
