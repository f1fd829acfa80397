// One record as a WAV file, to listen to: at the record's sampling frequency, scaled to a peak
// of 0.9 of full scale so that any player takes it, as 32-bit float samples or as 24-bit
// integer PCM (which every player and Python's own `wave` read). The file is written here
// rather than through libsndfile, whose float files lack the two bytes of the format chunk's
// extension (its size, 0) that sox warns about: the chunks are "fmt " (16 bytes for PCM, 18 for
// float), "fact" (float), "data", then "LIST"/"INFO" with the software (ISFT) and the comment
// (ICMT), ASCII, that states the scale, "sample = record * SCALE", the sample being the value in
// [-1, 1) that a player reads (a PCM sample's integer over 2^23). Nothing in it depends on the time
// of writing. A record of several channels is a track each, each scaled to its own peak (the
// comment names the channels and states each scale); past two tracks the format chunk is
// WAVE_FORMAT_EXTENSIBLE, as the format asks, with no speaker positions.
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
constexpr std::uint16_t kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;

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
        : RecordWriter(file), fs_(h.fs), pcm24_(pcm24) {
        for (const ChannelId c : h.channels) names_.emplace_back(channel_info(c).name);
    }
    ~WavWriter() override {
        if (f_) std::fclose(f_);
    }

    bool add(const double* y, std::size_t n, const RecordLabel& label) override {
        return tracks({y}, n, label, {});
    }

    bool add_channels(const std::vector<std::vector<double>>& channels,
                      const RecordLabel& label) override {
        std::vector<const double*> y;
        for (const std::vector<double>& c : channels) {
            if (c.size() != channels.front().size()) return file_.set_failure(EINVAL), false;
            y.push_back(c.data());
        }
        if (y.empty() || y.size() != names_.size()) return file_.set_failure(EINVAL), false;
        return tracks(y, channels.front().size(), label, names_);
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
    // The sound: the tracks of n samples each, interleaved a frame at a time.
    bool tracks(const std::vector<const double*>& y, std::size_t n, const RecordLabel& label,
                const std::vector<std::string>& names) {
        if (!ok()) return false;
        // A sound is one record.
        if (written_) return file_.set_failure(EINVAL), false;
        written_ = true;
        const std::size_t count = y.size();
        DatasetHeader one;
        one.records = 1;
        if (!file_.check_room(
                count * expected_size(pcm24_ ? DataFormat::WavPcm24 : DataFormat::Wav, one, n)))
            return false;
        const unsigned width = pcm24_ ? 3 : 4;
        // A RIFF file counts its bytes in 32 bits.
        if (static_cast<double>(n) * width * double(count) > 4.0e9)
            return file_.set_failure(EFBIG), false;
        std::vector<double> scales;
        std::string note = names.empty() ? "sample = record * " : "channels ";
        for (std::size_t c = 0; c < count; ++c) {
            scales.push_back(wav_scale(y[c], n));
            if (!names.empty()) note += (c ? ", " : "") + names[c];
        }
        if (!names.empty()) note += "; sample = record * ";
        for (std::size_t c = 0; c < count; ++c) note += (c ? ", " : "") + format_value(scales[c]);
        Bytes info;
        info.tag("INFO");
        info_text(info, "ISFT", "VibSim " VIBSIM_VERSION);
        info_text(info, "ICMT",
                  note + "; record " + std::to_string(label.index) + ", seed " +
                      std::to_string(label.seed));

        const std::uint32_t frame = static_cast<std::uint32_t>(width * count);
        const std::uint32_t data_bytes = static_cast<std::uint32_t>(n * frame);
        const std::uint32_t pad = data_bytes % 2;
        Bytes head;
        head.tag("RIFF");
        const bool extensible = count > 2;
        const std::uint32_t fmt_bytes = extensible ? 40 : pcm24_ ? 16 : 18, fact = pcm24_ ? 0 : 12;
        head.u32(4 + 8 + fmt_bytes + fact + 8 + data_bytes + pad + 8 +
                 static_cast<std::uint32_t>(info.b.size()));
        head.tag("WAVE");
        head.tag("fmt ");
        head.u32(fmt_bytes);
        const std::uint16_t tag = pcm24_ ? kFormatPcm : kFormatFloat;
        head.u16(extensible ? kFormatExtensible : tag);
        head.u16(static_cast<std::uint32_t>(count));  // channels
        head.u32(static_cast<std::uint32_t>(fs_));
        head.u32(static_cast<std::uint32_t>(fs_) * frame);  // bytes a second
        head.u16(frame);                                    // bytes a frame
        head.u16(8 * width);                                // bits a sample
        if (extensible) {
            head.u16(22);         // the extension's size
            head.u16(8 * width);  // valid bits a sample
            head.u32(0);          // no speaker positions: measuring channels
            // The subformat's GUID: the format tag, then 00000000-0010-8000-00AA00389B71.
            head.u32(tag);
            head.b.append("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
        } else if (!pcm24_) {
            head.u16(0);  // no further extension
        }
        if (!pcm24_) {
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
            for (std::size_t i = start; i < end; ++i)
                for (std::size_t c = 0; c < count; ++c) sample(y[c][i] * scales[c], &block);
            if (!put(block.data(), block.size())) return false;
        }
        const char zero = 0;
        Bytes list;
        list.tag("LIST");
        list.u32(static_cast<std::uint32_t>(info.b.size()));
        return (pad == 0 || put(&zero, 1)) && put(list.b.data(), list.b.size()) &&
               put(info.b.data(), info.b.size());
    }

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
    std::vector<std::string> names_;  // the channels' (none: the record alone)
    std::FILE* f_ = nullptr;
    bool written_ = false;
};

}  // namespace

std::unique_ptr<RecordWriter> open_wav_writer(OutputFile& file, const DatasetHeader& header,
                                              bool pcm24) {
    return std::make_unique<WavWriter>(file, header, pcm24);
}

}  // namespace vibsim
