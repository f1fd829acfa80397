#include "record_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "record_writers.h"

namespace vibsim {

std::unique_ptr<RecordWriter> RecordWriter::open(DataFormat format, OutputFile& file,
                                                 const DatasetHeader& header) {
    errno = 0;
    switch (format) {
        case DataFormat::Hdf5:
            return open_hdf5_writer(file, header);
        case DataFormat::Mat:
            return open_mat_writer(file, header);
        case DataFormat::Wav:
            return open_wav_writer(file, header);
        case DataFormat::Csv:
            break;
    }
    file.set_failure(EINVAL);
    return nullptr;
}

bool RecordWriter::failed() {
    // The libraries report their own codes; the system's reason (a full disk, say) is what
    // errno holds after the failed write underneath.
    file_.set_failure(errno);
    return false;
}

std::vector<const char*> fault_columns() {
    std::vector<const char*> names;
    for (const FaultInfo& f : kFaultTable) names.push_back(f.name);
    return names;
}

unsigned long long expected_size(const DatasetHeader& h, std::size_t samples) {
    const double records = static_cast<double>(h.records);
    const double data = records * static_cast<double>(samples) * sizeof(double);
    return static_cast<unsigned long long>(1.02 * data + records * 512.0 + (4u << 20));
}

double wav_scale(const double* y, std::size_t n) {
    double peak = 0;
    for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(y[i]));
    return peak > 0 ? 0.9 / peak : 1.0;
}

}  // namespace vibsim
