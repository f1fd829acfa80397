#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch.h"
#include "data_format.h"
#include "output_file.h"

namespace vibsim {

// What a data file says of its set as a whole.
// The program every file names as its writer, whichever front end made it (the window,
// vibsim-gen, Python).
inline constexpr const char* kProgram = "vibsim";

struct DatasetHeader {
    std::uint64_t seed = 0;         // the set's seed
    int fs = 0;                     // Hz
    std::vector<Setting> settings;  // as the metadata names them
    long long records = 0;          // how many records follow
    std::vector<double> grid;       // the time axis, s
    // Whether the file says which components each record contains (its fault columns).
    // Not in an exercise's file, which a student gets: the faults are what is to be found.
    bool fault_columns = true;
    // The set's fault switches: its fault columns are the first kFrozenFaultRows rows of the
    // table, which every file lists, and each later row that is on here, so that a fault added
    // to the table changes no file of a set without it. Every row unless told.
    FaultSwitches faults = FaultSwitches::all();
    // The unit of the records' samples (of t it is "s"): "1" for the unitless amplitude, the
    // realistic machine's "m/s^2" (record_unit).
    std::string record_unit = "1";
    // The realistic machine's label columns (kRealisticLabels) and each record's tacho pulses
    // beside the frequencies; an ideal set has neither, as in every earlier version.
    bool realistic = false;
    // A set built for learning: its further label columns (learning_columns), after those.
    std::vector<std::string> learning{};
    std::vector<std::string> splits{};  // the names of its split's parts, by their number
    // Each record's components, by these names (component_names), beside the records.
    std::vector<std::string> components{};
    bool float32 = false;  // records (and components) stored as 32-bit floats
    // The channels of each record, in their order (none: the record alone, as every earlier
    // version wrote it); their samples' units beside them.
    std::vector<ChannelId> channels{};
    MachineModel model = MachineModel::Ideal;
    // The most tacho pulses a realistic record has (its shaft's turns at the set's highest
    // speed), for the room its file and its scratch files take; 0 when not known.
    double most_pulses = 0;
};

// Writes a data set record by record, so that memory stays near one record: into a binary
// container (HDF5, MATLAB 7.3, WAV) through the library made for it, or as the CSV table.
// MATLAB 7 keeps its records matrix column by column, so its writer holds the whole set
// (at most its 2 GB limit) until close().
// The grid and the settings first, then each record with its label, then close(). The file
// is the one open_for() gives for the format; close() leaves it finished, for the caller to
// commit (alone or with its metadata). Any failure is kept in the file: from then on nothing is
// written, and the file's failure() says what happened in Czech.
//
// One thread at a time per writer.
class RecordWriter {
  public:
    // A writer for format into file (for CSV a plain open file, for a container a reserved
    // one). On failure the file holds the reason and null is returned.
    static std::unique_ptr<RecordWriter> open(DataFormat format, OutputFile& file,
                                              const DatasetHeader& header);
    virtual ~RecordWriter() = default;
    virtual bool add(const double* y, std::size_t n, const RecordLabel& label) = 0;
    // A record of the header's channels (each of the grid's length) and its label, in place of
    // add() for a set with channels; a format that holds none refuses (EINVAL).
    virtual bool add_channels(const std::vector<std::vector<double>>& channels,
                              const RecordLabel& label);
    // The components of the record the next add() writes, one record each in the header's
    // order (for a format that holds components: HDF5 and both MATLAB).
    virtual bool add_components(const std::vector<std::vector<double>>& parts);
    // Closes the library's file and syncs it; false on any failure.
    virtual bool close() = 0;

  protected:
    explicit RecordWriter(OutputFile& file) : file_(file) {}
    // Whether a record's components are what the header promised (`count` records of n
    // samples) for a record still to come (`written` of `records` made); a mismatch is
    // kept in the file as EINVAL.
    bool components_fit(const std::vector<std::vector<double>>& parts, std::size_t count,
                        std::size_t n, long long written, long long records);
    bool ok() const { return file_.ok(); }
    // Keeps the system's reason for a failed library call (errno as the call left it).
    bool failed();
    OutputFile& file_;
};

// What each of the set's label columns after `index` and `seed` holds (its unit, or its
// category's names), its machines named as its settings name them.
std::vector<LabelMeaning> label_meanings(const DatasetHeader& header);

// How large a container of the set grows, never less: the samples, a label a record, and the
// library's own structures; 0 for CSV, whose length depends on the digits.
unsigned long long expected_size(DataFormat format, const DatasetHeader& header,
                                 std::size_t samples);

// The factor that scales a record to a peak of 0.9 of a WAV file's full scale: the sample,
// as a player reads it in [-1, 1), is the record times the factor. Stated in the file's INFO
// comment (ASCII: "sample = record * 0.123...") and in the generator's metadata.
double wav_scale(const double* y, std::size_t n);

}  // namespace vibsim
