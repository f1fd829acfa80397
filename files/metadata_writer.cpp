/*
 * Builds a set's JSON text piece by piece and passes each piece to the output file as soon as it
 * is ready. begin() must come first: it writes the head, leaves the "records" array open and
 * stores the columns and meanings that later entries are built from. Each record() then adds one
 * entry, and end() closes the array and the document. The flag for the first entry is not set
 * again by begin(), so one writer serves one document.
 */
#include "metadata_writer.h"

#include <cstring>

#include "csv_format.h"
#include "exercise.h"

namespace vibsim {
namespace {

// Doubles of settings, labels, tacho pulses and scales all pass through here, so a change of
// format reaches all of them.
std::string number(double v) { return format_value(v); }

// The separator goes before each name but the first: a and b give ["a", "b"], and an empty list
// gives [].
std::string names_json(const std::vector<std::string>& names) {
    std::string s = "[";
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", \"" : "\"") + names[i] + "\"";
    return s + "]";
}

std::string json(const decltype(Setting::value)& value) {
    // std::visit needs an overload for whichever type the setting holds; text is quoted, numbers
    // are not.
    struct Text {
        std::string operator()(long long v) const { return std::to_string(v); }
        std::string operator()(double v) const { return number(v); }
        std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
        std::string operator()(const std::vector<std::string>& v) const { return names_json(v); }
    };
    return std::visit(Text{}, value);
}

}  // namespace

bool MetadataWriter::begin(const DatasetHeader& h, std::uint64_t seed,
                           const std::optional<std::string>& exercise) {
    const std::vector<Setting>& settings = h.settings;
    realistic_ = h.realistic;
    columns_ = label_columns(h.realistic);
    meanings_ = label_meanings(h);
    std::string s =
        std::string("{\n  \"program\": \"") + kProgram +
        "\",\n  \"version\": \"" VIBSIM_VERSION "\",\n  \"seed\": " + std::to_string(seed) +
        ",\n  \"settings\": {\n";
    for (std::size_t i = 0; i < settings.size(); ++i)
        s += (i ? ",\n    \"" : "    \"") + settings[i].name + "\": " + json(settings[i].value);
    s += "\n  },\n";
    // The unit of the time grid, of the records and of every number of a record's entry; each
    // category's names in the order of its codes in the binary files (an entry names its own).
    s += "  \"units\": {\"t\": \"s\", \"records\": \"" + h.record_unit +
         "\", \"index\": \"1\", \"seed\": \"1\"";
    std::string categories;
    // One pass fills two objects: units go straight into the open "units" object, while categories
    // are gathered aside until it is closed.
    for (const LabelMeaning& c : meanings_) {
        if (c.category())
            categories +=
                (categories.empty() ? "\"" : ", \"") + c.name + "\": " + names_json(c.categories);
        else
            s += ", \"" + c.name + "\": \"" + c.unit + "\"";
    }
    if (h.realistic) s += ", \"tacho\": \"s\"";
    s += "},\n";
    if (!categories.empty()) s += "  \"categories\": {" + categories + "},\n";
    if (exercise) {
        // The key for the teacher: the exercise's code and its hidden faults.
        const ExerciseCode code = *parse_exercise_code(*exercise);
        const Exercise e = draw_exercise(code.seed, code.kind);
        s += "  \"exercise\": {\"code\": \"" + exercise_code(e.seed, e.kind) +
             "\", \"faults\": " + names_json(e.faults);
        // Zones count from 1: zone 1 gives "A", zone 3 gives "C".
        if (e.kind == ExerciseKind::Realistic)
            s += ", \"zone\": \"" + std::string(1, static_cast<char>('A' + e.zone - 1)) + "\"";
        s += "},\n";
    }
    s += "  \"records\": [";
    return put(s);
}

std::string MetadataWriter::label(const RecordLabel& l,
                                  const std::vector<const std::vector<double>*>& sound,
                                  bool list) const {
    std::string s =
        "    {\"index\": " + std::to_string(l.index) + ", \"seed\": " + std::to_string(l.seed);
    // The numbers, a whole number as an integer, a category by its name (as an exercise's key
    // names its zone).
    for (std::size_t i = 0; i < meanings_.size(); ++i) {
        // The same index picks the column's value and its meaning, so columns_ and meanings_ must
        // keep the same order.
        const double v = column_value(l, columns_, i);
        const LabelMeaning& c = meanings_[i];
        const auto code = static_cast<long long>(c.coded(v));
        s += ", \"" + c.name + "\": ";
        // A code outside the category's names becomes null: with three names, 0 to 2 give a name,
        // 3 or -1 give null.
        if (c.category())
            s += code >= 0 && static_cast<std::size_t>(code) < c.categories.size()
                     ? "\"" + c.categories[static_cast<std::size_t>(code)] + "\""
                     : std::string("null");
        else
            s += c.whole ? std::to_string(code) : number(v);
    }
    if (realistic_) {
        s += ", \"tacho\": [";
        for (std::size_t i = 0; i < l.tacho.size(); ++i) s += (i ? ", " : "") + number(l.tacho[i]);
        s += "]";
    }
    // Without sound the key is left out altogether; list decides between a bare number and an
    // array, even for a single track.
    if (!sound.empty()) {
        s += ", \"wav_scale\": ";
        s += list ? "[" : "";
        for (std::size_t c = 0; c < sound.size(); ++c)
            s += (c ? ", " : "") + number(wav_scale(sound[c]->data(), sound[c]->size()));
        s += list ? "]" : "";
    }
    return s + ", \"faults\": " + names_json(enabled_faults(l.faults)) + "}";
}

bool MetadataWriter::record(const RecordLabel& l, const std::vector<double>* sound) {
    if (!file_) return true;  // nothing to write: the entry is not even made
    const bool first = first_;
    first_ = false;
    // The comma belongs to the entry that follows it, so the last one leaves none behind. If the
    // separator fails to write, the label is not built.
    return put(first ? "\n" : ",\n") &&
           put(label(l,
                     sound ? std::vector<const std::vector<double>*>{sound}
                           : std::vector<const std::vector<double>*>{},
                     false));
}

bool MetadataWriter::record(const RecordLabel& l, const std::vector<std::vector<double>>& tracks) {
    if (!file_) return true;
    const bool first = first_;
    first_ = false;
    // Pointers spare a copy of the samples; they are used only during this call.
    std::vector<const std::vector<double>*> sound;
    for (const std::vector<double>& t : tracks) sound.push_back(&t);
    return put(first ? "\n" : ",\n") && put(label(l, sound, true));
}

// Also valid after no records at all, as the array is then just empty.
bool MetadataWriter::end() { return put("\n  ]\n}\n"); }

// Without a file this reports success, so begin() and end() succeed too.
bool MetadataWriter::put(const std::string& s) {
    return !file_ || file_->write(s.data(), s.size());
}

}  // namespace vibsim
