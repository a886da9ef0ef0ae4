// The analyser's report: the heading facts of the file, then each track with
// its channels and instruments.
#include "report/trackinforeader.h"

#include <cstdio>
#include <cstring>

#include "names/names.h"
#include "report/linebuffer.h"

using tonvia::MULTICHANNEL;
using tonvia::NOCHANNEL;

namespace {

bool ischannel(int16_t channel) { return channel >= 0 && channel <= 15; }

// A channel's text as channeltext() gives it, with its length, for the
// report's lines: no length to count for each track.
struct ChannelText {
  const char* text;
  size_t length;
};

ChannelText channelname(int16_t channel) {
  static const ChannelText NUMBERS[16] = {{"1", 1},  {"2", 1},  {"3", 1},  {"4", 1},
                                          {"5", 1},  {"6", 1},  {"7", 1},  {"8", 1},
                                          {"9", 1},  {"10", 2}, {"11", 2}, {"12", 2},
                                          {"13", 2}, {"14", 2}, {"15", 2}, {"16", 2}};
  if (ischannel(channel)) return NUMBERS[channel];
  if (channel == NOCHANNEL) return {"NOCHANNEL", 9};
  if (channel == MULTICHANNEL) return {"MULTICHANNEL", 12};
  const char* text = TrackInfoReader::channeltext(channel);  // fails the check
  return {text, std::strlen(text)};
}

// The program name that channellines() gives the record's channel, or null
// where it gives no line: a channel the track does not use, or none.
const char* programtext(const TrackInfo& info, int16_t channel, int16_t mode) {
  // A channel number beyond 15 has no used flag and so is never used.
  if (channel > 15 || (channel >= 0 && !info.used_[channel])) return nullptr;
  const char* name = nullptr;
  if (ischannel(channel)) {
    name = instrumentname(channel, info.bankmsb()[channel], info.banklsb()[channel],
                          info.program()[channel], mode);
  }
  if (channel == NOCHANNEL) return nullptr;
  return name ? name : "???";
}

// Copies count bytes to w; the end of the copy.
char* put(char* w, const char* text, size_t count) {
  std::memcpy(w, text, count);
  return w + count;
}

// Copies a channel's text to w, where w has room for two bytes more than
// it: the numbers' two bytes are copied whatever their length (each text
// is followed by its NUL), without a call.
char* putchannel(char* w, const ChannelText& channel) {
  if (channel.length > 2) return put(w, channel.text, channel.length);
  w[0] = channel.text[0];
  w[1] = channel.text[1];
  return w + channel.length;
}

}  // namespace

// ---------------------------------------------------------------------------
// TrackInfoReader: report

const char* TrackInfoReader::channeltext(int16_t channel) {
  MTRACK_CHECK((channel >= 0 && channel <= 15) || channel == MULTICHANNEL || channel == NOCHANNEL);
  if (channel == MULTICHANNEL) return "MULTICHANNEL";
  if (channel == NOCHANNEL) return "NOCHANNEL";
  static const char* const NUMBERS[16] = {"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                          "9", "10", "11", "12", "13", "14", "15", "16"};
  return NUMBERS[channel];
}

void TrackInfoReader::printinfo(FILE* out, int16_t verbose) {
  if (!hasdata() || ntracks_ == 0) return;
  if (!out) out = stdout;
  if (verbose) {
    const char* description;
    switch (format_) {
      case 0: description = "(single multichannel track)"; break;
      case 1: description = "(tempo track and channel separated tracks)"; break;
      case 2: description = "(each track is a song)"; break;
      default: description = "(unknown)"; break;
    }
    std::fprintf(out, "Midi format %d %s\n", format_, description);
    if (firsttempo_ != 0) {
      // Beats per minute with two truncated decimals. The integer part is
      // printed at its true value, also when it exceeds 16 bits; the
      // product is taken in 64 bits so that no tempo value can overflow.
      int32_t t = firsttempo_;
      int32_t q = 60000000 / t;
      int32_t h = static_cast<int32_t>(static_cast<int64_t>(60000000 % t) * 100 / t);
      std::fprintf(out, "Tempo: %2ld.%02ld beats/min%s\n", static_cast<long>(q),
                   static_cast<long>(h),
                   unitsperbeat_ < 0 ? " (not used: the time is in SMPTE frames)" : "");
    }
    if (tactnum_ != 0 && tactdenom_ != 0) std::fprintf(out, "Tact: %d/%d\n", tactnum_, tactdenom_);
    if (unitsperbeat_ < 0) {
      printsmpte(out);
    } else if (unitsperbeat_ != 0) {
      // Ticks in a whole note, at its true value also beyond 16 bits.
      int32_t whole = static_cast<int32_t>(unitsperbeat_) * 4;
      std::fprintf(out, "Resolution: 1/%ld\n", static_cast<long>(whole));
    }
  }
  // ntracks_ is read anew each time, so a derived printtrack may change it.
  // Where printtrack() is the analyser's own, the tracks' lines go through
  // one buffer, written out when it fills, not once per track.
  if (plainanalyser()) {
    LineBuffer line(out);
    ShownProgram shown;
    for (int32_t n = 1; n <= trackcount(); ++n) {
      tracklines(line, true, static_cast<int16_t>(static_cast<uint16_t>(n)), out, verbose, &shown);
    }
    return;
  }
  for (int32_t n = 1; n <= trackcount(); ++n) {
    printtrack(static_cast<int16_t>(static_cast<uint16_t>(n)), out, verbose);
  }
}

void TrackInfoReader::printsmpte(FILE* out) const {
  // The high byte holds minus the frames per second, the low byte the
  // ticks per frame; 29 stands for 30 frames with drop frame, 29.97 a
  // second.
  const uint16_t bits = static_cast<uint16_t>(unitsperbeat_);
  const int32_t fps = -static_cast<int32_t>(static_cast<int8_t>(bits >> 8));
  const int32_t perframe = bits & 0xFF;
  if (fps == 29) {
    std::fprintf(out, "Resolution: 29.97 frames/s, %ld ticks/frame\n", static_cast<long>(perframe));
  } else {
    std::fprintf(out, "Resolution: %ld frames/s, %ld ticks/frame\n", static_cast<long>(fps),
                 static_cast<long>(perframe));
  }
}

bool TrackInfoReader::plainanalyser() const {
#if TONVIA_RTTI
  return typeid(*this) == typeid(TrackInfoReader);
#else
  return false;
#endif
}

void TrackInfoReader::channelafter(LineBuffer& line, bool own, int16_t track,
                                   const TrackInfo& info, int16_t channel, FILE* out,
                                   int16_t verbose, ShownProgram* shown) {
  if (own) {
    channellines(line, info, channel, verbose, shown);
  } else {
    line.flush();
    printchannel(track, channel, out, verbose);
  }
}

void TrackInfoReader::printtrack(int16_t track, FILE* out, int16_t verbose) {
  if (!trackinfo(track)) return;
  if (!out) out = stdout;
  LineBuffer line(out);
  ShownProgram shown;
  tracklines(line, plainanalyser(), track, out, verbose, &shown);
}

void TrackInfoReader::tracklines(LineBuffer& line, bool own, int16_t track, FILE* out,
                                 int16_t verbose, ShownProgram* shown) {
  const TrackInfo* const record = trackinfo(track);
  if (!record) return;
  const TrackInfo& info = *record;
  const char* const name = info.name();
  const size_t namelength = name[0] == '\0' ? 0 : std::strlen(name);
  const ChannelText channel = channelname(info.channel_);
  bool tempotrack = track == 1 && format_ == 1 && namelength == 0;
  // The short line of a track of one channel or none, where the channel's
  // part is the analyser's own: written into the buffer in one piece, the
  // room for it made once.
  if (own && !verbose && info.channel_ != MULTICHANNEL) {
    size_t programlength;
    const char* const program = shownprogram(info, info.channel_, shown, &programlength);
    const size_t need = 6 + 5 + 2 + channel.length + 3 + (tempotrack ? 12 : 3 + namelength) +
                        (program ? 2 + programlength : 0) + 1;
    if (char* w = line.reserve(need)) {
      w = put(w, "Track ", 6);
      w = LineBuffer::putnumber(w, static_cast<uint16_t>(track));
      w = put(w, " [", 2);
      w = putchannel(w, channel);
      w = put(w, "]: ", 3);
      if (tempotrack) {
        w = put(w, "tempo track ", 12);
      } else {
        *w++ = '"';
        if (namelength != 0) w = put(w, name, namelength);
        w = put(w, "\" ", 2);
      }
      if (program) {
        *w++ = '(';
        w = put(w, program, programlength);
        *w++ = ')';
      }
      *w++ = '\n';
      line.commit(w);
      return;
    }
  }
  // Each line is built in the buffer, and the channels' lines with it; where
  // a derived class may have its own printchannel(), which writes to out
  // itself, the buffer is written out before each call.
  if (verbose) {
    // The track's first line and its channel's in one piece (a few dozen
    // bytes, for which the buffer always makes room), then its name, of
    // any length.
    char* w = line.reserve(6 + 5 + 13 + channel.length + 1);
    w = put(w, "Track ", 6);
    w = LineBuffer::putnumber(w, static_cast<uint16_t>(track));
    w = put(w, ":\n  channel: ", 13);
    w = putchannel(w, channel);
    *w++ = '\n';
    line.commit(w);
    if (namelength != 0) {
      line.literal("  name: \"").bytes(name, namelength).literal("\"\n");
    } else if (tempotrack) {
      line.literal("  tempo track\n");
    }
    if (info.channel_ == MULTICHANNEL) {
      for (int16_t k = 0; k < 16; ++k) {
        if (!info.used_[k]) continue;
        const ChannelText used = channelname(k);
        line.literal("channel ").bytes(used.text, used.length).literal("\n");
        channelafter(line, own, track, info, k, out, verbose, shown);
      }
    } else {
      channelafter(line, own, track, info, info.channel_, out, verbose, shown);
    }
    return;
  }
  line.literal("Track ").number(static_cast<uint16_t>(track));
  if (info.channel_ == MULTICHANNEL) {
    line.literal(": [")
        .bytes(channel.text, channel.length)
        .literal("] \"")
        .bytes(name, namelength)
        .literal("\"\n");
    for (int16_t k = 0; k < 16; ++k) {
      if (!info.used_[k]) continue;
      const ChannelText used = channelname(k);
      line.literal(" [").bytes(used.text, used.length).literal("]: ");
      channelafter(line, own, track, info, k, out, verbose, shown);
      line.literal("\n");
    }
    return;
  }
  line.literal(" [").bytes(channel.text, channel.length).literal("]: ");
  if (tempotrack) {
    line.literal("tempo track ");
  } else {
    line.literal("\"").bytes(name, namelength).literal("\" ");
  }
  channelafter(line, own, track, info, info.channel_, out, verbose, shown);
  line.literal("\n");
}

void TrackInfoReader::printchannel(int16_t track, int16_t channel, FILE* out, int16_t verbose) {
  const TrackInfo* info = trackinfo(track);
  if (!info) return;
  LineBuffer line(out ? out : stdout);
  channellines(line, *info, channel, verbose);
}

const char* TrackInfoReader::shownprogram(const TrackInfo& info, int16_t channel,
                                          ShownProgram* shown, size_t* length) const {
  if (shown && ischannel(channel) && shown->record[channel] == &info) {
    *length = shown->length[channel];
    return shown->name[channel];
  }
  const char* const name = programtext(info, channel, mode_);
  *length = name ? std::strlen(name) : 0;
  if (shown && ischannel(channel)) {
    shown->record[channel] = &info;
    shown->name[channel] = name;
    shown->length[channel] = *length;
  }
  return name;
}

void TrackInfoReader::channellines(LineBuffer& line, const TrackInfo& record, int16_t channel,
                                   int16_t verbose, ShownProgram* shown) const {
  const TrackInfo* const info = &record;
  size_t namelength;
  const char* const name = shownprogram(record, channel, shown, &namelength);
  if (!name) return;
  if (!verbose) {
    line.literal("(").bytes(name, namelength).literal(")");
    return;
  }
  line.literal("  program: ").bytes(name, namelength).literal("\n");
  if (!ischannel(channel)) return;
  if (info->volume()[channel] >= 0) {
    line.literal("  volume: ").number(info->volume()[channel]).literal("  (0=mute,127=full)\n");
  }
  if (info->balance()[channel] >= 0) {
    line.literal("  balance: ")
        .number(info->balance()[channel])
        .literal(" (0=left, 64=mid, 127=right)\n");
  }
  if (info->chorus()[channel] >= 0) {
    line.literal("  chorus: ").number(info->chorus()[channel]).literal(" (0-127)\n");
  }
  if (info->reverb()[channel] >= 0) {
    line.literal("  reverb: ").number(info->reverb()[channel]).literal(" (0-127)\n");
  }
}
