/*
 * Measures library classes for layout comparison; the sizeofs follow ClassSizes' field order.
 */
#include "classsizes.h"

#include "tonvia/tonvia.h"

ClassSizes librarysizes() {
  return {sizeof(tonvia::MidiStream), sizeof(tonvia::MidiReader), sizeof(tonvia::MidiWriter),
          sizeof(tonvia::MidiCopier), sizeof(tonvia::MidiMergeReader)};
}
