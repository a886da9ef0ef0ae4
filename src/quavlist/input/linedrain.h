// A line let out part by part while it is made, so that a long line never
// stands whole in memory: the job pool sets a drain on the thread that makes
// the line, and the writer that appends to that line hands it over each time
// it has grown by a piece. The drain writes what the line holds when the
// line is the next one due for output, and leaves the line empty; else it
// leaves the line as it is and asks again a piece later.
#ifndef QUAVLIST_LINEDRAIN_H
#define QUAVLIST_LINEDRAIN_H

#include <cstddef>
#include <string>

class LineDrain {
 public:
  // The size of a piece: the line is handed over once it holds this many
  // bytes more than the drain last left in it.
  static constexpr size_t PIECE = 64u << 10;  // [bytes]

  // The drain set on the calling thread for line, or null.
  static LineDrain* of(const std::string& line);

  // Takes what line holds out of it, or leaves it; sets least.
  virtual void drain(std::string& line) = 0;
  // Hand line over once it holds this many bytes.
  size_t least() const { return least_; }

 protected:
  // Set on the calling thread for line while this object lives.
  explicit LineDrain(const std::string& line);
  ~LineDrain();
  LineDrain(const LineDrain&) = delete;
  LineDrain& operator=(const LineDrain&) = delete;

  size_t least_ = PIECE;

 private:
  const std::string* line_;
  LineDrain* outer_;  // the drain set before this one on the thread
};

#endif
