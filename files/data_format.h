#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace vibsim {

// The kinds of data file the program writes: the CSV table, and the containers that the
// tools of the field read: HDF5 for Python, MATLAB 7.3 (HDF5 underneath, any size) and
// MATLAB 7 (the older level-5 format that GNU Octave and SciPy read whole, for sets under
// its 2 GB variable limit), WAV to listen to a record (32-bit float, or 24-bit integer PCM,
// which every player and Python's own `wave` take).
enum class DataFormat { Csv, Hdf5, Mat, Mat7, Wav, WavPcm24 };

// What each kind of file is and what it can hold; the generator's checks and help and the
// window's dialogs follow these columns.
struct FormatInfo {
    DataFormat format;
    const char* name;        // on the generator's command line: --format NAME
    const char* extensions;  // the first is added to a name typed without one
    const char* filter;      // in the save dialogs
    bool many_records;       // false: the file holds one record (WAV)
    // Named by --format; false for a variant chosen by an option of its own (--wav pcm24).
    bool listed;
    const char* help;  // its words in the generator's help, after its name
    bool parts;        // each record's components and single precision
    bool stream;       // may be written to standard output, a pipe or a device
    // Its writer holds the whole set until the file is closed (the memory check counts it),
    // and the most bytes that one variable of it takes (0: no limit).
    bool whole;
    unsigned long long max_bytes;
    // Holds several channels of each record (records x channels x samples; CSV a block each).
    bool channels = false;
};

// The largest set a MATLAB 7 file takes: a variable of the level-5 format counts its bytes
// in 31 bits (MATLAB's own limit for -v7 is 2 GB a variable).
inline constexpr unsigned long long kMat7MaxBytes = (1ull << 31) - 4096;

inline constexpr FormatInfo kFormatTable[] = {
    {DataFormat::Csv, "csv", ".csv", "CSV files (*.csv)", true, true, "", false, true, false, 0,
     true},
    {DataFormat::Hdf5, "hdf5", ".h5 .hdf5", "Soubory HDF5 (*.h5 *.hdf5)", true, true, "", true,
     false, false, 0, true},
    // A name ending in .mat is MATLAB 7.3, as in every earlier version: the first row wins.
    {DataFormat::Mat, "mat", ".mat", "MATLAB 7.3 (*.mat)", true, true,
     "MATLAB 7.3, jakkoli velká sada", true, false, false, 0, true},
#ifdef VIBSIM_MAT7  // written through matio, which a build may lack (Windows)
    {DataFormat::Mat7, "mat7", ".mat", "MATLAB 7 (*.mat)", true, true,
     "MATLAB 7 pro GNU Octave i SciPy; sada do 2 GB", true, false, true, kMat7MaxBytes, true},
#endif
    {DataFormat::Wav, "wav", ".wav", "Zvuk WAV, 32bitová plovoucí čárka (*.wav)", false, true,
     "jeden záznam", false, false, false, 0, true},
    {DataFormat::WavPcm24, "wav", ".wav", "Zvuk WAV, 24bitový PCM (*.wav)", false, false,
     "jeden záznam", false, false, false, 0, true},
};

// Whether `records` records of `samples` samples fit one MATLAB 7 variable.
bool fits_mat7(long long records, std::size_t samples);

const FormatInfo& format_info(DataFormat format);
// By the name of the command line ("hdf5").
std::optional<DataFormat> format_named(const std::string& name);
// By the extension of a file name, in any case ("data.H5"); none for another extension.
std::optional<DataFormat> format_of_file(const std::string& path);
// Whether a path's extension is one of the format's (any case).
bool has_extension_of(DataFormat format, const std::string& path);
// What follows the last dot of a path's file name ("set.tar.gz": "gz"); empty for none.
std::string suffix_of(const std::string& path);
// "csv, hdf5, mat, mat7, wav"; "*.csv, *.h5, *.hdf5, *.mat, *.wav" for extensions
std::string format_names();
std::string format_extensions();
// The listed formats with a column, as the help and the messages name them: "hdf5, mat nebo
// mat7" for `parts`.
std::string formats_with(bool FormatInfo::*column);
// The --format entry of the help: each format's name with its words, then how a name's
// extension chooses one.
std::string format_help();

}  // namespace vibsim
