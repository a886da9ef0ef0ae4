// A merged-track reader that logs every callback as one line of text, in
// the Recorder's format (recording.h), so that a test reads "these tracks
// give these calls in this order".
//
// Every line of an event callback (rawevent to gsexit, as they come from
// the decoder) starts with the track it belongs to and a blank: "t2 noteon
// 0 60 100". header, deltatime, endoffile, largepause, progress, error and
// warning lines carry no track. trackstart() and trackend() are not
// overridden: the merged reader's own versions (which do nothing) stay.
#ifndef TONVIA_TEST_MERGERECORDER_H
#define TONVIA_TEST_MERGERECORDER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "recording.h"
#include "tonvia/mergereader.h"

namespace testing_tonvia {

class MergeRecorder : public Recording<tonvia::MidiMergeReader> {
 public:
  using Recording::Recording;

  // The merged reader's tables, for tests.
  using MidiMergeReader::longest_;
  using MidiMergeReader::longestlength_;
  using MidiMergeReader::trackdone_;
  using MidiMergeReader::trackends_;
  using MidiMergeReader::trackpos_;
  using MidiMergeReader::trackstatus_;
  using MidiMergeReader::tracktime_;

 protected:
  // An event line with the current track in front.
  void event(std::string line) override;
};

// What one merged read() of a temporary file holding bytes gave.
struct MergeReading {
  bool tables;                   // the read left the tables allocated
  int16_t result;                // read()'s result
  std::vector<std::string> log;  // the MergeRecorder's lines
  std::string text() const;      // the lines, each ended by '\n'
};

MergeReading mergebytes(const Bytes& bytes, bool logprogress = true);

}  // namespace testing_tonvia

#endif
