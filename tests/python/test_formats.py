"""The generator's data files read the way their users read them: HDF5 and MATLAB 7.3 with
h5py, MATLAB 7 with SciPy's loadmat, the sounds with SciPy and Python's own `wave`, and both
MATLAB formats with GNU Octave's `load` where octave-cli is installed. Every reader takes its
file without a warning; every value equals the CSV file of the same options and seed (a sound
to its precision), and the labels equal the JSON metadata."""

import json
import os
import shutil
import subprocess
import warnings
import wave

import h5py
import numpy as np
import pytest
import scipy.io
import scipy.io.wavfile

GEN = os.environ["VIBSIM_GEN"]
FAULTS = "noise,imbalance,bpfo,bpfi,bsf,ftf,gearbox-dist,gearbox-local"
FREQUENCIES = ["f0c", "bpfo", "bpfi", "bsf", "ftf", "f_gear", "f_mesh"]
FAULT_NAMES = ["noise", "imbalance", "misalignment-parallel", "misalignment-angular", "bpfo",
               "bpfi", "bsf", "ftf", "gearbox", "gearbox-dist", "gearbox-local"]


def generate(out, *extra):
    subprocess.run([GEN, "--fs", "8000", "--t-max", "0.05", "--records", "5", "--seed", "31",
                    "--faults", FAULTS, "-o", str(out), *extra], check=True)


@pytest.fixture(scope="module")
def reference(tmp_path_factory):
    folder = tmp_path_factory.mktemp("set")
    generate(folder / "set.csv", "--metadata", str(folder / "set.json"))
    table = np.loadtxt(folder / "set.csv", delimiter=",")
    with open(folder / "set.json") as f:
        meta = json.load(f)
    return folder, table, meta


@pytest.fixture(autouse=True)
def warnings_are_errors():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        yield


def check_labels(labels, faults, names, meta):
    for k, want in enumerate(meta["records"]):
        assert int(labels["index"][k]) == want["index"]
        assert int(labels["seed"][k]) == want["seed"]
        for name in FREQUENCIES:
            assert float(labels[name][k]) == want[name]
        assert [n for n, on in zip(names, faults[k]) if on] == want["faults"]


def test_hdf5_holds_the_csv_values_and_the_labels(reference):
    folder, table, meta = reference
    generate(folder / "set.h5")
    with h5py.File(folder / "set.h5", "r") as f:
        assert np.array_equal(f["t"][()], table[0])
        assert f["records"].shape == (5, 400)
        assert f["records"].chunks == (1, 400)  # one record is read alone
        assert np.array_equal(f["records"][()], table[1:])
        assert np.array_equal(f["records"][3], table[4])
        assert f["t"].attrs["units"] == "s"
        assert f["records"].attrs["units"] == "1"
        labels = f["labels"][()]
        check_labels(labels, f["faults"][()], list(f["faults"].attrs["names"]), meta)
        assert int(f.attrs["seed"]) == 31
        assert f.attrs["fs"] == 8000
        assert f.attrs["mode"] == "harmonic"
        assert list(f.attrs["faults"]) == meta["settings"]["faults"]


def chars(dataset):
    """The rows of a MATLAB char matrix as texts (MATLAB keeps it transposed, 16 bits a
    character, a row padded with spaces)."""
    codes = np.atleast_2d(dataset[()]).T
    return ["".join(map(chr, row)).rstrip() for row in codes]


def test_matlab_73_holds_the_csv_values_and_the_labels(reference):
    folder, table, meta = reference
    generate(folder / "set.mat")
    with open(folder / "set.mat", "rb") as f:
        header = f.read(128)
    assert header.startswith(b"MATLAB 7.3 MAT-file") and header[124:] == b"\x00\x02IM"
    # A MATLAB 7.3 file is an HDF5 file; MATLAB's matrices come transposed.
    with h5py.File(folder / "set.mat", "r") as f:
        # no stray variable
        assert sorted(f) == ["label_units", "labels", "records", "settings", "t"]
        assert chars(f["label_units"]["bpfo"]) == ["Hz"] and chars(f["label_units"]["seed"]) == ["1"]
        assert f["records"].attrs["MATLAB_class"] == b"double"
        assert f["records"].chunks == (400, 1)  # a record a chunk
        assert np.array_equal(f["t"][()].T[0], table[0])
        assert np.array_equal(f["records"][()].T, table[1:])
        labels = {name: f["labels"][name][()].ravel() for name in ["index", "seed"] + FREQUENCIES}
        settings = f["settings"]
        assert chars(settings["fault_names"]) == FAULT_NAMES
        check_labels(labels, f["labels"]["faults"][()].T, FAULT_NAMES, meta)
        assert int(settings["seed"][()].ravel()[0]) == 31
        assert chars(settings["mode"]) == ["harmonic"]
        assert chars(settings["faults"]) == meta["settings"]["faults"]
        assert chars(settings["t_units"]) == ["s"] and chars(settings["records_units"]) == ["1"]


def test_matlab_7_is_read_whole_by_scipy(reference):
    folder, table, meta = reference
    generate(folder / "set7.mat", "--format", "mat7")
    m = scipy.io.loadmat(folder / "set7.mat")
    assert sorted(k for k in m if not k.startswith("__")) == ["label_units", "labels", "records",
                                                              "settings", "t"]
    assert str(m["label_units"][0, 0]["f_mesh"][0]) == "Hz"
    assert np.array_equal(m["t"].ravel(), table[0])
    assert np.array_equal(m["records"], table[1:])
    settings = m["settings"][0, 0]
    names = [str(n[0]) for n in settings["fault_names"].ravel()]
    assert names == FAULT_NAMES
    assert str(settings["mode"][0]) == "harmonic"
    assert [str(n[0]) for n in settings["faults"].ravel()] == meta["settings"]["faults"]
    assert int(settings["seed"].ravel()[0]) == 31
    assert str(settings["records_units"][0]) == "1"
    labels = m["labels"][0, 0]
    columns = {name: labels[name].ravel() for name in ["index", "seed"] + FREQUENCIES}
    check_labels(columns, labels["faults"], names, meta)


SOXI = shutil.which("soxi")


def test_sounds_are_the_record_scaled_as_their_metadata_says(reference):
    folder, table, _ = reference
    record = table[3]
    for kind in ["float", "pcm24"]:
        sound = folder / f"{kind}.wav"
        generate(sound, "--record", "2", "--wav", kind, "--metadata", str(folder / "w.json"))
        with open(folder / "w.json") as f:
            scale = json.load(f)["records"][0]["wav_scale"]
        assert scale == 0.9 / np.max(np.abs(record))
        rate, samples = scipy.io.wavfile.read(sound)
        assert rate == 8000
        if kind == "float":
            assert samples.dtype == np.float32
            assert np.array_equal(samples, (record * scale).astype(np.float32))
        else:
            # SciPy gives 24-bit samples in the top bytes of 32-bit integers.
            values = samples.astype(np.float64) / 2.0**31
            assert np.max(np.abs(values - record * scale)) <= 2.0**-24
            with wave.open(str(sound)) as w:
                assert (w.getsampwidth(), w.getframerate(), w.getnframes()) == (3, 8000, 400)
                raw = np.frombuffer(w.readframes(400), dtype=np.uint8).reshape(-1, 3)
            ints = (raw[:, 0].astype(np.int32) | raw[:, 1].astype(np.int32) << 8
                    | raw[:, 2].astype(np.int8).astype(np.int32) << 16)
            assert np.array_equal(ints.astype(np.float64) * 256, samples.astype(np.float64))
        with open(sound, "rb") as f:
            assert b"sample = record * " in f.read()
        if SOXI:
            run = subprocess.run([SOXI, str(sound)], capture_output=True, text=True, check=True)
            assert run.stderr == "" and "Sample Rate    : 8000" in run.stdout


OCTAVE = shutil.which("octave-cli")
# Octave 7.3 on Debian 12 prints this at every exit, whatever it ran.
OCTAVE_EXIT_NOISE = "error: ignoring const execution_exception& while preparing to exit"


@pytest.mark.skipif(OCTAVE is None, reason="octave-cli is not installed")
@pytest.mark.parametrize("fmt", ["mat7", "mat"])
def test_octave_loads_both_matlab_formats(reference, fmt):
    folder, table, meta = reference
    generate(folder / f"o-{fmt}.mat", "--format", fmt)
    np.savetxt(folder / "records.txt", table[1:], fmt="%.17g")
    script = f"""
        x = load('{folder}/o-{fmt}.mat');
        r = load('{folder}/records.txt');
        s = x.settings;
        names = s.fault_names;
        if iscell(names), names = char(names); else, names = char(names); end
        printf('vars %s\\n', strjoin(sort(fieldnames(x))', ','));
        printf('records %d\\n', isequal(x.records, r));
        printf('size %d %d\\n', size(x.records));
        printf('mode %s\\n', char(s.mode));
        printf('seed %d\\n', s.seed);
        printf('names %s\\n', strjoin(cellstr(names)', ','));
        printf('faults %d %d\\n', size(x.labels.faults));
    """
    run = subprocess.run([OCTAVE, "-q", "-f", "--eval", script], capture_output=True, text=True,
                         timeout=120)
    noise = [line for line in run.stderr.splitlines() if line.strip() and line != OCTAVE_EXIT_NOISE]
    assert noise == [], run.stderr
    lines = dict(line.split(" ", 1) for line in run.stdout.splitlines())
    assert lines["vars"] == "label_units,labels,records,settings,t"
    assert lines["records"] == "1"
    assert lines["size"] == "5 400"
    assert lines["mode"] == "harmonic"
    assert lines["seed"] == "31"
    assert lines["names"] == ",".join(FAULT_NAMES)
    assert lines["faults"] == f"5 {len(FAULT_NAMES)}"


def test_a_realistic_set_carries_its_draws_and_tacho_in_every_labelled_format(tmp_path):
    args = ["--model", "realistic", "--speed", "ramp", "--f0", "10", "--f-end", "30",
            "--faults", "bpfo,bsf", "--fs", "12000", "--t-max", "0.5", "--records", "3",
            "--seed", "5"]
    subprocess.run([GEN, *args, "-o", str(tmp_path / "r.h5"), "--metadata",
                    str(tmp_path / "r.json")], check=True)
    subprocess.run([GEN, *args, "-o", str(tmp_path / "r.mat"), "--format", "mat7"], check=True)
    with open(tmp_path / "r.json") as f:
        meta = json.load(f)["records"]
    own = ["speed_start", "speed_end", "rate_bpfo", "rate_bpfi", "rate_bsf", "rate_gear"]
    with h5py.File(tmp_path / "r.h5", "r") as f:
        labels = f["labels"][()]
        for k, want in enumerate(meta):
            for name in own:
                assert float(labels[name][k]) == want[name]
            assert list(f["tacho"][k]) == want["tacho"]
        assert f["tacho"].attrs["units"] == "s"
    m = scipy.io.loadmat(tmp_path / "r.mat")["labels"][0, 0]
    for k, want in enumerate(meta):
        assert float(m["rate_bsf"].ravel()[k]) == want["rate_bsf"]
        row = m["tacho"][k]
        assert list(row[~np.isnan(row)]) == want["tacho"]
    # A rolling element strikes twice a spin: its train runs at about twice BSF.
    assert abs(meta[0]["rate_bsf"] / meta[0]["bsf"] - 2) < 0.1


@pytest.mark.parametrize("fmt", ["hdf5", "mat", "mat7"])
def test_components_and_single_precision_in_every_container(tmp_path, fmt):
    args = ["--model", "realistic", "--faults", "bpfo,imbalance,gearbox-dist,noise", "--fs",
            "8000", "--t-max", "0.05", "--records", "4", "--seed", "8", "--vary",
            "severity.bpfo=0:1", "--run-length", "2", "--split", "train=0.5,test=0.5"]
    out = tmp_path / ("s.h5" if fmt == "hdf5" else "s.mat")
    subprocess.run([GEN, *args, "--components", "--format", fmt, "-o", str(out), "--metadata",
                    str(tmp_path / "s.json")], check=True)
    meta = json.loads((tmp_path / "s.json").read_text())
    order = meta["settings"]["components"]
    assert order == ["shaft", "imbalance", "bpfo", "gearbox-dist", "gearbox", "noise"]
    fields = [n.replace("-", "_") for n in order]
    if fmt == "mat7":
        m = scipy.io.loadmat(out)
        records = m["records"]
        parts = [m["components"][0, 0][n] for n in fields]
        split = m["labels"][0, 0]["split"].ravel()
        assert str(m["settings"][0, 0]["records_units"][0]) == "m/s^2"
    else:
        with h5py.File(out, "r") as f:
            mat = fmt == "mat"
            records = f["records"][()].T if mat else f["records"][()]
            group = f["components"]
            if not mat:
                assert [x.decode() if isinstance(x, bytes) else x
                        for x in group.attrs["names"]] == fields
            parts = [group[n][()].T if mat else group[n][()] for n in fields]
            split = f["labels"]["split"][()].ravel() if mat else f["labels"][()]["split"]
            # The realistic machine's records and components are acceleration in m/s^2.
            if mat:
                assert chars(f["settings"]["records_units"]) == ["m/s^2"]
            else:
                assert f["records"].attrs["units"] == "m/s^2"
                assert all(group[n].attrs["units"] == "m/s^2" for n in fields)
    total = np.zeros_like(records)
    for p in parts:  # in their order, from 0: the record bit for bit
        total = total + p
    assert np.array_equal(total, records)
    names = meta["settings"]["splits"]
    assert [names[int(k)] for k in split] == [r["split"] for r in meta["records"]]
    # Single precision: the same records rounded, CSV refused.
    single = tmp_path / ("f.h5" if fmt == "hdf5" else "f.mat")
    subprocess.run([GEN, *args, "--dtype", "float32", "--format", fmt, "-o", str(single)],
                   check=True)
    if fmt == "mat7":
        r32 = scipy.io.loadmat(single)["records"]
    else:
        with h5py.File(single, "r") as f:
            r32 = f["records"][()].T if fmt == "mat" else f["records"][()]
    assert r32.dtype == np.float32 and np.array_equal(r32, records.astype(np.float32))


# A realistic set built for learning on two machines: numbers with their units, whole numbers
# as integers, categories (machine, zone, split) as codes from 0 with their names beside.
LEARNING = ["--model", "realistic", "--machine", "cwru-6205,mfpt-nice", "--faults", "bpfo,noise",
            "--vary", "severity.bpfo=0:1", "--run-length", "2", "--split", "train=0.5,test=0.5",
            "--t-max", "0.05", "--records", "8", "--seed", "5"]
UNITS = {"bpfo": "Hz", "speed": "Hz", "velocity_rms": "mm/s", "rms": "m/s^2", "snr_db": "dB",
         "slip_percent": "%", "kurtosis": "1", "rul_s": None, "run": "1", "seed": "1"}
CATEGORIES = {"zone": ["A", "B", "C", "D"], "machine": ["cwru-6205", "mfpt-nice"],
              "split": ["train", "test"]}


@pytest.fixture(scope="module")
def learning_set(tmp_path_factory):
    folder = tmp_path_factory.mktemp("learning")
    for fmt, name in [("hdf5", "s.h5"), ("mat", "s.mat"), ("mat7", "s7.mat")]:
        subprocess.run([GEN, *LEARNING, "--format", fmt, "-o", str(folder / name), "--metadata",
                        str(folder / "s.json")], check=True)
    return folder, json.loads((folder / "s.json").read_text())


def test_the_metadata_states_units_and_names_its_categories(learning_set):
    _, meta = learning_set
    for name, unit in UNITS.items():
        assert meta["units"].get(name) == unit, name
    assert meta["units"]["tacho"] == "s" and meta["units"]["records"] == "m/s^2"
    assert meta["categories"] == CATEGORIES
    for r in meta["records"]:
        assert r["zone"] in CATEGORIES["zone"] and r["machine"] in CATEGORIES["machine"]
        assert isinstance(r["run"], int) and isinstance(r["group"], int)
    assert {r["machine"] for r in meta["records"]} == set(CATEGORIES["machine"])


@pytest.mark.parametrize("fmt", ["hdf5", "mat", "mat7"])
def test_every_container_states_units_and_codes_categories_from_zero(learning_set, fmt):
    folder, meta = learning_set
    records = meta["records"]
    if fmt == "mat7":
        m = scipy.io.loadmat(folder / "s7.mat")
        labels = {n: m["labels"][0, 0][n].ravel() for n in m["labels"].dtype.names}
        units = {n: str(m["label_units"][0, 0][n][0]) for n in m["label_units"].dtype.names}
        names = {n: [str(x[0]) for x in m["label_categories"][0, 0][n].ravel()]
                 for n in m["label_categories"].dtype.names}
    elif fmt == "mat":
        with h5py.File(folder / "s.mat", "r") as f:
            labels = {n: f["labels"][n][()].ravel() for n in f["labels"] if n != "tacho"}
            units = {n: chars(f["label_units"][n])[0] for n in f["label_units"]}
            names = {n: chars(f["label_categories"][n]) for n in f["label_categories"]}
    else:
        with h5py.File(folder / "s.h5", "r") as f:
            table = f["labels"][()]
            labels = {n: table[n] for n in table.dtype.names}
            units = {n: u for n, u in zip(table.dtype.names, f["labels"].attrs["units"]) if u}
            names = {}
            for n in CATEGORIES:
                # the table's member an enumeration of the names; the column's own dataset
                # named by CF's flags
                enum = h5py.check_enum_dtype(table.dtype[n])
                names[n] = sorted(enum, key=enum.get)
                assert list(f[n].attrs["flag_values"]) == list(range(len(names[n])))
                assert f[n].attrs["flag_meanings"] == " ".join(names[n])
                assert np.array_equal(f[n][()], table[n])
                assert "units" not in f[n].attrs
            for n, unit in UNITS.items():
                if unit is not None and n != "seed":
                    assert f[n].attrs["units"] == unit, n
                    assert np.array_equal(f[n][()], table[n])
    for n, unit in UNITS.items():
        if unit is not None:
            assert units[n] == unit, n
    assert not set(CATEGORIES) & set(units)
    assert names == CATEGORIES
    for n in CATEGORIES:
        assert labels[n].dtype == np.int64, n
        assert [names[n][int(c)] for c in labels[n]] == [r[n] for r in records], n
    for n in ("run", "condition", "group"):
        assert labels[n].dtype == np.int64 and list(labels[n]) == [r[n] for r in records]
    assert list(labels["velocity_rms"]) == [r["velocity_rms"] for r in records]


@pytest.mark.parametrize("engine", ["h5netcdf", "netcdf4"])
def test_xarray_opens_the_hdf5_file_as_it_is(learning_set, engine):
    xr = pytest.importorskip("xarray")
    pytest.importorskip("h5netcdf" if engine == "h5netcdf" else "netCDF4")
    folder, meta = learning_set
    with h5py.File(folder / "s.h5", "r") as f:
        t, records = f["t"][()], f["records"][()]
    with xr.open_dataset(folder / "s.h5", engine=engine) as ds:
        assert ds["records"].dims == ("record", "t")
        assert "t" in ds.coords and np.array_equal(ds["t"].values, t)
        assert list(ds["record"].values) == [r["index"] for r in meta["records"]]
        assert np.array_equal(ds["records"].values, records)
        assert ds["records"].attrs["units"] == "m/s^2" and ds["t"].attrs["units"] == "s"
        assert ds["bpfo"].dims == ("record",) and ds["bpfo"].attrs["units"] == "Hz"
        assert list(ds["bpfo"].values) == [r["bpfo"] for r in meta["records"]]
        zone = ds["zone"]
        words = zone.attrs["flag_meanings"].split()
        assert [words[c] for c in zone.values] == [r["zone"] for r in meta["records"]]
        assert ds["faults"].dims == ("record", "fault")
        assert list(ds["fault"].values) == FAULT_NAMES
        assert ds.attrs["fs"] == meta["settings"]["fs"]
