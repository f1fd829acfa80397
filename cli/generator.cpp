#include "generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "aliasing.h"
#include "available_memory.h"
#include "batch.h"
#include "csv_format.h"
#include "cycle.h"
#include "exercise.h"
#include "generator_options.h"
#include "interrupt.h"
#include "learning.h"
#include "machines.h"
#include "metadata_writer.h"
#include "output_file.h"
#include "random_source.h"
#include "record_pipeline.h"
#include "record_writer.h"
#include "row_writer.h"
#include "time_grid.h"

namespace vibsim {
namespace {

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The settings of a run as its files state them: the machine's, then which records of how
// large a set.
std::vector<Setting> generator_settings(const GeneratorOptions& o, std::size_t samples) {
    std::vector<Setting> s = option_settings(o, samples);
    s.push_back({"records", o.records});
    if (o.only_record) s.push_back({"record", *o.only_record});
    if (o.first) s.push_back({"first", *o.first});
    if (o.count) s.push_back({"count", *o.count});
    return s;
}

// The components' names as fields of a file (gearbox_dist).
std::vector<std::string> component_fields(const CycleInputs& in) {
    std::vector<std::string> names = component_names(in);
    for (std::string& name : names) name = field_name(name);
    return names;
}

// A line on a terminal that rewrites itself, at most a few times a second.
class Progress {
  public:
    Progress(std::FILE* err, bool on, long long total) : err_(err), on_(on), total_(total) {}
    void update(long long done) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        print(err_, "\rZáznam " + std::to_string(done) + " z " + std::to_string(total_) +
                        (done == total_ ? "\n" : ""));
    }

  private:
    std::FILE* err_;
    bool on_;
    long long total_;
    std::chrono::steady_clock::time_point last_{};
};

// A failed run discards both outputs: nothing half written is left behind, and the earlier
// files stay as they were. A container refused for want of room before its library wrote
// anything is bad input like any other (status 2); a write that failed on the way, 1.
int failed(std::FILE* err, const std::string& message, OutputFile* data, OutputFile* meta) {
    const bool refused = data && data->refused();
    if (data) data->discard();
    if (meta) meta->discard();
    print(err, "vibsim-gen: " + message + "\n");
    return refused ? 2 : 1;
}

// The most tacho pulses of a realistic record: one a turn of the shaft at the set's highest
// speed. And the most bytes a record's label takes in memory: its numbers, its columns for a
// set built for learning, and those pulses.
double most_pulses(const GeneratorOptions& o) {
    const CycleInputs& in = o.inputs;
    if (in.model != MachineModel::Realistic) return 0;
    const RealisticModel& m = in.realistic;
    double f = in.f0;
    if (m.speed == SpeedProfile::Ramp) f = std::max(f, m.f_end);
    for (const Variation& v : o.design.vary)
        if (v.what == Variation::What::Speed) f = std::max(f, v.hi);
    for (const double speed : o.design.speeds) f = std::max(f, speed);
    if (m.speed == SpeedProfile::Fluctuation) f *= 1.0 + m.depth;
    return std::ceil(f * in.t_max) + 2.0;
}

double label_bytes(const GeneratorOptions& o) {
    const double columns = 2.0 +
                           double(label_columns(o.inputs.model == MachineModel::Realistic).size()) +
                           double(o.design.on ? learning_columns(o.design, true).size() : 0);
    return sizeof(RecordLabel) + 8.0 * (columns + most_pulses(o)) + double(kFaultCount);
}

// What several channels add: each worker's workspace keeps every channel, the far bearing's
// and the drive end's impacts and a channel's background; each of a worker's two records in
// flight its channels, and for CSV their text (some 25 bytes a value at most).
double channel_bytes(const GeneratorOptions& o, std::size_t samples) {
    const double c = static_cast<double>(o.inputs.channels.size());
    if (c == 0) return 0;
    const double n = static_cast<double>(samples), jobs = std::max(o.jobs, 1);
    return jobs * 8.0 * n * (3 * c + 4) + (o.format == DataFormat::Csv ? 2 * jobs * c * 25 * n : 0);
}

// The length of the CSV line of these values (formatted a piece at a time: a large record's
// text is never held whole).
std::size_t line_length(const std::vector<double>& values) {
    constexpr std::size_t kPiece = 1024;
    char piece[kPiece * (kMaxValueChars + 1)];
    std::size_t length = std::strlen(platform_eol());
    for (std::size_t i = 0; i < values.size(); i += kPiece) {
        const std::size_t n = std::min(kPiece, values.size() - i);
        length += static_cast<std::size_t>(format_values(piece, values.data() + i, n) - piece) +
                  (i > 0 ? 1 : 0);  // the comma between two pieces
    }
    return length;
}

// A CSV set that would not fit on its disk, told before its first record is written: its
// size reckoned from that record's line (the records of a set are alike in their digits: the
// lines of a set differ by about 1 %, measured on both machines), with a margin of 2 %. Empty when
// it fits or goes to no file.
std::string csv_refusal(const OutputFile& data, std::size_t grid_line, std::size_t first_line,
                        long long records) {
    const std::optional<unsigned long long> free = data.free_room();
    if (!free) return {};
    const unsigned long long room = *free;
    const double need = 1.02 * (static_cast<double>(grid_line) +
                                static_cast<double>(first_line) * static_cast<double>(records));
    if (need <= static_cast<double>(room)) return {};
    // What is needed rounded up, what is free rounded down: the one is never less than the other.
    auto mb = [](double bytes, bool up) {
        const double m = up ? std::ceil(bytes / 1e6) : std::floor(bytes / 1e6);
        return std::to_string(static_cast<unsigned long long>(m)) + " MB";
    };
    return "Sada CSV se na disk nevejde: potřebuje asi " + mb(need, true) +
           " (podle prvního záznamu, " + std::to_string(first_line) + " bajtů na řádek, záznamů " +
           std::to_string(records) + "), volných je " + mb(static_cast<double>(room), false) +
           ". Nic nebylo zapsáno; zmenšete --records, uvolněte místo, nebo zvolte HDF5 (--format "
           "hdf5: binární soubor, menší než polovina).";
}

std::string signal_name(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT (Ctrl+C)";
        case SIGTERM:
            return "SIGTERM";
#ifdef SIGHUP
        case SIGHUP:
            return "SIGHUP (zavřený terminál)";
        case SIGQUIT:
            return "SIGQUIT";
#endif
#ifdef SIGBREAK
        case SIGBREAK:
            return "SIGBREAK (Ctrl+Break)";
#endif
        default:
            return std::to_string(signal);
    }
}

// Opens one output: "-" is the stream, anything else a file.
std::unique_ptr<OutputFile> open_output(const std::string& name, std::FILE* out,
                                        std::string* error) {
    if (name == kStandardOutput) return OutputFile::wrap(out, "(standardní výstup)");
    return OutputFile::open(name, error);
}

// The data and its metadata must be two files: the same file under two names would end up
// holding one of them only.
bool outputs_collide(const GeneratorOptions& o, std::FILE* out) {
    if (o.metadata.empty()) return false;
    if (o.output == kStandardOutput) return same_file(out, o.metadata);
    if (o.metadata == kStandardOutput) return same_file(out, o.output);
    return same_file(o.output, o.metadata);
}

const char* const kOutOfMemory =
    "Sadu nelze dokončit: systém nedal programu potřebnou paměť (omezení ulimit -v nebo "
    "zaplněná paměť). Nic nebylo uloženo, dřívější soubory zůstaly beze změny; zmenšete --jobs, "
    "--t-max nebo --fs, nebo uvolněte paměť.";

int generate(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool progress);

}  // namespace

int run_generator(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                  bool progress) {
    // Memory that cannot be had ends the run as a failed write does: the outputs' temporaries go
    // with their owners as the stack unwinds, the earlier files stay, and it is said in Czech.
    try {
        return generate(args, out, err, progress);
    } catch (const std::bad_alloc&) {
        print(err, std::string("vibsim-gen: ") + kOutOfMemory + "\n");
        return 1;
    }
}

namespace {

// The answer to a call that makes no set (help, version, a fresh exercise code, the list of
// machines, the manual, bad options), and its status.
int answer(const ParsedOptions& parsed, std::FILE* out, std::FILE* err) {
    switch (parsed.action) {
        case ParsedOptions::Action::Help:
            print(out, generator_help());
            return 0;
        case ParsedOptions::Action::NewExercise:
            print(out,
                  exercise_code(RandomSource::random_seed() % kExerciseSeeds, parsed.new_exercise) +
                      "\n");
            return 0;
        case ParsedOptions::Action::Manual:
            print(out, generator_manual());
            return 0;
        case ParsedOptions::Action::ListMachines:
            print(out, machine_list());
            return 0;
        case ParsedOptions::Action::Version:
            print(out, "vibsim-gen " VIBSIM_VERSION "\n");
            return 0;
        case ParsedOptions::Action::Error:
        case ParsedOptions::Action::Generate:
            break;
    }
    print(err, "vibsim-gen: " + parsed.message + "\n");
    return 2;
}

// Why the set does not fit in memory, checked before anything is opened (a set that cannot
// fit is refused as bad input, not ended by the system halfway); empty when it fits.
std::string memory_refusal_of(const GeneratorOptions& o) {
    const int jobs = static_cast<int>(std::min<long long>(o.jobs, records_to_make(o)));
    const std::size_t n = sample_count(o.inputs.fs, o.inputs.t_max);
    // MATLAB 7 keeps the whole records matrix until its file is closed, and each component's,
    // and every record's label (twice at the close: as labels and as the columns of its
    // struct); a worker holds a record's components too. Every other container streams its
    // labels and tacho pulses.
    const bool whole = format_info(o.format).whole;
    const double parts = o.components ? double(component_names(o.inputs).size()) : 0.0;
    const double rows = std::max<double>(1.0, double(o.inputs.channels.size()));
    const double kept = 8.0 * (rows + parts) * static_cast<double>(n) + 2.0 * label_bytes(o);
    const double need = set_memory_bytes(n, jobs, o.format == DataFormat::Csv,
                                         whole ? records_to_make(o) : 0, whole ? kept : 0.0) +
                        2.0 * jobs * parts * 8.0 * static_cast<double>(n) + channel_bytes(o, n);
    const MemoryFit fit = fits_in_memory(need, jobs + 1);
    if (fit.fits) return {};
    return "Sada (vzorků v záznamu: " + std::to_string(n) +
           ", pracovních vláken: " + std::to_string(jobs) + ") " + memory_refusal(fit) +
           ". Zmenšete --jobs, --t-max nebo --fs.";
}

// What the files say of the set as a whole.
DatasetHeader header_of(const GeneratorOptions& o, const RecordSet& set) {
    DatasetHeader h{
        set.seed, o.inputs.fs, {}, set.count, make_time_grid(o.inputs.fs, o.inputs.t_max)};
    h.settings = generator_settings(o, h.grid.size());
    h.realistic = o.inputs.model == MachineModel::Realistic;
    h.faults = with_gear_pair(o.inputs.faults);
    h.record_unit = record_unit(o.inputs.model);
    if (o.design.on) h.learning = learning_columns(o.design, h.realistic);
    h.splits = o.design.split.names;
    if (o.components) h.components = component_fields(o.inputs);
    h.float32 = o.float32;
    h.most_pulses = most_pulses(o);
    h.model = o.inputs.model;
    if (format_info(o.format).channels) h.channels = o.inputs.channels;
    return h;
}

// One run that makes a set: its two outputs opened before the first record, the records
// made on the workers (and for CSV formatted there) and written here in their order, then
// both files put in place together, or neither.
class SetRun {
  public:
    SetRun(const GeneratorOptions& o, std::FILE* out, std::FILE* err, bool progress)
        : o_(o), out_(out), err_(err), progress_(progress), text_(o.format == DataFormat::Csv) {}

    int run() {
        if (const std::string why = memory_refusal_of(o_); !why.empty()) return refuse(why);
        // A line above fs / 2 folds elsewhere: the set is still made (its labels keep the
        // true frequencies), and the user is told. (Not for an exercise, whose faults are
        // hidden.)
        if (!o_.exercise)
            if (const std::string folded = aliasing_warning(o_.inputs); !folded.empty())
                print(err_, "vibsim-gen: Upozornění: " + folded + "\n");
        if (outputs_collide(o_, out_))
            return refuse("Volby --output a --metadata jmenují týž soubor (" + o_.output + ", " +
                          o_.metadata + "); zvolte dva různé soubory.");
        if (const int status = open_outputs(); status != 0) return status;
        const std::uint64_t seed = o_.seed ? *o_.seed : RandomSource::random_seed();
        const RecordSet set{o_.inputs,           seed,      first_record(o_),
                            records_to_make(o_), o_.design, o_.components};
        header_ = header_of(o_, set);
        bool ok = begin_files();
        long long made = 0;
        if (ok)
            if (const int status = write_records(set, ok, made); status != 0) return status;
        if (const int signal = interrupted()) return stopped_by(signal, made);
        return finish(ok);
    }

  private:
    int refuse(const std::string& why) {
        print(err_, "vibsim-gen: " + why + "\n");
        return 2;
    }

    // Both outputs are opened before the first record: a name that cannot be written is bad
    // input, refused before anything is made. A binary container is written by its library
    // under a reserved temporary name.
    int open_outputs() {
        std::string error;
        data_ =
            text_ ? open_output(o_.output, out_, &error) : OutputFile::reserve(o_.output, &error);
        if (!data_) return refuse(error);
        if (!o_.metadata.empty()) {
            meta_ = open_output(o_.metadata, out_, &error);
            if (!meta_) {
                data_->discard();
                return refuse(error);
            }
        }
        labels_ = std::make_unique<MetadataWriter>(meta_.get());
        return 0;
    }

    // A container opens its library's file; a CSV file's grid, its row 0, goes before its
    // first record, once the set is known to fit.
    bool begin_files() {
        bool ok = true;
        if (text_) {
            grid_line_ = line_length(header_.grid);
        } else {
            records_ = RecordWriter::open(o_.format, *data_, header_);
            ok = records_ != nullptr;
        }
        return ok && labels_->begin(header_, header_.seed, o_.exercise);
    }

    // Writes the records as the workers make them, until the set is whole, a write fails
    // (ok false) or a signal comes; `made` counts them. A status to end with, or 0.
    int write_records(const RecordSet& set, bool& ok, long long& made) {
        Progress shown(err_, progress_, set.count);
        const bool sound = !format_info(o_.format).many_records;
        RecordPipeline pipeline(
            set, o_.jobs, text_ ? RecordPipeline::Output::Text : RecordPipeline::Output::Values);
        while (ok && !interrupted()) {
            const RecordPipeline::Made* m = pipeline.next();
            if (!m) break;
            if (text_ && made == 0) {
                if (const std::string refusal = csv_refusal(*data_, grid_line_, m->used, set.count);
                    !refusal.empty()) {
                    data_->discard();
                    if (meta_) meta_->discard();
                    return refuse(refusal);
                }
                RowWriter rows(*data_);
                ok = rows.write_row(header_.grid.data(), header_.grid.size()) && rows.finish();
            }
            // A set of one channel is written as the record it always was (the reference's
            // samples, or the one channel asked for); several go to a format that holds them.
            const std::vector<double>& one = m->channels.empty() ? m->values : m->channels[0];
            const bool several = !m->channels.empty() && format_info(o_.format).channels;
            ok = (text_ ? data_->write(m->line.data(), m->used)
                        : (!o_.components || records_->add_components(m->components)) &&
                              (several ? records_->add_channels(m->channels, m->label)
                                       : records_->add(one.data(), one.size(), m->label))) &&
                 (sound && several ? labels_->record(m->label, m->channels)
                                   : labels_->record(m->label, sound ? &one : nullptr));
            pipeline.release();
            shown.update(++made);
        }
        if (pipeline.out_of_memory()) {
            records_.reset();
            return failed(err_, kOutOfMemory, data_.get(), meta_.get());
        }
        return 0;
    }

    // Interrupted between records: nothing is kept, the earlier files stay.
    int stopped_by(int signal, long long made) {
        records_.reset();
        data_->discard();
        if (meta_) meta_->discard();
        print(err_, std::string(progress_ ? "\n" : "") + "vibsim-gen: přerušeno signálem " +
                        signal_name(signal) + " (hotových záznamů: " + std::to_string(made) +
                        "); nic nebylo uloženo, dřívější soubory zůstaly beze změny.\n");
        return 128 + signal;
    }

    // Closes both files and puts them in place together, or neither.
    int finish(bool ok) {
        ok = ok && labels_->end() && (text_ || records_->close());
        records_.reset();
        if (!ok) {
            const OutputFile* culprit = meta_ && !meta_->ok() ? meta_.get() : data_.get();
            return failed(err_, culprit->failure(), data_.get(), meta_.get());
        }
        std::vector<OutputFile*> files{data_.get()};
        if (meta_) files.push_back(meta_.get());
        std::string error;
        if (!OutputFile::commit_together(files, &error))
            return failed(err_, error, nullptr, nullptr);
        // A signal that came while the last records were synced and put in place: the files
        // are whole and stay, and the signal is still told by the status.
        if (const int signal = interrupted()) {
            print(err_, "vibsim-gen: signál " + signal_name(signal) +
                            " přišel až při ukládání; soubory jsou uloženy celé.\n");
            return 128 + signal;
        }
        return 0;
    }

    const GeneratorOptions& o_;
    std::FILE* out_;
    std::FILE* err_;
    const bool progress_;
    const bool text_;
    std::unique_ptr<OutputFile> data_, meta_;
    std::unique_ptr<MetadataWriter> labels_;
    std::unique_ptr<RecordWriter> records_;
    DatasetHeader header_;
    std::size_t grid_line_ = 0;
};

int generate(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool progress) {
    const ParsedOptions parsed = parse_generator_options(args);
    if (parsed.action != ParsedOptions::Action::Generate) return answer(parsed, out, err);
    return SetRun(parsed.options, out, err, progress).run();
}

}  // namespace

}  // namespace vibsim
