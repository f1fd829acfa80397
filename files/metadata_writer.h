#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "output_file.h"
#include "record_writer.h"

namespace vibsim {

// A set's metadata as JSON: the program, its version, the set's seed and settings once, an
// exercise's key for the teacher, then one entry a record (its label), streamed so that a long
// set does not collect its labels in memory. Any writer of a set (the generator, the window's
// batch) writes the same text for the same set. Nothing is written without a file (null).
class MetadataWriter {
  public:
    explicit MetadataWriter(OutputFile* file) : file_(file) {}
    // exercise: the code of the exercise the set is made of, whose hidden faults (and, for a
    // realistic one, the zone of its first record) the key states.
    // The header gives the settings and the units and categories of the labels.
    bool begin(const DatasetHeader& header, std::uint64_t seed,
               const std::optional<std::string>& exercise);
    // A record's entry (the set's columns as begin() was told them); a record written as a
    // sound also states its scale (the WAV sample is the record times wav_scale), so that the
    // record can be had back from the sound. A realistic record also states its own draws and
    // its tacho pulses.
    bool record(const RecordLabel& l, const std::vector<double>* sound = nullptr);
    // The same for a sound of several channels, a track each: wav_scale is each track's, a list.
    bool record(const RecordLabel& l, const std::vector<std::vector<double>>& tracks);
    bool end();

  private:
    std::string label(const RecordLabel& l, const std::vector<const std::vector<double>*>& sound,
                      bool list) const;
    bool put(const std::string& s);
    OutputFile* file_;
    bool first_ = true;
    bool realistic_ = false;
    std::vector<const LabelColumn*> columns_;  // of every entry, as begin() found them
    std::vector<LabelMeaning> meanings_;
};

}  // namespace vibsim
