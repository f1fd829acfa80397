// One record as a WAV file through libsndfile, to listen to: 32-bit float samples at the
// record's sampling frequency, scaled to a peak of 0.9 so that any player takes it, and the
// scale in the file's comment, so that the record can be had back.
#include <sndfile.h>

#include <cerrno>
#include <vector>

#include "csv_format.h"
#include "record_writers.h"

namespace vibsim {
namespace {

class WavWriter final : public RecordWriter {
  public:
    WavWriter(OutputFile& file, const DatasetHeader& h) : RecordWriter(file), fs_(h.fs) {}
    ~WavWriter() override {
        if (sound_) sf_close(sound_);
    }

    bool add(const double* y, std::size_t n, const RecordLabel& label) override {
        if (!ok()) return false;
        // A sound is one record.
        if (written_) return file_.set_failure(EINVAL), false;
        written_ = true;
        SF_INFO info{};
        info.samplerate = fs_;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        DatasetHeader one;
        one.records = 1;
        if (!file_.check_room(expected_size(DataFormat::Wav, one, n))) return false;
        errno = 0;
        sound_ = sf_open(file_.library_path().c_str(), SFM_WRITE, &info);
        if (!sound_) return failed();
        // The PEAK chunk would stamp the time of writing: the same record gives the same
        // bytes without it.
        sf_command(sound_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        const double scale = wav_scale(y, n);
        const std::string comment =
            "VibSim " VIBSIM_VERSION ": vzorek = záznam × " + format_value(scale) + "; záznam " +
            std::to_string(label.index) + ", semínko " + std::to_string(label.seed);
        sf_set_string(sound_, SF_STR_SOFTWARE, "VibSim " VIBSIM_VERSION);
        sf_set_string(sound_, SF_STR_COMMENT, comment.c_str());
        samples_.resize(n);
        for (std::size_t i = 0; i < n; ++i) samples_[i] = static_cast<float>(y[i] * scale);
        errno = 0;
        const sf_count_t wrote =
            sf_write_float(sound_, samples_.data(), static_cast<sf_count_t>(n));
        if (wrote != static_cast<sf_count_t>(n)) return failed();
        return true;
    }

    bool close() override {
        if (!ok()) return false;
        if (!written_) return file_.set_failure(EINVAL), false;
        errno = 0;
        sf_write_sync(sound_);
        const int e = sf_close(sound_);
        sound_ = nullptr;
        if (e != 0) return failed();
        return file_.finish();
    }

  private:
    const int fs_;
    SNDFILE* sound_ = nullptr;
    bool written_ = false;
    std::vector<float> samples_;
};

}  // namespace

std::unique_ptr<RecordWriter> open_wav_writer(OutputFile& file, const DatasetHeader& header) {
    return std::make_unique<WavWriter>(file, header);
}

}  // namespace vibsim
