/*
 * Loads a whole data file into a plain value struct, with everything copied out of the library's
 * own buffers. The HDF5 and MATLAB readers fill the same Data, so that a test can check either
 * format with the same code: row-major and column-major storage both come out as one vector per
 * record, and labels[k] belongs to records[k]. The sound reader fills a Sound of its own. In each
 * result ok starts false and is set only towards the end, so a file that can't be opened gives an
 * empty result and no exception.
 */
#pragma once
// Reads the binary data files back with the library that wrote each, for the tests: the
// records as rows of doubles, the labels and a few settings.
#include <hdf5.h>
#ifdef VIBSIM_MAT7
#include <matio.h>
#endif
#include <sndfile.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace read_formats {

// The labels of one record. Its seed is the record's own, apart from Data::seed, which is stored
// once for the set.
struct Label {
    long long index = 0;
    std::uint64_t seed = 0;
    std::vector<double> frequencies;    // f0c, bpfo, bpfi, bsf, ftf, f_gear, f_mesh
    std::vector<unsigned char> faults;  // 0/1 a switch, in the order of the fault table
};

// What a data file holds, whichever format it came from. Check ok before the rest: a reader that
// stops early returns what it had filled so far.
struct Data {
    bool ok = false;
    std::vector<double> t;
    std::vector<std::vector<double>> records;
    std::vector<Label> labels;
    std::uint64_t seed = 0;
    std::vector<std::string> fault_names;
    std::map<std::string, double> settings;    // the numeric settings (HDF5), as doubles
    std::map<std::string, std::string> texts;  // the mode and the units (MATLAB)
};

// The numeric settings a data file states of its set.
inline const char* const kNumericSettings[] = {"f0",
                                               "fs",
                                               "t_max",
                                               "samples",
                                               "rolling_elements",
                                               "ball_diameter",
                                               "pitch_diameter",
                                               "contact_angle",
                                               "pinion",
                                               "gear"};

// These are the field names in the files as well as the order of Label::frequencies. Both readers
// push in this order, so frequencies[2] is bpfi in either format; reordering the list moves the
// values under every index.
inline const char* const kFrequencies[] = {"f0c", "bpfo", "bpfi", "bsf", "ftf", "f_gear", "f_mesh"};

// `with_faults`: the file has its fault columns (an exercise's file has none).
inline Data read_hdf5(const std::string& path, bool with_faults = true) {
    Data d;
    // Turns off HDF5's automatic printing of its error stack. The setting outlives this call;
    // failures are then seen only through return values.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return d;
    // Writes one entry of dims per dimension of the dataset, so the two-element array below serves
    // ranks 1 and 2 only. For a rank of 1, dims[1] keeps its former value.
    auto dims_of = [](hid_t set, hsize_t* dims) {
        const hid_t space = H5Dget_space(set);
        const int rank = H5Sget_simple_extent_dims(space, dims, nullptr);
        H5Sclose(space);
        return rank;
    };
    hsize_t dims[2] = {0, 0};
    const hid_t t = H5Dopen2(f, "t", H5P_DEFAULT);
    dims_of(t, dims);
    d.t.resize(dims[0]);
    H5Dread(t, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, d.t.data());
    H5Dclose(t);

    const hid_t r = H5Dopen2(f, "records", H5P_DEFAULT);
    dims_of(r, dims);
    // HDF5 stores the matrix row by row, so one read into a flat buffer is enough and record k is
    // the slice from k * dims[1]. With dims {3, 100}, record 1 is elements 100 to 199.
    std::vector<double> all(dims[0] * dims[1]);
    H5Dread(r, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data());
    H5Dclose(r);
    for (hsize_t k = 0; k < dims[0]; ++k)
        d.records.emplace_back(all.begin() + k * dims[1], all.begin() + (k + 1) * dims[1]);

    const hid_t l = H5Dopen2(f, "labels", H5P_DEFAULT);
    const std::size_t m = d.records.size();
    std::vector<long long> index(m);
    std::vector<unsigned long long> seed(m);
    // Reads one column of the compound dataset. HDF5 matches compound members by name, so a memory
    // type with just this member at offset 0 picks it out of each row and packs the values one
    // after another. `out` must have room for m values of `type`.
    auto field = [&](const char* name, hid_t type, void* out) {
        const hid_t part = H5Tcreate(H5T_COMPOUND, H5Tget_size(type));
        H5Tinsert(part, name, 0, type);
        H5Dread(l, part, H5S_ALL, H5S_ALL, H5P_DEFAULT, out);
        H5Tclose(part);
    };
    field("index", H5T_NATIVE_LLONG, index.data());
    field("seed", H5T_NATIVE_ULLONG, seed.data());
    d.labels.resize(m);
    for (const char* name : kFrequencies) {
        std::vector<double> column(m);
        field(name, H5T_NATIVE_DOUBLE, column.data());
        for (std::size_t k = 0; k < m; ++k) d.labels[k].frequencies.push_back(column[k]);
    }
    H5Dclose(l);
    std::vector<unsigned char> switches;
    if (with_faults) {
        const hid_t fl = H5Dopen2(f, "faults", H5P_DEFAULT);
        // From here dims holds the shape of the fault table, no longer that of the records. The
        // names and the slices of switches below both count on dims[1] being the number of faults.
        dims_of(fl, dims);
        switches.resize(dims[0] * dims[1]);
        H5Dread(fl, H5T_NATIVE_UINT8, H5S_ALL, H5S_ALL, H5P_DEFAULT, switches.data());
        const hid_t names = H5Aopen(fl, "names", H5P_DEFAULT);
        // With a variable-length string type HDF5 allocates each text itself and hands back
        // pointers, one per fault column. Each is copied into a std::string first and then
        // released with HDF5's own H5free_memory, since it came from the library's allocator.
        std::vector<char*> texts(dims[1]);
        const hid_t vlen = H5Tcopy(H5T_C_S1);
        H5Tset_size(vlen, H5T_VARIABLE);
        H5Tset_cset(vlen, H5T_CSET_UTF8);
        if (H5Aread(names, vlen, texts.data()) < 0) return d;
        for (char* s : texts) d.fault_names.emplace_back(s), H5free_memory(s);
        H5Tclose(vlen);
        H5Aclose(names);
        H5Dclose(fl);
    }
    // Row k of the fault table goes to label k. With 4 faults, record 2 takes switches 8 to 11.
    for (std::size_t k = 0; k < m; ++k) {
        d.labels[k].index = index[k];
        d.labels[k].seed = seed[k];
        if (with_faults)
            d.labels[k].faults.assign(switches.begin() + k * dims[1],
                                      switches.begin() + (k + 1) * dims[1]);
    }
    const hid_t s = H5Aopen(f, "seed", H5P_DEFAULT);
    H5Aread(s, H5T_NATIVE_UINT64, &d.seed);
    H5Aclose(s);
    for (const char* name : kNumericSettings) {
        // A setting the file lacks gets no entry in the map, so a test can tell it from a stored
        // zero. HDF5 converts integer attributes to double on reading.
        if (H5Aexists(f, name) <= 0) continue;
        const hid_t a = H5Aopen(f, name, H5P_DEFAULT);
        double v = 0;
        if (H5Aread(a, H5T_NATIVE_DOUBLE, &v) >= 0) d.settings[name] = v;
        H5Aclose(a);
    }
    d.ok = H5Fclose(f) >= 0;
    return d;
}

#ifdef VIBSIM_MAT7  // matio reads both MATLAB formats where the build has it
// The texts of a MATLAB variable: a cell array of char rows (MATLAB 7), or a char matrix, a
// row a text padded with spaces (MATLAB 7.3). MATLAB keeps a character in 16 bits.
inline std::vector<std::string> texts(matvar_t* v) {
    // Picks row k out of a column-major char matrix: character i lies i * rows + k elements in.
    // With 2 rows of 2-byte characters, character 3 of row 1 starts at byte (3 * 2 + 1) * 2 = 14.
    // Only the first byte of each character is kept, which on a little-endian machine is the whole
    // of an ASCII one.
    auto row = [](matvar_t* m, std::size_t k) {
        std::string text;
        const auto* bytes = static_cast<const unsigned char*>(m->data);
        const std::size_t width = Mat_SizeOf(m->data_type), rows = m->dims[0];
        for (std::size_t i = 0; i < m->dims[1]; ++i) text += char(bytes[(i * rows + k) * width]);
        return text;
    };
    std::vector<std::string> out;
    if (v->class_type == MAT_C_CELL) {
        // Each cell holds a char row of its own, so its text is row 0 and has no padding to
        // remove.
        for (std::size_t j = 0; j < v->dims[0] * v->dims[1]; ++j)
            out.push_back(row(Mat_VarGetCell(v, static_cast<int>(j)), 0));
        return out;
    }
    for (std::size_t k = 0; k < v->dims[0]; ++k) {
        // Only a matrix of several rows is padded to a common width. A single row keeps its
        // trailing spaces, as they are part of the text.
        std::string text = row(v, k);
        while (v->dims[0] > 1 && !text.empty() && text.back() == ' ') text.pop_back();
        out.push_back(text);
    }
    return out;
}

// Needs all four variables, t, records, labels and settings; if one is absent the result stays
// empty with ok false.
inline Data read_mat(const std::string& path) {
    Data d;
    mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
    if (!mat) return d;
    // Takes the variable's data as doubles without conversion and copies it, so that the vector
    // outlives Mat_VarFree.
    auto doubles = [](matvar_t* v) {
        const double* p = static_cast<const double*>(v->data);
        return std::vector<double>(p, p + v->dims[0] * v->dims[1]);
    };
    matvar_t* t = Mat_VarRead(mat, "t");
    matvar_t* r = Mat_VarRead(mat, "records");
    matvar_t* l = Mat_VarRead(mat, "labels");
    matvar_t* s = Mat_VarRead(mat, "settings");
    if (t && r && l && s) {
        d.t = doubles(t);
        // Column-major: element (k, i) of the records × N matrix.
        const std::size_t m = r->dims[0], n = r->dims[1];
        const double* all = static_cast<const double*>(r->data);
        for (std::size_t k = 0; k < m; ++k) {
            std::vector<double> row(n);
            // With 3 records, sample 2 of record 1 is element 2 * 3 + 1 = 7.
            for (std::size_t i = 0; i < n; ++i) row[i] = all[i * m + k];
            d.records.push_back(row);
        }
        d.labels.resize(m);
        // labels is a single struct whose fields are whole columns, not an array of structs: hence
        // element 0 here and the index k into the field's data. The pointer type must match the
        // stored class, as nothing converts it.
        const auto* index =
            static_cast<const long long*>(Mat_VarGetStructFieldByName(l, "index", 0)->data);
        const auto* seed =
            static_cast<const std::uint64_t*>(Mat_VarGetStructFieldByName(l, "seed", 0)->data);
        // A matrix of records by faults, column-major like the records, so fault j of record k is
        // at j * m + k.
        matvar_t* faults = Mat_VarGetStructFieldByName(l, "faults", 0);
        const auto* switches = static_cast<const unsigned char*>(faults->data);
        for (std::size_t k = 0; k < m; ++k) {
            d.labels[k].index = index[k];
            d.labels[k].seed = seed[k];
            for (const char* name : kFrequencies)
                d.labels[k].frequencies.push_back(
                    static_cast<const double*>(Mat_VarGetStructFieldByName(l, name, 0)->data)[k]);
            for (std::size_t j = 0; j < faults->dims[1]; ++j)
                d.labels[k].faults.push_back(switches[j * m + k]);
        }
        // Read as a 64-bit integer, because a double can't hold every seed above 2^53.
        d.seed =
            *static_cast<const std::uint64_t*>(Mat_VarGetStructFieldByName(s, "seed", 0)->data);
        matvar_t* names = Mat_VarGetStructFieldByName(s, "fault_names", 0);
        d.fault_names = texts(names);
        // The mode may be absent and then has no entry in texts. The units below are looked up
        // without such a test, so the file has to carry both.
        if (matvar_t* mode = Mat_VarGetStructFieldByName(s, "mode", 0))
            d.texts["mode"] = texts(mode).at(0);
        for (const char* unit : {"t_units", "records_units"})
            d.texts[unit] = texts(Mat_VarGetStructFieldByName(s, unit, 0)).at(0);
        d.ok = true;
    }
    // The fields fetched from labels and settings belong to their parent struct and go with it, so
    // only the four top-level variables are freed, after everything has been copied out.
    for (matvar_t* v : {t, r, l, s}) Mat_VarFree(v);
    Mat_Close(mat);
    return d;
}
#endif  // VIBSIM_MAT7

// A sound file's contents. format is libsndfile's code, container and sample encoding combined in
// one integer.
struct Sound {
    bool ok = false;
    int rate = 0, channels = 0, format = 0;
    std::vector<float> samples;
    std::string comment;
};

inline Sound read_wav(const std::string& path) {
    Sound s;
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.format = info.format;
    // Interleaved: a frame a sample of each channel.
    const sf_count_t items = info.frames * info.channels;
    s.samples.resize(static_cast<std::size_t>(items));
    // A file that yields fewer samples than its header promises gives ok false. Integer samples
    // are scaled to the range -1 to 1 by libsndfile's default.
    s.ok = sf_read_float(f, s.samples.data(), items) == items;
    // The text belongs to the open file, so it is copied before sf_close. Without a comment in the
    // file the string stays empty.
    if (const char* c = sf_get_string(f, SF_STR_COMMENT)) s.comment = c;
    sf_close(f);
    return s;
}

}  // namespace read_formats
