#include "json/roundedms.h"

int64_t roundedms(int16_t unitsperbeat, uint32_t ticks, int64_t ms, int32_t remainder,
                  int32_t divisor) {
  if (unitsperbeat == 0) return -1;
  if (unitsperbeat < 0) {
    // SMPTE division: frames per second (negative, in the high byte) and
    // ticks per frame; the tempo does not count. 29 stands for 30 frames
    // with drop frame, 29.97 a second.
    const int32_t fps = -static_cast<int8_t>(static_cast<uint16_t>(unitsperbeat) >> 8);
    const int32_t perframe = static_cast<uint16_t>(unitsperbeat) & 0xFF;
    if (fps <= 0 || perframe == 0) return -1;
    const int64_t persecond100 = (fps == 29 ? 2997 : fps * 100) * static_cast<int64_t>(perframe);
    return (static_cast<int64_t>(ticks) * 100000 + persecond100 / 2) / persecond100;
  }
  return ms + (2 * static_cast<int64_t>(remainder) >= divisor ? 1 : 0);
}
