// What a status byte stands for: its kind and, for channel and system common
// messages, the data bytes that follow it. The event decoder and the channel
// pre-scan both decide by this one table.
#ifndef TONVIA_STATUSTABLE_H
#define TONVIA_STATUSTABLE_H

#include <cstdint>

namespace tonvia {

enum class StatusKind : uint8_t {
  DATA,       // 00..7F: a data byte, no status
  CHANNEL,    // 80..EF: channel message, 1 or 2 data bytes
  SYSEX,      // F0 and F7: system exclusive, a length field and data
  META,       // FF: meta event, type, length field and data
  COMMON,     // F2 and F3: song position and song select, 2 or 1 data bytes
  REALTIME,   // F6, F8, FA, FB, FC, FE: no data
  UNDEFINED,  // F1, F4, F5, F9, FD
};

struct StatusInfo {
  StatusKind kind;
  uint8_t length;  // data bytes of a channel or system common message, else 0
};

constexpr StatusInfo describestatus(uint8_t byte) {
  if (byte < 0x80) return {StatusKind::DATA, 0};
  if (byte < 0xF0) {
    const uint8_t kind = static_cast<uint8_t>(byte & 0xF0);
    return {StatusKind::CHANNEL, static_cast<uint8_t>(kind == 0xC0 || kind == 0xD0 ? 1 : 2)};
  }
  switch (byte) {
    case 0xF0:
    case 0xF7: return {StatusKind::SYSEX, 0};
    case 0xFF: return {StatusKind::META, 0};
    case 0xF2: return {StatusKind::COMMON, 2};
    case 0xF3: return {StatusKind::COMMON, 1};
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE: return {StatusKind::REALTIME, 0};
    default: return {StatusKind::UNDEFINED, 0};
  }
}

struct StatusTable {
  StatusInfo entry[256];
  constexpr StatusTable() : entry() {
    for (int byte = 0; byte < 256; ++byte) entry[byte] = describestatus(static_cast<uint8_t>(byte));
  }
};

inline constexpr StatusTable STATUSTABLE{};

// The entry of a status; a value outside 0x00..0xFF (a running status a
// class has set) is undefined.
inline StatusInfo statusinfo(int16_t status) {
  return static_cast<uint16_t>(status) <= 0xFF ? STATUSTABLE.entry[status]
                                               : StatusInfo{StatusKind::UNDEFINED, 0};
}

// Data bytes of the channel message of status 0x80..0xEF.
inline uint16_t channeldatabytes(int16_t status) { return statusinfo(status).length; }

// The data bytes of a channel message by its status byte, and 0 for every
// byte that is not the status of one: what the track loop's run looks up
// once per event.
struct ChannelTable {
  uint8_t length[256];
  constexpr ChannelTable() : length() {
    for (int byte = 0; byte < 256; ++byte) {
      const StatusInfo info = describestatus(static_cast<uint8_t>(byte));
      length[byte] = info.kind == StatusKind::CHANNEL ? info.length : 0;
    }
  }
};

inline constexpr ChannelTable CHANNELTABLE{};

// The channel (0..15) of a channel message by its status byte, and SCANNONE
// for every byte that is not the status of one: the channel pre-scan tells
// a message on the channel it has found from everything else by one look.
constexpr uint8_t SCANNONE = 0xFF;
struct ScanTable {
  uint8_t channel[256];
  constexpr ScanTable() : channel() {
    for (int byte = 0; byte < 256; ++byte) {
      const bool ischannel = describestatus(static_cast<uint8_t>(byte)).kind == StatusKind::CHANNEL;
      channel[byte] = ischannel ? static_cast<uint8_t>(byte & 0x0F) : SCANNONE;
    }
  }
};

inline constexpr ScanTable SCANTABLE{};

}  // namespace tonvia

#endif
