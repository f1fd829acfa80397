// One record as a WAV file, to listen to: at the record's sampling frequency, scaled to a peak
// of 0.9 of full scale so that any player takes it, as 32-bit float samples or as 24-bit
// integer PCM (which every player and Python's own `wave` read). The file is written here
// rather than through libsndfile, whose float files lack the two bytes of the format chunk's
// extension (its size, 0) that sox warns about: the chunks are "fmt " (16 bytes for PCM, 18 for
// float), "fact" (float), "data", then "LIST"/"INFO" with the software (ISFT) and the comment
// (ICMT), ASCII, that states the scale, "sample = record * SCALE", the sample being the value in
// [-1, 1) that a player reads (a PCM sample's integer over 2^23). Nothing in it depends on the time
// of writing.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csv_format.h"
#include "record_writers.h"

namespace vibsim {
namespace {

constexpr double kPcm24FullScale = 8388608.0;  // 2^23
constexpr std::uint16_t kFormatPcm = 1, kFormatFloat = 3;

// Little-endian bytes of a chunk, whatever the machine's order.
struct Bytes {
    std::string b;
    void u16(std::uint32_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void put(std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void tag(const char* four) { b.append(four, 4); }
};

// A text sub-chunk of INFO: the text with its terminating zero, made an even length with a
// second zero where needed (sox reads the declared length and no pad byte).
void info_text(Bytes& out, const char* id, const std::string& text) {
    std::string z = text + '\0';
    if (z.size() % 2) z += '\0';
    out.tag(id);
    out.u32(static_cast<std::uint32_t>(z.size()));
    out.b += z;
}

class WavWriter final : public RecordWriter {
  public:
    WavWriter(OutputFile& file, const DatasetHeader& h, bool pcm24)
        : RecordWriter(file), fs_(h.fs), pcm24_(pcm24) {}
    ~WavWriter() override {
        if (f_) std::fclose(f_);
    }

    bool add(const double* y, std::size_t n, const RecordLabel& label) override {
        if (!ok()) return false;
        // A sound is one record.
        if (written_) return file_.set_failure(EINVAL), false;
        written_ = true;
        DatasetHeader one;
        one.records = 1;
        if (!file_.check_room(
                expected_size(pcm24_ ? DataFormat::WavPcm24 : DataFormat::Wav, one, n)))
            return false;
        const unsigned width = pcm24_ ? 3 : 4;
        // A RIFF file counts its bytes in 32 bits.
        if (static_cast<double>(n) * width > 4.0e9) return file_.set_failure(EFBIG), false;
        const double scale = wav_scale(y, n);
        const std::string note = "sample = record * " + format_value(scale);
        Bytes info;
        info.tag("INFO");
        info_text(info, "ISFT", "VibSim " VIBSIM_VERSION);
        info_text(info, "ICMT",
                  note + "; record " + std::to_string(label.index) + ", seed " +
                      std::to_string(label.seed));

        const std::uint32_t data_bytes = static_cast<std::uint32_t>(n * width);
        const std::uint32_t pad = data_bytes % 2;
        Bytes head;
        head.tag("RIFF");
        const std::uint32_t fmt_bytes = pcm24_ ? 16 : 18, fact = pcm24_ ? 0 : 12;
        head.u32(4 + 8 + fmt_bytes + fact + 8 + data_bytes + pad + 8 +
                 static_cast<std::uint32_t>(info.b.size()));
        head.tag("WAVE");
        head.tag("fmt ");
        head.u32(fmt_bytes);
        head.u16(pcm24_ ? kFormatPcm : kFormatFloat);
        head.u16(1);  // channels
        head.u32(static_cast<std::uint32_t>(fs_));
        head.u32(static_cast<std::uint32_t>(fs_) * width);  // bytes a second
        head.u16(width);                                    // bytes a frame
        head.u16(8 * width);                                // bits a sample
        if (!pcm24_) {
            head.u16(0);  // no further extension
            head.tag("fact");
            head.u32(4);
            head.u32(static_cast<std::uint32_t>(n));
        }
        head.tag("data");
        head.u32(data_bytes);

        errno = 0;
        f_ = open_stream(file_.library_path(), "wb");
        if (!f_) return failed();
        if (!put(head.b.data(), head.b.size())) return false;
        std::vector<unsigned char> block;
        constexpr std::size_t kBlock = 16384;
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t end = std::min(n, start + kBlock);
            block.clear();
            for (std::size_t i = start; i < end; ++i) sample(y[i] * scale, &block);
            if (!put(block.data(), block.size())) return false;
        }
        const char zero = 0;
        Bytes list;
        list.tag("LIST");
        list.u32(static_cast<std::uint32_t>(info.b.size()));
        return (pad == 0 || put(&zero, 1)) && put(list.b.data(), list.b.size()) &&
               put(info.b.data(), info.b.size());
    }

    bool close() override {
        if (!ok()) return false;
        if (!written_ || !f_) return file_.set_failure(EINVAL), false;
        errno = 0;
        const bool flushed = std::fflush(f_) == 0;
        const int e = errno;
        const bool closed = std::fclose(f_) == 0;
        f_ = nullptr;
        if (!flushed || !closed) return file_.set_failure(flushed ? errno : e), false;
        return file_.finish();
    }

  private:
    // One sample in the file's encoding: a float's bits, or the PCM integer rounded to the
    // nearest step and kept within full scale.
    void sample(double v, std::vector<unsigned char>* out) const {
        std::uint32_t bits = 0;
        int count = 4;
        if (pcm24_) {
            const double q = std::nearbyint(v * kPcm24FullScale);
            const double c = std::fmin(std::fmax(q, -kPcm24FullScale), kPcm24FullScale - 1);
            bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(c));
            count = 3;
        } else {
            const float f = static_cast<float>(v);
            std::memcpy(&bits, &f, sizeof bits);
        }
        for (int i = 0; i < count; ++i) out->push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }

    bool put(const void* data, std::size_t size) {
        errno = 0;
        if (std::fwrite(data, 1, size, f_) == size) return true;
        failed();
        std::fclose(f_);
        f_ = nullptr;
        return false;
    }

    const int fs_;
    const bool pcm24_;
    std::FILE* f_ = nullptr;
    bool written_ = false;
};

}  // namespace

std::unique_ptr<RecordWriter> open_wav_writer(OutputFile& file, const DatasetHeader& header,
                                              bool pcm24) {
    return std::make_unique<WavWriter>(file, header, pcm24);
}

}  // namespace vibsim
