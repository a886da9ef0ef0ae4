/*
 * Keeps each thread's drains as a stack, to be destroyed in reverse order.
 */
#include "input/linedrain.h"

namespace {

thread_local LineDrain* current = nullptr;  // of the calling thread

}  // namespace

LineDrain* LineDrain::of(const std::string& line) {
  // Matched by address, not by content.
  return current && current->line_ == &line ? current : nullptr;
}

LineDrain::LineDrain(const std::string& line) : line_(&line), outer_(current) { current = this; }

LineDrain::~LineDrain() { current = outer_; }
