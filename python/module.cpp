// The engine for Python: records made by the C++ cycle straight into NumPy arrays, on the
// generator's worker threads with the interpreter's lock released; the settings read and
// checked by the set's own reader under their keywords, so that a bad value raises ValueError
// with a Czech message that names the keyword.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "aliasing.h"
#include "analyser_spectrum.h"
#include "available_memory.h"
#include "batch.h"
#include "cepstrum.h"
#include "cycle.h"
#include "envelope_spectrum.h"
#include "faults.h"
#include "indicators.h"
#include "kurtogram.h"
#include "machines.h"
#include "order_tracking.h"
#include "parameters.h"
#include "random_source.h"
#include "ranges.h"
#include "set_options.h"
#include "spectrogram.h"
#include "spectrum.h"
#include "time_grid.h"

namespace py = pybind11;
using namespace vibsim;

namespace {

// A value in the text its setting is written in (a list of faults "bpfo,bpfi", of modes
// "3000:0.1:1", a dict of severities "bpfo=0.4"): whole numbers as they are, decimals in plain
// notation with a dot and the fewest digits that read back exactly.
std::string spelled(const py::handle& v, char separator = ',') {
    if (py::isinstance<py::bool_>(v))
        throw py::type_error("Hodnota nesmí být logická (True/False).");
    if (py::isinstance<py::int_>(v)) return py::str(v);
    if (py::isinstance<py::float_>(v)) {
        char buf[400];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, v.cast<double>(), std::chars_format::fixed);
        return std::string(buf, r.ptr);
    }
    if (py::isinstance<py::str>(v)) return v.cast<std::string>();
    std::string list;
    // A dict of severities: "bpfo=0.4,imbalance=0.8".
    if (py::isinstance<py::dict>(v)) {
        for (const auto& [key, value] : v.cast<py::dict>())
            list +=
                (list.empty() ? "" : ",") + py::str(key).cast<std::string>() + "=" + spelled(value);
        return list;
    }
    // A sequence of fault names, or of modes, each a sequence of numbers: "3000:0.1:1,...";
    // a number of a mode may be a range (lo, hi): "2000..5000:0.1:1".
    for (const py::handle& e : v) {
        if (!list.empty()) list += separator == '.' ? ".." : std::string(1, separator);
        const bool nested = !py::isinstance<py::str>(e) && py::isinstance<py::sequence>(e);
        list += nested                       ? spelled(e, separator == ',' ? ':' : '.')
                : py::isinstance<py::str>(e) ? py::str(e).cast<std::string>()
                                             : spelled(e);
    }
    return list;
}

// A whole number as Czech typesetting writes it: a negative one with the minus sign.
std::string signed_text(long long v) {
    return v < 0 ? "\u2212" + std::to_string(-v) : std::to_string(v);
}

// A keyword's value as the set's reader takes it: a number as it is (an integer too large for
// 64 bits as its digits, which the reader refuses by its range), a text as it is, and a list
// or a dict in the text that the setting is written in.
SettingValue value_of(const py::handle& v) {
    if (py::isinstance<py::bool_>(v))
        throw py::type_error("Hodnota nesmí být logická (True/False).");
    if (py::isinstance<py::int_>(v)) {
        long long whole = 0;
        try {
            whole = v.cast<long long>();
        } catch (const py::cast_error&) {
            return py::str(v).cast<std::string>();
        }
        return whole;
    }
    if (py::isinstance<py::float_>(v)) return v.cast<double>();
    return spelled(v);
}

// The settings of records first .. first + count - 1 of a set, read and checked by the set's
// reader under their keywords.
SetOptions read_settings(long long first, long long count, const py::object& seed,
                         const py::dict& settings, const py::object& jobs) {
    if (count < 1 || first < 0)
        throw py::value_error(
            "Počet záznamů (records) musí být alespoň 1 a číslo prvního záznamu (first) nejméně "
            "0; zadáno: records = " +
            signed_text(count) + ", first = " + signed_text(first) + ".");
    if (first > ranges::records.max - count)
        throw py::value_error("Záznamy first = " + std::to_string(first) + " až first + records " +
                              "− 1 = " + std::to_string(first + count - 1) +
                              " přesahují největší sadu (" + std::to_string(ranges::records.max) +
                              " záznamů).");
    SetOptionReader r(Naming{Naming::Speaker::Python});
    r.read("records", first + count);
    r.read("first", first);
    r.read("count", count);
    if (!seed.is_none()) r.read("seed", value_of(seed));
    if (!jobs.is_none()) r.read("jobs", value_of(jobs));
    for (const auto& [key, value] : settings) {
        const std::string name = key.cast<std::string>();
        if (name == "components") {  // a switch: asked or not
            if (value.cast<bool>()) r.read(name, std::string());
        } else if (!value.is_none()) {
            r.read(name, value_of(value));
        }
    }
    if (!r.finish(false)) throw py::value_error(r.message());
    return r.options();
}

py::object setting_value(const Setting& s) {
    return std::visit([](const auto& v) -> py::object { return py::cast(v); }, s.value);
}

py::dict settings_of(const SetOptions& o, std::size_t samples) {
    py::dict d;
    for (const Setting& s : option_settings(o, samples)) d[s.name.c_str()] = setting_value(s);
    return d;
}

// The memory of large result arrays, kept for the next call when an array dies: in a loop
// over a set's records the arrays of one call are dropped as the next call returns, and their
// pages, mapped and warm, serve it instead of fresh ones that the system maps and zeroes anew
// (for 10^6 samples that costs more than the transform). At most 64 MB wait here.
class ResultMemory {
  public:
    static ResultMemory& instance() {
        static ResultMemory* m = new ResultMemory();  // outlives the arrays that return to it
        return *m;
    }
    double* take(std::size_t n) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            const auto it = free_.find(n);
            if (it != free_.end()) {
                double* p = it->second;
                free_.erase(it);
                bytes_ -= n * sizeof(double);
                return p;
            }
        }
        auto* p = static_cast<double*>(std::malloc(n * sizeof(double)));
        if (!p) throw std::bad_alloc();
        return p;
    }
    void give(double* p, std::size_t n) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (bytes_ + n * sizeof(double) > kMostBytes) return std::free(p);
        free_.emplace(n, p);
        bytes_ += n * sizeof(double);
    }

  private:
    static constexpr std::size_t kMostBytes = 64u << 20;
    std::mutex lock_;
    std::multimap<std::size_t, double*> free_;
    std::size_t bytes_ = 0;
};

py::array_t<double> array_of(const std::vector<double>& v) {
    // A small array is the allocator's as usual.
    if (v.size() < (std::size_t{1} << 14)) {
        py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
        std::copy(v.begin(), v.end(), a.mutable_data());
        return a;
    }
    struct Block {
        double* data;
        std::size_t n;
    };
    auto* block = new Block{ResultMemory::instance().take(v.size()), v.size()};
    std::copy(v.begin(), v.end(), block->data);
    py::capsule owner(block, [](void* b) {
        auto* k = static_cast<Block*>(b);
        ResultMemory::instance().give(k->data, k->n);
        delete k;
    });
    return py::array_t<double>(static_cast<py::ssize_t>(v.size()), block->data, owner);
}

// What the set's label columns after index and seed hold.
std::vector<LabelMeaning> set_label_meanings(const SetOptions& o) {
    const bool realistic = o.inputs.model == MachineModel::Realistic;
    return label_meanings(
        realistic, o.design.on ? learning_columns(o.design, realistic) : std::vector<std::string>{},
        o.machines, o.design.split.names);
}

// The labels as columns, one NumPy array each (index, seed, every frequency, and the fault
// switches as records x switches of 0/1), so that a large set's labels cost what their
// numbers cost; the package shows them record by record as the metadata's dicts.
py::dict label_columns(const std::vector<RecordLabel>& labels, bool realistic,
                       const SetOptions& o) {
    const auto count = static_cast<py::ssize_t>(labels.size());
    py::array_t<long long> index(count);
    py::array_t<std::uint64_t> seed(count);
    py::array_t<std::uint8_t> faults({count, static_cast<py::ssize_t>(kFaultCount)});
    std::uint8_t* on = faults.mutable_data();
    for (py::ssize_t k = 0; k < count; ++k) {
        const RecordLabel& l = labels[static_cast<std::size_t>(k)];
        index.mutable_data()[k] = l.index;
        seed.mutable_data()[k] = l.seed;
        for (std::size_t j = 0; j < kFaultCount; ++j)
            on[static_cast<std::size_t>(k) * kFaultCount + j] = l.faults.*kFaultTable[j].flag;
    }
    py::dict d;
    d["index"] = index;
    d["seed"] = seed;
    // Every column as the metadata gives it: a number as a float, a whole number as an
    // integer, a category by its name.
    const std::vector<const LabelColumn*> columns = vibsim::label_columns(realistic);
    const std::vector<LabelMeaning> meanings = set_label_meanings(o);
    py::object numpy = py::module_::import("numpy");
    for (std::size_t i = 0; i < meanings.size(); ++i) {
        const LabelMeaning& c = meanings[i];
        auto value = [&](py::ssize_t k) {
            return c.coded(column_value(labels[static_cast<std::size_t>(k)], columns, i));
        };
        if (c.category()) {
            py::list names;
            for (py::ssize_t k = 0; k < count; ++k)
                names.append(c.categories[static_cast<std::size_t>(value(k))]);
            d[c.name.c_str()] = numpy.attr("array")(names, py::arg("dtype") = "U");
        } else if (c.whole) {
            py::array_t<long long> column(count);
            for (py::ssize_t k = 0; k < count; ++k)
                column.mutable_data()[k] = static_cast<long long>(value(k));
            d[c.name.c_str()] = column;
        } else {
            py::array_t<double> column(count);
            for (py::ssize_t k = 0; k < count; ++k) column.mutable_data()[k] = value(k);
            d[c.name.c_str()] = column;
        }
    }
    if (realistic) {
        // A record's tacho pulses (s): an array each, as many as its shaft turned.
        py::object tacho =
            py::module_::import("numpy").attr("empty")(count, py::arg("dtype") = "O");
        for (py::ssize_t k = 0; k < count; ++k)
            tacho.attr("__setitem__")(k, array_of(labels[static_cast<std::size_t>(k)].tacho));
        d["tacho"] = tacho;
    }
    d["faults"] = faults;
    return d;
}

// The unit of each label column (index, seed, the numbers, the tacho) and each category's
// names by code, as the files state them.
py::tuple label_units_and_categories(const SetOptions& o) {
    py::dict units, categories;
    units["t"] = "s";
    units["records"] = record_unit(o.inputs.model);
    for (const ChannelId c : o.inputs.channels)
        units[("channel." + std::string(channel_info(c).name)).c_str()] =
            channel_unit(c, o.inputs.model);
    units["index"] = "1";
    units["seed"] = "1";
    for (const LabelMeaning& c : set_label_meanings(o)) {
        if (c.category())
            categories[c.name.c_str()] = py::tuple(py::cast(c.categories));
        else
            units[c.name.c_str()] = c.unit;
    }
    if (o.inputs.model == MachineModel::Realistic) units["tacho"] = "s";
    return py::make_tuple(units, categories);
}

// The set's records (and its components', into `parts` by name) as a records x n array of T,
// made on the workers with the interpreter's lock released (plain memory only; floats each
// rounded on the worker that made the record).
template <typename T>
py::object make_rows(const RecordSet& set, int jobs, std::size_t n,
                     const std::vector<std::string>& part_names, std::vector<RecordLabel>& labels,
                     py::dict& parts) {
    const py::ssize_t shape[2] = {static_cast<py::ssize_t>(set.count), static_cast<py::ssize_t>(n)};
    // Records x channels x samples when channels were asked for.
    const std::size_t channels = set.inputs.channels.size();
    py::array_t<T> rows =
        channels == 0 ? py::array_t<T>(shape)
                      : py::array_t<T>({shape[0], static_cast<py::ssize_t>(channels), shape[1]});
    std::vector<T*> part_rows;
    for (const std::string& name : part_names) {
        py::array_t<T> a(shape);
        part_rows.push_back(a.mutable_data());
        parts[name.c_str()] = a;
    }
    T* data = rows.mutable_data();
    {
        py::gil_scoped_release free;
        make_records_into(set, jobs, data, n, labels.data(), part_rows.data());
    }
    return std::move(rows);
}

// Records first .. first + count - 1: (t, records, labels, seed, settings).
py::tuple make(long long count, const py::object& seed, long long first, const py::dict& settings,
               const py::object& jobs) {
    const SetOptions o = read_settings(first, count, seed, settings, jobs);
    const std::uint64_t set_seed = o.seed ? *o.seed : RandomSource::random_seed();
    const std::vector<double> grid = make_time_grid(o.inputs.fs, o.inputs.t_max);
    const std::size_t n = grid.size();
    // The array, the labels (as made and as columns) and the workers, checked before the
    // first allocation: a set too large raises MemoryError rather than ending the interpreter.
    const int workers = static_cast<int>(std::min<long long>(o.jobs, count));
    // A record's samples and its components' kept in the arrays (doubles or floats; a worker's
    // record of doubles is its workspace's, which set_memory_bytes counts).
    const double part_count =
        o.components ? static_cast<double>(component_names(o.inputs).size()) : 0;
    const double kept =
        static_cast<double>(n) * (o.float32 ? sizeof(float) : sizeof(double)) *
            (static_cast<double>(std::max<std::size_t>(o.inputs.channels.size(), 1)) + part_count) +
        sizeof(RecordLabel) +
        8.0 * (2 + std::size(kLabelFrequencies) + std::size(kRealisticLabels)) +
        16.0 * learning_columns(o.design, true).size() + kFaultCount;
    const MemoryFit fit = fits_in_memory(set_memory_bytes(n, workers, false, count, kept), workers);
    if (!fit.fits) {
        PyErr_SetString(PyExc_MemoryError, ("Sada (záznamů: " + std::to_string(count) +
                                            ", vzorků v záznamu: " + std::to_string(n) + ") " +
                                            memory_refusal(fit) + ".")
                                               .c_str());
        throw py::error_already_set();
    }
    const std::vector<std::string> part_names =
        o.components ? component_names(o.inputs) : std::vector<std::string>{};
    std::vector<RecordLabel> labels(static_cast<std::size_t>(count));
    const RecordSet set{o.inputs, set_seed, first, count, o.design, o.components};
    py::dict parts;
    const py::object records = o.float32
                                   ? make_rows<float>(set, o.jobs, n, part_names, labels, parts)
                                   : make_rows<double>(set, o.jobs, n, part_names, labels, parts);
    py::dict columns = label_columns(labels, o.inputs.model == MachineModel::Realistic, o);
    labels = {};
    py::dict s = settings_of(o, n);
    s["first"] = first;
    s["records"] = count;
    return py::make_tuple(array_of(grid), records, columns, set_seed, s, parts,
                          label_units_and_categories(o));
}

// A vector of this thread kept from call to call (a slot each), so that a call touches no fresh
// memory for its record's copy and its results' arrays before they go out as NumPy arrays:
// fresh pages cost more than the transform itself.
template <int Slot>
std::vector<double>& scratch() {
    thread_local std::vector<double> v;
    return v;
}

// The record checked and copied into this thread's kept vector (valid until the next call).
const std::vector<double>& record_vector(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& y) {
    if (y.ndim() != 1) throw py::value_error("Záznam musí být jednorozměrné pole vzorků.");
    if (y.size() < 2) throw py::value_error("Záznam musí mít alespoň 2 vzorky.");
    // A NaN or an infinity would spread over every bin of the transform.
    const double* v = y.data();
    for (py::ssize_t i = 0; i < y.size(); ++i)
        if (!std::isfinite(v[i]))
            throw py::value_error("Záznam má na vzorku " + std::to_string(i) +
                                  " hodnotu, která není konečné číslo (NaN nebo nekonečno).");
    std::vector<double>& kept = scratch<0>();
    kept.assign(v, v + y.size());
    return kept;
}

// An analysis object of this thread, kept from call to call: its FFTW plans and buffers serve
// the next record of the same length, as the window's and the benchmarks' objects do, instead
// of being planned anew by every call.
template <typename T>
T& kept() {
    thread_local T object;
    return object;
}

void check_fs(int fs) {
    if (fs <= 0)
        throw py::value_error(
            "Vzorkovací frekvence musí být kladná, zadáno: " + std::to_string(fs) + " Hz.");
}

py::tuple spectrum(const py::array_t<double, py::array::c_style | py::array::forcecast>& y,
                   int fs) {
    check_fs(fs);
    const std::vector<double>& v = record_vector(y);
    std::vector<double>&f = scratch<2>(), &mag = scratch<3>();
    kept<Spectrum>().compute(v, fs, f, mag);
    return py::make_tuple(array_of(f), array_of(mag));
}

py::tuple envelope(const py::array_t<double, py::array::c_style | py::array::forcecast>& y, int fs,
                   double lo, double hi, bool squared) {
    check_fs(fs);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        throw py::value_error("Meze pásma musí být konečná čísla.");
    if (lo < 0) throw py::value_error("Dolní mez pásma nesmí být záporná.");
    switch (band_fault(true, lo, true, hi, fs)) {
        case BandFault::None:
            break;
        case BandFault::Reversed:
            throw py::value_error("Dolní mez pásma musí být menší než horní.");
        case BandFault::AboveNyquist:
        case BandFault::Missing:
            throw py::value_error("Pásmo musí ležet mezi 0 a polovinou vzorkovací frekvence (" +
                                  std::to_string(fs / 2) + " Hz).");
    }
    const std::vector<double>& v = record_vector(y);
    std::vector<double>&f = scratch<2>(), &mag = scratch<3>();
    kept<EnvelopeSpectrum>().compute(v, fs, lo, hi, f, mag, squared);
    return py::make_tuple(array_of(f), array_of(mag));
}

// An acceleration record (m/s^2) integrated once (velocity, mm/s) or twice (displacement, um)
// in the frequency domain, nothing below f_lo.
py::array_t<double> integrated(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& y, int fs, int times,
    double f_lo) {
    check_fs(fs);
    if (!std::isfinite(f_lo) || f_lo < 0 || f_lo >= fs / 2.0)
        throw py::value_error(
            "Dolní mezní frekvence integrace musí ležet od 0 do poloviny "
            "vzorkovací frekvence (" +
            std::to_string(fs / 2) + " Hz), zadáno: " + std::to_string(f_lo) + " Hz.");
    const std::vector<double>& v = record_vector(y);
    std::vector<double>& out = scratch<2>();
    kept<Integrator>().integrate(v, fs, times, f_lo, out);
    const double unit = times == 1 ? 1e3 : 1e6;
    for (double& x : out) x *= unit;
    return array_of(out);
}

// The fast kurtogram: its levels, its map (a row a level, each band repeated over as many
// columns as its width takes, as the kurtogram is drawn) and its best band.
py::dict kurtogram(const py::array_t<double, py::array::c_style | py::array::forcecast>& y, int fs,
                   int level) {
    check_fs(fs);
    const std::vector<double>& v = record_vector(y);
    const int top = max_kurtogram_level(v.size());
    if (level < 1 || level > top)
        throw py::value_error("level: úroveň kurtogramu musí ležet od 1 do " + std::to_string(top) +
                              " (pásma nejvyšší úrovně mají mít alespoň 64 vzorků), zadáno: " +
                              std::to_string(level) + ".");
    const Kurtogram& k = kept<FastKurtogram>().compute(v.data(), v.size(), fs, level);
    // Every row's band count (2^k, 3 x 2^k) divides 3 x 2^level: each band is whole columns.
    const std::size_t columns = std::size_t{3} << level;
    py::array_t<double> map({k.rows.size(), columns});
    auto m = map.mutable_unchecked<2>();
    for (std::size_t r = 0; r < k.rows.size(); ++r)
        for (std::size_t c = 0; c < columns; ++c)
            m(r, c) = k.rows[r][c * k.rows[r].size() / columns];
    py::dict out;
    out["levels"] = array_of(k.levels);
    out["map"] = map;
    out["rows"] = py::cast(k.rows);
    py::dict best;
    best["level"] = k.best.level;
    best["centre"] = k.best.centre;
    best["bandwidth"] = k.best.bandwidth;
    best["kurtosis"] = k.best.kurtosis;
    out["best"] = best;
    return out;
}

SpectrumWindow window_named(const std::string& name) {
    if (name == "none") return SpectrumWindow::None;
    if (name == "hann") return SpectrumWindow::Hann;
    if (name == "flattop") return SpectrumWindow::FlatTop;
    throw py::value_error(
        "window: okno spektra je \"none\", \"hann\" nebo \"flattop\", zadáno: \"" + name + "\".");
}

py::tuple analyser_spectrum(const py::array_t<double, py::array::c_style | py::array::forcecast>& y,
                            int fs, const std::string& window) {
    check_fs(fs);
    const SpectrumWindow w = window_named(window);
    const std::vector<double>& v = record_vector(y);
    std::vector<double>&f = scratch<2>(), &mag = scratch<3>();
    kept<AnalyserSpectrum>().compute(v.data(), v.size(), fs, w, f, mag);
    return py::make_tuple(array_of(f), array_of(mag));
}

py::tuple spectrogram(const py::array_t<double, py::array::c_style | py::array::forcecast>& y,
                      int fs, std::size_t length, double overlap) {
    check_fs(fs);
    const std::vector<double>& v = record_vector(y);
    if (length < 2 || length > v.size())
        throw py::value_error("length: délka okna spektrogramu musí ležet od 2 do délky záznamu (" +
                              std::to_string(v.size()) +
                              " vzorků), zadáno: " + std::to_string(length) + ".");
    if (!(overlap >= 0 && overlap < 1))
        throw py::value_error("overlap: překrytí oken musí ležet od 0 do 1 (bez 1).");
    const SpectrogramFrames& s =
        kept<Spectrogram>().compute(v.data(), v.size(), fs, length, overlap);
    py::array_t<double> mag({s.frames, s.bins});
    std::copy(s.mag.begin(), s.mag.end(), mag.mutable_data());
    std::vector<double> f(s.bins);
    for (std::size_t k = 0; k < s.bins; ++k) f[k] = static_cast<double>(k) * s.df;
    return py::make_tuple(array_of(s.t), array_of(f), mag);
}

const std::vector<double>& tacho_vector(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& t) {
    if (t.ndim() != 1 || t.size() < 2)
        throw py::value_error(
            "tacho: otáčkové značky jsou jednorozměrné pole alespoň dvou časů (s).");
    std::vector<double>& v = scratch<1>();
    v.assign(t.data(), t.data() + t.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i]) || (i > 0 && !(v[i] > v[i - 1])))
            throw py::value_error("tacho: časy otáčkových značek musí být konečné a rostoucí.");
    return v;
}

py::tuple order_spectrum(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& y, int fs,
    const py::array_t<double, py::array::c_style | py::array::forcecast>& tacho,
    std::size_t per_turn) {
    check_fs(fs);
    const std::vector<double>&v = record_vector(y), &t = tacho_vector(tacho);
    if (per_turn < 2) throw py::value_error("per_turn: vzorků na otáčku musí být alespoň 2.");
    std::vector<double>&orders = scratch<2>(), &mag = scratch<3>();
    kept<OrderSpectrum>().compute(v.data(), v.size(), fs, t, per_turn, orders, mag);
    return py::make_tuple(array_of(orders), array_of(mag));
}

py::tuple record_cepstrum(const py::array_t<double, py::array::c_style | py::array::forcecast>& y,
                          int fs) {
    check_fs(fs);
    const std::vector<double>& v = record_vector(y);
    std::vector<double>&q = scratch<2>(), &c = scratch<3>();
    kept<Cepstrum>().compute(v.data(), v.size(), fs, q, c);
    return py::make_tuple(array_of(q), array_of(c));
}

py::tuple tsa(const py::array_t<double, py::array::c_style | py::array::forcecast>& y, int fs,
              const py::array_t<double, py::array::c_style | py::array::forcecast>& tacho,
              double ratio, std::size_t per_turn) {
    check_fs(fs);
    const std::vector<double>&v = record_vector(y), &t = tacho_vector(tacho);
    if (!(ratio > 0) || !std::isfinite(ratio))
        throw py::value_error("ratio: převod k hřídeli musí být kladné číslo.");
    if (per_turn < 2) throw py::value_error("per_turn: vzorků na otáčku musí být alespoň 2.");
    std::size_t turns = 0;
    const std::vector<double> avg =
        synchronous_average(v.data(), v.size(), fs, t, ratio, per_turn, &turns);
    return py::make_tuple(array_of(avg), turns);
}

py::dict record_indicators(const py::array_t<double, py::array::c_style | py::array::forcecast>& y,
                           int fs) {
    check_fs(fs);
    const std::vector<double>& v = record_vector(y);
    const Indicators i = indicators(v.data(), v.size());
    Integrator& integrator = kept<Integrator>();
    py::dict d;
    d["rms"] = i.rms;
    d["peak"] = i.peak;
    d["peak_peak"] = i.peak_peak;
    d["crest"] = i.crest;
    d["kurtosis"] = i.kurtosis;
    d["velocity_rms"] = overall_velocity(integrator, v.data(), v.size(), fs);
    return d;
}

std::string zone_of(double velocity, const std::string& machine_class) {
    if (!std::isfinite(velocity) || velocity < 0)
        throw py::value_error("Celková rychlost musí být nezáporné číslo (mm/s).");
    if (const int c = choice_named("machine_class")->index_of(machine_class); c >= 0)
        return std::string(1, zone_letter(severity_zone(velocity, MachineClass(c))));
    throw py::value_error("Třída stroje musí být I, II, III nebo IV, zadáno: „" + machine_class +
                          "“.");
}

// The Czech warning for lines of these settings that fold above fs / 2; empty for none.
std::string aliasing(const py::dict& settings) {
    return aliasing_warning(read_settings(0, 1, py::none(), settings, py::none()).inputs);
}

// The catalogue of machines by name, as plain Python values.
py::dict machines() {
    py::dict d;
    for (const CatalogueMachine& m : kMachines) {
        py::dict e;
        e["description"] = m.czech;
        e["source"] = m.source;
        e["rolling_elements"] = m.bearing.n;
        e["ball_diameter"] = m.bearing.d;
        e["pitch_diameter"] = m.bearing.p;
        e["contact_angle"] = m.bearing.theta_deg;
        py::list rates, rpm;
        for (const int fs : m.rates)
            if (fs > 0) rates.append(fs);
        for (const double v : m.rpm)
            if (v > 0) rpm.append(v);
        e["rates"] = py::tuple(rates);
        e["rpm"] = py::tuple(rpm);
        py::dict published;
        const std::pair<const char*, double> figures[] = {{"bpfo", m.published.bpfo},
                                                          {"bpfi", m.published.bpfi},
                                                          {"bsf", m.published.bsf},
                                                          {"ftf", m.published.ftf}};
        for (const auto& [name, v] : figures)
            if (v > 0) published[name] = v;
        e["published"] = published;
        e["published_at_rpm"] = m.published_at_rpm > 0 ? py::object(py::float_(m.published_at_rpm))
                                                       : py::object(py::none());
        d[m.name] = e;
    }
    return d;
}

py::dict defaults() {
    const CycleInputs in = default_inputs();
    py::dict d;
    d["f0"] = in.f0;
    d["fs"] = in.fs;
    d["t_max"] = in.t_max;
    d["rolling_elements"] = in.bearing.n;
    d["ball_diameter"] = static_cast<int>(in.bearing.d);
    d["pitch_diameter"] = static_cast<int>(in.bearing.p);
    d["contact_angle"] = static_cast<int>(in.bearing.theta_deg);
    d["pinion"] = in.gearbox.pinion;
    d["gear"] = in.gearbox.gear;
    d["faults"] = py::tuple(py::cast(enabled_faults(in.faults)));
    d["mode"] = in.waveform_real ? "real" : "harmonic";
    return d;
}

}  // namespace

PYBIND11_MODULE(_engine, m) {
    m.doc() = "The VibSim engine (the C++ cycle); use the functions of the package vibsim.";
    m.def("make", &make, py::arg("count"), py::arg("seed"), py::arg("first"), py::arg("settings"),
          py::arg("jobs"));
    m.def("spectrum", &spectrum, py::arg("y"), py::arg("fs"));
    m.def("envelope", &envelope, py::arg("y"), py::arg("fs"), py::arg("lo"), py::arg("hi"),
          py::arg("squared") = false);
    m.def("integrated", &integrated, py::arg("y"), py::arg("fs"), py::arg("times"),
          py::arg("f_lo"));
    m.def("indicators", &record_indicators, py::arg("y"), py::arg("fs"));
    m.def("kurtogram", &kurtogram, py::arg("y"), py::arg("fs"), py::arg("level"));
    m.def("analyser_spectrum", &analyser_spectrum, py::arg("y"), py::arg("fs"), py::arg("window"));
    m.def("spectrogram", &spectrogram, py::arg("y"), py::arg("fs"), py::arg("length"),
          py::arg("overlap"));
    m.def("order_spectrum", &order_spectrum, py::arg("y"), py::arg("fs"), py::arg("tacho"),
          py::arg("per_turn"));
    m.def("cepstrum", &record_cepstrum, py::arg("y"), py::arg("fs"));
    m.def("tsa", &tsa, py::arg("y"), py::arg("fs"), py::arg("tacho"), py::arg("ratio"),
          py::arg("per_turn"));
    m.def("severity_zone", &zone_of, py::arg("velocity_rms"), py::arg("machine_class"));
    m.def("defaults", &defaults);
    // The table of the numeric settings: a dict a row (key, field, realistic, min, max,
    // default, decimals, integer, unit, whether a default is stated).
    m.def("parameters", [] {
        py::list rows;
        for (const Parameter& q : kParameters) {
            py::dict r;
            r["key"] = q.key;
            r["field"] = q.field;
            r["realistic"] = q.scope == ParameterScope::Realistic;
            r["min"] = q.range.min;
            r["max"] = q.range.max;
            r["default"] = q.range.value;
            r["decimals"] = q.range.decimals;
            r["integer"] = q.integer;
            r["unit"] = q.unit;
            r["stated_default"] = q.stated_default;
            rows.append(r);
        }
        return py::tuple(rows);
    });
    // The settings that are one of a few names: key -> its names.
    m.def("choices", [] {
        py::dict d;
        for (const Choice& c : kChoices) {
            py::list names;
            for (std::size_t k = 0; k < c.count(); ++k) names.append(c.names[k]);
            d[c.key] = py::tuple(names);
        }
        return d;
    });
    m.def("machines", &machines);
    m.def(
        "spelled", [](const py::object& v) { return spelled(v); }, py::arg("value"));
    m.def("aliasing", &aliasing, py::arg("settings"));
    m.def("samples", &sample_count, py::arg("fs"), py::arg("t_max"));
    std::vector<std::string> names, impact;
    for (const FaultInfo& f : kFaultTable) {
        names.emplace_back(f.name);
        if (f.impact) impact.emplace_back(f.name);
    }
    m.attr("fault_names") = py::tuple(py::cast(names));
    m.attr("impact_fault_names") = py::tuple(py::cast(impact));
    std::vector<std::string> channels;
    for (const ChannelInfo& c : kChannels) channels.emplace_back(c.name);
    m.attr("channel_names") = py::tuple(py::cast(channels));
    m.attr("version") = VIBSIM_VERSION;
    m.attr("max_records") = ranges::records.max;
    std::vector<std::string> frequencies;
    for (const LabelColumn& c : kLabelFrequencies) frequencies.emplace_back(c.name);
    m.attr("label_frequencies") = py::tuple(py::cast(frequencies));
}
