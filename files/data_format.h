#pragma once
#include <optional>
#include <string>

namespace vibsim {

// The kinds of data file the program writes: the CSV table, and the containers that the
// tools of the field read (HDF5 for Python, MATLAB 7.3, WAV to listen to a record).
enum class DataFormat { Csv, Hdf5, Mat, Wav };

struct FormatInfo {
    DataFormat format;
    const char* name;        // on the generator's command line: --format NAME
    const char* extensions;  // the first is added to a name typed without one
    const char* filter;      // in the save dialogs
    bool many_records;       // false: the file holds one record (WAV)
};

inline constexpr FormatInfo kFormatTable[] = {
    {DataFormat::Csv, "csv", ".csv", "CSV files (*.csv)", true},
    {DataFormat::Hdf5, "hdf5", ".h5 .hdf5", "Soubory HDF5 (*.h5 *.hdf5)", true},
    {DataFormat::Mat, "mat", ".mat", "Soubory MATLAB (*.mat)", true},
    {DataFormat::Wav, "wav", ".wav", "Zvuk WAV (*.wav)", false},
};

const FormatInfo& format_info(DataFormat format);
// By the name of the command line ("hdf5").
std::optional<DataFormat> format_named(const std::string& name);
// By the extension of a file name, in any case ("data.H5"); none for another extension.
std::optional<DataFormat> format_of_file(const std::string& path);
// What follows the last dot of a path's file name ("set.tar.gz": "gz"); empty for none.
std::string suffix_of(const std::string& path);
// "csv, hdf5, mat, wav"; "(*.csv, *.h5, *.hdf5, *.mat, *.wav)" for extensions
std::string format_names();
std::string format_extensions();

}  // namespace vibsim
