#pragma once
// The settings of a set, read by their keys and checked against each other: the one reader
// that the generator's command line and the Python package both feed. A key is the Python
// keyword and, with hyphens, the generator's option (t_max, --t-max); every message names the
// setting as its caller knows it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch.h"
#include "cycle.h"
#include "learning.h"
#include "ranges.h"

namespace vibsim {

// Everything a set is made of: the machine, which records of how large a set, the layout of
// a set built for learning, what each record keeps, and how many workers make it.
struct SetOptions {
    CycleInputs inputs;  // acquisition, bearing, gear pair, faults and mode
    long long records = 5;
    std::optional<std::uint64_t> seed;     // none: one is drawn and written to the metadata
    std::optional<long long> only_record;  // make only this record of the set
    // Make only records first .. first + count - 1 of the set (a shard of it).
    std::optional<long long> first, count;
    std::optional<std::string> exercise;  // the code of an exercise whose records are made
    // The machines of the catalogue (machine=A[,B...]): the first one's bearing, or with
    // several each run's in turn; empty: the set's own bearing.
    std::vector<std::string> machines;
    DataDesign design;        // a set built for learning: its layout (vary, split, ...)
    bool components = false;  // each component's own record beside the record
    bool float32 = false;     // records kept as 32-bit floats (dtype float32)
    int jobs = 1;             // worker threads; the reader's default: every core
};

// Which records of the set a run makes: record K, first/count, or all of them.
inline long long first_record(const SetOptions& o) {
    return o.only_record ? *o.only_record : o.first.value_or(0);
}
inline long long records_to_make(const SetOptions& o) {
    return o.only_record ? 1 : o.count.value_or(o.records - first_record(o));
}

// Worker threads: by default one per core. The records do not depend on their number.
const ranges::Range<int>& job_range();

// How a message names a setting: the command line by its option ("Volba --t-max"), Python
// by its keyword ("Parametr t_max").
struct Naming {
    enum class Speaker { CommandLine, Python };
    Speaker speaker = Speaker::CommandLine;

    std::string name(std::string_view key) const;     // --t-max | t_max
    std::string subject(std::string_view key) const;  // Volba --t-max | Parametr t_max
    std::string object(std::string_view key) const;   // Volbu --t-max | Parametr t_max
    std::string by(std::string_view key) const;       // volbou --t-max | parametrem t_max
    std::string of(std::string_view key) const;       // volby --vary | parametru vary
    const char* several() const;                      // Volby | Parametry
};

// The command line's option of a key: "--" and the key with hyphens.
std::string option_of(std::string_view key);

// A value as a caller gives it: the command line's text, or Python's text, whole number or
// decimal number. A number is taken as it is (no text between), so that Python's records are
// the generator's bit for bit.
using SettingValue = std::variant<std::string, long long, double>;

class SetOptionReader {
  public:
    // Starts from the defaults, which are the window's.
    explicit SetOptionReader(Naming naming = {});

    // Whether `key` is a setting of a set.
    static bool knows(std::string_view key);
    // Reads one setting into the options; a key given twice is refused. False once anything
    // has been refused (the first refusal's message stays).
    bool read(const std::string& key, const SettingValue& value);
    // After every setting: the catalogue machine, the layout of a learning set, what only
    // the realistic machine knows, the exercise, the bearing, which records. A caller that
    // makes no whole set (Python's piece of one) passes whole_set false: the parts of a split
    // are not checked against the whole set's groups, and the components are.
    bool finish(bool whole_set);
    // Refuses with this message (a check of the caller's own).
    void fail(std::string message);
    // The components are the realistic machine's (a caller that writes files checks first
    // that its format holds them; finish checks it for a piece of a set).
    void check_components();

    bool failed() const { return failed_; }
    const std::string& message() const { return message_; }
    bool given(std::string_view key) const { return given_.count(std::string(key)) > 0; }
    const Naming& naming() const { return naming_; }
    SetOptions& options() { return options_; }

  private:
    struct Handlers;
    void check(const std::string& message);  // a sub-reader's verdict: empty, or its message
    void check_machine_and_model(bool whole_set);
    void apply_exercise();
    void check_bearing_and_records();
    std::string realistic_consistency() const;

    Naming naming_;
    SetOptions options_;
    bool failed_ = false;
    std::string message_;
    std::set<std::string> given_;
    GroupBy group_by_ = GroupBy::None;
    std::set<std::size_t> severity_named_;  // the fault-table rows that severity names
};

// The settings of a set as its files state them: the machine's (set_settings), the catalogue
// machines, a learning set's layout, its components and the samples' precision.
std::vector<Setting> option_settings(const SetOptions& o, std::size_t samples);

// "bpfo, bpfi, bsf a gearbox-local": the faults the ideal machine's sampling gate switches off.
std::string impact_fault_list();

}  // namespace vibsim
