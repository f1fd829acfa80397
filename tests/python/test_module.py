"""The Python module: the engine's records as NumPy arrays, equal to the generator's files
for the same options and seed, in pieces and on a Dask cluster."""

import json
import os
import re
import subprocess
import sys
import warnings

import numpy as np
import pytest

import vibsim
import vibsim.dask

GEN = os.environ["VIBSIM_GEN"]
SETTINGS = dict(fs=8000, t_max=0.05, faults=("noise", "imbalance", "bpfo", "bpfi", "bsf",
                                             "gearbox-local"), mode="real", f0=31.5)
ARGS = ["--fs", "8000", "--t-max", "0.05", "--faults", "noise,imbalance,bpfo,bpfi,bsf,gearbox-local",
        "--mode", "real", "--f0", "31.5"]


def gen_csv(tmp_path, name, *extra):
    out = tmp_path / name
    subprocess.run([GEN, *ARGS, "--seed", "99", "-o", str(out), *extra], check=True)
    return np.loadtxt(out, delimiter=",", ndmin=2)


def test_records_and_labels_equal_the_generators_files(tmp_path):
    table = gen_csv(tmp_path, "set.csv", "--records", "6", "--metadata", str(tmp_path / "m.json"))
    s = vibsim.generate(6, seed=99, **SETTINGS)
    assert s.records.dtype == np.float64 and s.records.flags["C_CONTIGUOUS"]
    assert np.array_equal(s.t, table[0])
    assert np.array_equal(s.records, table[1:])  # bit for bit
    import json
    meta = json.loads((tmp_path / "m.json").read_text())
    assert s.labels == meta["records"]
    assert s.seed == 99
    assert s.settings["fs"] == 8000 and s.settings["faults"] == list(SETTINGS["faults"])


def test_pieces_and_shards_concatenate_to_the_whole_set(tmp_path):
    whole = vibsim.generate(7, seed=99, **SETTINGS).records
    pieces = [vibsim.generate(n, seed=99, first=k, **SETTINGS).records
              for k, n in [(0, 3), (3, 1), (4, 3)]]
    assert np.array_equal(np.concatenate(pieces), whole)
    shards = [gen_csv(tmp_path, f"s{k}.csv", "--records", "7", "--first", str(k), "--count",
                      str(n))[1:] for k, n in [(0, 2), (2, 5)]]
    assert np.array_equal(np.concatenate(shards), whole)
    t, y, label = vibsim.record(5, 99, **SETTINGS)
    assert np.array_equal(y, whole[5]) and label["index"] == 5
    # The threads change nothing.
    assert np.array_equal(vibsim.generate(7, seed=99, jobs=1, **SETTINGS).records, whole)


@pytest.mark.parametrize("kwargs, says", [
    # The keyword as Python spells it; never the generator's option.
    (dict(fs=999), r"^Parametr fs přijímá celé číslo od 1000 do 204800, zadáno: „999“"),
    (dict(fs=10000.5), r"^Parametr fs přijímá celé číslo .*zadáno: „10000.5“"),
    (dict(faults=("rust",)), "^Parametr faults: neznámá porucha „rust“"),
    (dict(ball_diameter=40), r"\(ball_diameter 40 mm\) musí být menší než roztečný"),
    (dict(fs=5000, faults=("bpfo",)), r"\(fs\) alespoň 7680 Hz"),
    (dict(mode="ideal"), "^Parametr mode přijímá real nebo harmonic"),
    (dict(t_max=1e-5), "^Parametr t_max přijímá"),
    (dict(t_max=float("nan")), "^Parametr t_max přijímá .*zadáno: „nan“"),
    (dict(model="realistic", speed="ramp"), "koncovou frekvenci f_end"),
    (dict(slip=1), r"^Parametr slip platí jen pro realistický stroj \(model realistic\)"),
    (dict(model="realistic", severity={"bpfo": 0.5}), "^Parametr severity dává míru poruše bpfo"),
    (dict(model="realistic", snr=10, faults=()), r"^Parametry šumu \(snr\) .* do faults"),
    (dict(seed=-1), "^Parametr seed přijímá celé číslo od 0"),
    (dict(seed=2**64), "^Parametr seed přijímá .*zadáno: „18446744073709551616“"),
    (dict(jobs=0), "^Parametr jobs přijímá celé číslo od 1"),
    (dict(components=True), r"\(components\) dává jen realistický stroj \(model realistic\)"),
    (dict(machine="cwru-6205", pinion=17, ball_diameter=7), "^Parametr ball_diameter nelze spojit s machine"),
])
def test_bad_values_raise_a_czech_message_that_names_the_keyword(kwargs, says):
    seed = kwargs.pop("seed", 1)
    with pytest.raises(ValueError, match=says) as refused:
        vibsim.generate(2, seed, **kwargs)
    assert "--" not in str(refused.value)
    # A piece of a set that names no record says which keyword is wrong.
    with pytest.raises(ValueError, match="zadáno: records = 0, first = \u22121"):
        vibsim.generate(0, 1, first=-1)


def test_seeds_and_dtypes_are_taken_as_numpy_and_scikit_learn_take_them():
    small = dict(fs=1000, t_max=0.01)
    # A SeedSequence gives its first 64-bit word, a Generator one draw of it.
    sequence = np.random.SeedSequence(5)
    assert vibsim.generate(2, seed=sequence, **small).seed == \
        int(sequence.generate_state(1, np.uint64)[0])
    drawn = int(np.random.default_rng(3).integers(0, 2**64, dtype=np.uint64))
    made = vibsim.generate(2, seed=np.random.default_rng(3), **small)
    assert made.seed == drawn
    assert np.array_equal(made.records, vibsim.generate(2, seed=drawn, **small).records)
    for dtype in (np.float32, "f4", np.dtype("float32")):
        assert vibsim.generate(1, 1, dtype=dtype, **small).records.dtype == np.float32
    # NumPy's whole numbers and a severity in the generator's text.
    realistic = dict(model="realistic", fs=10000, t_max=0.01, faults=("bpfo",))
    a = vibsim.generate(4, 1, run_length=np.int32(2), conditions=np.int64(2),
                        vary={"speed": (20, 30)}, severity="bpfo=0.5", **realistic)
    b = vibsim.generate(4, 1, run_length=2, conditions=2, vary={"speed": (20, 30)},
                        severity={"bpfo": 0.5}, **realistic)
    assert np.array_equal(a.records, b.records)


def test_numpy_numbers_and_none_are_taken_as_plain_settings():
    plain = vibsim.generate(2, seed=3, fs=10000, t_max=0.01, pinion=17)
    numpy = vibsim.generate(np.int64(2), seed=np.uint64(3), fs=np.int64(10000),
                            t_max=np.float64(0.01), pinion=np.array(17), faults=None)
    assert np.array_equal(plain.records, numpy.records)
    assert numpy.settings["faults"] == ["imbalance", "gearbox"]  # the machine's default


@pytest.mark.parametrize("call, error, says", [
    (lambda: vibsim.generate(1, 1, fs=b"10000"), ValueError, "Parametr fs: bajty"),
    (lambda: vibsim.spectrum(np.ones(8), 1000.5), ValueError, "Parametr fs musí být celé"),
    (lambda: vibsim.spectrum(np.array([0.0, np.nan, 1.0]), 1000), ValueError, "NaN"),
    (lambda: vibsim.envelope_spectrum(np.array([0.0, np.inf, 1.0]), 1000, (1, 100)),
     ValueError, "NaN"),
    (lambda: vibsim.envelope_spectrum(np.ones(100), 1000, (-1, 300)), ValueError,
     "nesmí být záporná"),
    (lambda: vibsim.envelope_spectrum(np.ones(100), 1000, (float("nan"), 300)), ValueError,
     "konečná čísla"),
    (lambda: vibsim.generate(1, 1, dtype="int8"), ValueError, "^Parametr dtype přijímá"),
    (lambda: vibsim.generate(2**70, 1), ValueError, "^Parametr records přesahuje největší"),
    (lambda: vibsim.generate(1, 1, model="realistic", severity=3), ValueError,
     "^Parametr severity je slovník"),
    (lambda: vibsim.generate(1, 1, model="realistic", vary={"speed": [20]}), ValueError,
     "^Parametr vary: rozsah parametru speed je dvojice"),
])
def test_bad_calls_are_refused_with_the_right_czech_reason(call, error, says):
    with pytest.raises(error, match=says):
        call()


def test_an_integral_float_is_a_sampling_frequency():
    y = np.sin(np.arange(1000))
    assert np.array_equal(vibsim.spectrum(y, 1000.0)[1], vibsim.spectrum(y, 1000)[1])


def test_a_dask_set_is_checked_on_the_client_and_its_graph_stays_small():

    with pytest.raises(ValueError, match="musí ležet mezi 0 a 999999999"):
        vibsim.dask.generate(10, seed=1, first=10**9 - 5, fs=1000, t_max=0.01)
    with pytest.raises(ValueError, match="zvolte chunk alespoň 100"):
        vibsim.dask.generate(10**6, seed=1, chunk=1, fs=1000, t_max=0.01)
    s = vibsim.dask.generate(10**6, seed=1, fs=1000, t_max=0.005)
    assert s.records.numblocks[0] <= vibsim.dask.MAX_TASKS


def test_a_line_above_half_the_rate_warns_and_the_set_is_still_made():
    with pytest.warns(vibsim.AliasingWarning, match="gearbox až 525 Hz") as caught:
        s = vibsim.generate(2, seed=3, fs=1000)
    assert caught[0].filename == __file__  # the warning points at the caller's line
    assert s.records.shape == (2, 1000)
    assert s.labels[0]["f_mesh"] > 475
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vibsim.generate(1, seed=3, fs=25600)
    # Told once, on the client, as the call's own: not again by every chunk's worker.
    with pytest.warns(vibsim.AliasingWarning) as caught:
        vibsim.dask.generate(10, 3, fs=1000)
    assert [w.filename for w in caught] == [__file__]


REALISTIC = dict(model="realistic", fs=12000, t_max=0.2, faults=("bpfi", "imbalance", "noise"),
                 severity={"bpfi": 0.4}, slip=2, speed="ramp", f_end=40,
                 modes=[((2500, 2800), 0.05, 1), (4100, (0.1, 0.2), 0.5)], snr=10, noise_color="pink")
REALISTIC_ARGS = ["--model", "realistic", "--fs", "12000", "--t-max", "0.2", "--faults",
                  "bpfi,imbalance,noise", "--severity", "bpfi=0.4", "--slip", "2", "--speed",
                  "ramp", "--f-end", "40", "--modes", "2500..2800:0.05:1,4100:0.1..0.2:0.5", "--snr", "10",
                  "--noise-color", "pink"]


def test_the_realistic_machine_takes_every_parameter_as_a_keyword(tmp_path):
    out = tmp_path / "r.csv"
    subprocess.run([GEN, *REALISTIC_ARGS, "--seed", "9", "--records", "3", "-o", str(out)],
                   check=True)
    table = np.loadtxt(out, delimiter=",", ndmin=2)
    s = vibsim.generate(3, seed=9, **REALISTIC)
    assert np.array_equal(s.records, table[1:])
    assert s.settings["model"] == "realistic" and s.settings["severity_bpfi"] == 0.4
    assert s.settings["mode2_zeta"] == 0.1 and s.settings["speed"] == "ramp"
    assert "model" not in vibsim.generate(1, seed=9).settings  # an ideal set, as before
    meta = tmp_path / "r.json"
    subprocess.run([GEN, *REALISTIC_ARGS, "--seed", "9", "--records", "3", "-o", str(out),
                    "--metadata", str(meta)], check=True)
    with open(meta) as f:
        assert s.labels == json.load(f)["records"]  # the draws and the tacho too
    assert s.labels.columns["tacho"].shape == (3,) and len(s.labels[1]["tacho"]) > 0
    # Each record drew its own first mode's frequency and second mode's damping.
    c = s.labels.columns
    assert np.all((c["mode1_f"] >= 2500) & (c["mode1_f"] <= 2800)) and len(set(c["mode1_f"])) == 3
    assert np.all((c["mode2_zeta"] >= 0.1) & (c["mode2_zeta"] <= 0.2))
    assert np.all(c["mode2_f"] == 4100)
    assert np.all(c["mode3_f"] == 0) and s.settings["mode1_f_to"] == 2800


@pytest.mark.parametrize("kwargs, says", [
    (dict(slip=1), "jen pro realistický stroj"),
    (dict(model="realistic", slip=7), "^Parametr slip přijímá"),
    (dict(model="realistic", modes=[(3000, 1.0, 1)]), "poměrný útlum"),
    (dict(model="realistic", modes=[(20000, 0.1, 1)]), "pod polovinou vzorkovací frekvence"),
    (dict(model="realistic", speed="ramp"), "koncovou frekvenci"),
    (dict(model="realistic", severity={"bpfo": 2}), "míru od 0 do 1"),
    (dict(model="realistic", severity={"rust": 0.5}), "neznámá porucha"),
    (dict(model="perfect"), "ideal nebo realistic"),
    (dict(model="realistic", machine_class="V"), "třídu stroje I, II, III nebo IV"),
    # What the labels would state without its being in the records.
    (dict(model="realistic", faults=("bpfo",), snr=5), r"^Parametry šumu \(snr\) platí jen"),
    (dict(model="realistic", faults=("bpfo",), modes=[(3000, 0.1, 0)]), "zisk 0.01 až 100"),
    (dict(model="realistic", faults=("bpfo",), severity={"bpfi": 0.5}), "která není zapnuta"),
    (dict(model="realistic", machine=("cwru-6205", "cwru-6205")), "zadán dvakrát"),
])
def test_bad_realistic_values_raise_the_generators_czech_message(kwargs, says):
    with pytest.raises(ValueError, match=says):
        vibsim.generate(1, seed=1, **kwargs)


@pytest.mark.filterwarnings("ignore::vibsim.AliasingWarning")  # the gear mesh at the ends
def test_every_setting_of_the_table_has_its_range_and_default_in_python():
    # The keywords take the table's ranges: both ends accepted, a step beyond each refused with
    # the keyword named; the machine's defaults are the table's (the realistic ones are the
    # generator's, which the C++ tests hold to the table).
    defaults = vibsim._engine.defaults()
    for row in vibsim._engine.parameters():
        key = row["key"]
        context = dict(t_max=0.005)
        if row["realistic"]:
            context.update(model="realistic", faults=("bpfo", "noise"), fs=204800)
        if key == "f_end":
            context["speed"] = "ramp"
        if key in ("depth", "period"):
            context["speed"] = "fluctuation"
        if key == "ball_diameter":
            context = dict(t_max=0.005, pitch_diameter=500)
        if key == "pitch_diameter":
            context = dict(t_max=0.005, ball_diameter=1)
        if key == "t_max":
            context = {}
        step = 1 if row["integer"] else 10.0 ** -row["decimals"]
        cast = int if row["integer"] else float
        for ok in (row["min"], row["max"]):
            vibsim.generate(1, seed=1, **{**context, key: cast(ok)})
        for bad in (row["min"] - step, row["max"] + step):
            with pytest.raises(ValueError, match=key):
                vibsim.generate(1, seed=1, **{**context, key: cast(round(bad, 6))})
        if not row["realistic"]:
            assert defaults[key] == row["default"], key


def test_every_setting_of_the_tables_is_a_keyword_of_generate_its_stub_and_its_docstring():
    import inspect
    import pathlib
    stub = pathlib.Path(vibsim.__file__).with_name("__init__.pyi").read_text()
    keywords = inspect.signature(vibsim.generate).parameters
    rows = {row["key"]: row for row in vibsim._engine.parameters()}
    for key in list(rows) + list(vibsim._engine.choices()):
        assert key in keywords, key
        assert re.search(r"^ {8}[\w, ]*\b%s\b[\w, ]*: " % key, vibsim.generate.__doc__, re.M), key
        assert re.search(r"\b%s: " % key, stub), key
    for key, row in rows.items():
        kind = "int" if row["integer"] else "float"
        assert re.search(r"\b%s: Optional\[%s\]|\b%s: %s" % (key, kind, key, kind), stub), key
    # The docstring states each range as the table has it, no placeholder left.
    assert "@" not in vibsim.generate.__doc__.replace("@FAULTS@", "")
    assert "0 to 5 %, default 1" in vibsim.generate.__doc__


def test_labels_are_columns_shown_as_the_metadatas_dicts():
    s = vibsim.generate(1000, seed=4, fs=1000, t_max=0.005, faults=("imbalance",))
    columns = s.labels.columns
    assert sum(c.nbytes for c in columns.values()) == 1000 * (8 * 9 + len(vibsim.FAULTS))
    assert s.labels[999]["index"] == 999 and s.labels[-1] == s.labels[999]
    assert s.labels[3]["faults"] == ["imbalance"] and s.labels[3]["bpfo"] == columns["bpfo"][3]
    assert s.labels[10:12] == [s.labels[10], s.labels[11]]
    with pytest.raises(IndexError):
        s.labels[1000]


def test_a_set_too_large_for_the_address_space_raises_memory_error():
    # In a child with an address-space limit of 1.5 GB: 10^7 short records do not fit.
    code = ("import resource, vibsim\n"
            "resource.setrlimit(resource.RLIMIT_AS, (1500 << 20, 1500 << 20))\n"
            "try:\n"
            "    vibsim.generate(10**7, seed=1, fs=1000, t_max=0.005, faults=())\n"
            "except MemoryError as e:\n"
            "    print('MemoryError:', e)\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "MemoryError: Sada (záznamů: 10000000" in done.stdout


def test_spectra_of_a_record():
    fs = 1000
    y = np.sin(2 * np.pi * 50 * np.arange(1000) / 999 * (999 / fs))
    f, a = vibsim.spectrum(y, fs)
    assert f[0] == 0 and f[-1] == pytest.approx(fs / 2, abs=1)
    assert abs(f[np.argmax(a)] - 50) <= 1
    # A 1 kHz carrier switched on and off 40 times a second: the envelope shows 40 Hz.
    t = np.arange(20000) / 20000
    y = np.sin(2 * np.pi * 3000 * t) * (1 + np.sign(np.sin(2 * np.pi * 40 * t)))
    f, a = vibsim.envelope_spectrum(y, 20000, (2000, 4000))
    assert abs(f[1 + np.argmax(a[1:])] - 40) <= 1
    with pytest.raises(ValueError, match="Dolní mez pásma"):
        vibsim.envelope_spectrum(y, 20000, (4000, 2000))


def test_a_local_cluster_of_two_processes_makes_the_same_array(tmp_path):
    import dask
    import dask.array as da
    from dask.distributed import Client, LocalCluster

    expected = vibsim.generate(9, seed=99, **SETTINGS)
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster):
        s = vibsim.dask.generate(9, 99, chunk=4, **SETTINGS)
        assert s.records.chunks[0] == (4, 4, 1)
        records, labels = dask.compute(s.records, s.labels)
        assert np.array_equal(records, expected.records)
        assert labels == expected.labels
        s.to_zarr(str(tmp_path / "set.zarr"))  # on the cluster's workers
    assert np.array_equal(da.from_zarr(str(tmp_path / "set.zarr"), "records").compute(),
                          expected.records)
    # The whole set: records a chunk each, the grid, the labels and what the set is.
    import zarr
    g = zarr.open_group(str(tmp_path / "set.zarr"), mode="r")
    # Zarr chunks of about 4 MB that divide the Dask chunks of 4 records: 4 records each.
    assert g["records"].chunks == (4, expected.records.shape[1])
    assert g["records"].compressor is None
    assert np.array_equal(g["t"][:], expected.t)
    assert g.attrs["fs"] == SETTINGS["fs"] and g.attrs["seed"] == "99"
    assert g.attrs["records_units"] == "1" and g.attrs["t_units"] == "s"
    assert g.attrs["settings"]["faults"] == list(expected.settings["faults"])
    for name, column in expected.labels.columns.items():
        assert np.array_equal(g["labels"][name][:], column), name
    # Each label's unit, in the group and on its column.
    assert g.attrs["units"] == expected.units and g["labels"]["bpfo"].attrs["units"] == "Hz"
    # Any scheduler: the same on threads.
    assert np.array_equal(s.records.compute(scheduler="threads"), expected.records)
    with pytest.raises(ValueError, match="semínko"):
        vibsim.dask.generate(9, None, **SETTINGS)


def test_the_module_works_from_a_fresh_install(tmp_path):
    build = os.environ["VIBSIM_BUILD"]
    subprocess.run(["cmake", "--install", build, "--prefix", str(tmp_path)], check=True,
                   stdout=subprocess.DEVNULL)
    found = [root for root, _, files in os.walk(tmp_path) if "__init__.py" in files
             and os.path.basename(root) == "vibsim"]
    assert len(found) == 1
    # Under the default prefix the package lands where this interpreter looks.
    if sys.prefix == "/usr":
        where = os.path.join("/usr/local", os.path.relpath(os.path.dirname(found[0]), tmp_path))
        assert where in sys.path
    env = dict(os.environ, PYTHONPATH=os.path.dirname(found[0]))
    out = subprocess.run([sys.executable, "-c",
                          "import vibsim; print(vibsim.__file__); "
                          "print(vibsim.generate(2, seed=1, fs=1000, t_max=0.01).records.shape)"],
                         env=env, check=True, capture_output=True, text=True, cwd=tmp_path).stdout
    assert out.splitlines()[0].startswith(str(tmp_path))
    assert out.splitlines()[1] == "(2, 10)"


def test_units_indicators_and_the_severity_zone():
    fs = 25600
    t = np.arange(fs) / fs
    # 4.0 mm/s RMS at 25 Hz, as acceleration.
    w = 2 * np.pi * 25
    a = 4.0e-3 * np.sqrt(2) * w * np.cos(w * t)
    i = vibsim.indicators(a, fs)
    assert abs(i["velocity_rms"] - 4.0) < 0.01
    assert abs(i["crest"] - np.sqrt(2)) < 1e-9 and abs(i["kurtosis"] - 1.5) < 1e-9
    assert vibsim.severity_zone(i["velocity_rms"], "I") == "C"
    assert vibsim.severity_zone(i["velocity_rms"], "III") == "B"
    assert vibsim.severity_zone(4.5) == "D"  # on a boundary: the higher zone
    v = vibsim.velocity(a, fs)
    assert np.allclose(v, 4.0 * np.sqrt(2) * np.sin(w * t), atol=1e-9)
    d = vibsim.displacement(np.cos(2 * np.pi * 100 * t), fs)
    assert np.isclose(np.max(np.abs(d)), 1e6 / (2 * np.pi * 100) ** 2)
    for call, says in [(lambda: vibsim.severity_zone(1.0, "V"), "Třída stroje"),
                       (lambda: vibsim.severity_zone(-1.0), "nezáporné"),
                       (lambda: vibsim.velocity(a, fs, f_lo=20000), "Dolní mezní frekvence")]:
        with pytest.raises(ValueError, match=says):
            call()
    # A realistic set's labels: each record's velocity, zone and indicators, in m/s^2.
    s = vibsim.generate(2, seed=3, model="realistic", faults=("imbalance",),
                        severity={"imbalance": 1.0}, machine_class="II", fs=fs, t_max=1.0)
    assert s.settings["machine_class"] == "II"
    c = s.labels.columns
    assert np.all(c["zone"] == "D") and np.all(c["velocity_rms"] >= 7.1)
    again = vibsim.indicators(s.records[0], fs)
    assert np.isclose(c["velocity_rms"][0], again["velocity_rms"])
    assert np.isclose(c["kurtosis"][0], again["kurtosis"]) and np.isclose(c["rms"][0], again["rms"])


def _peer(name):
    """A NumPy/SciPy peer of the engine's from bench/, written apart from it."""
    import importlib.util
    path = os.path.join(os.path.dirname(__file__), "..", "..", "bench", name + ".py")
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_the_kurtogram_is_the_published_algorithm_and_finds_the_resonance():
    # Impacts at 37 Hz ringing a 5 kHz mode, under noise of twice their RMS.
    fs, n = 25600, 2**16
    rng = np.random.default_rng(5)
    t = np.arange(n) / fs
    y = np.zeros(n)
    w = 2 * np.pi * 5000
    for t0 in np.arange(0.01, t[-1], 1 / 37):
        s = t - t0
        on = (s >= 0) & (s < 0.01)
        y[on] += np.exp(-0.05 * w * s[on]) * np.sin(w * s[on])
    y += 2 * np.sqrt(np.mean(y**2)) * rng.standard_normal(n)
    k = vibsim.kurtogram(y, fs, level=6)
    # The same map as SciPy's filters, lfilter and slicing give it.
    peer = _peer("kurtogram_peer").kurtogram(y, 6)
    assert [lv for lv, _ in peer] == pytest.approx(list(k["levels"]))
    for (_, row), ours in zip(peer, k["rows"]):
        assert np.allclose(row, ours, rtol=0, atol=1e-9)
    b = k["best"]
    assert abs(b["centre"] - 5000) < b["bandwidth"] / 2 and b["kurtosis"] > 1
    assert k["map"].shape == (12, 192)
    assert np.all(k["map"][-1].reshape(64, 3) == np.array(k["rows"][-1])[:, None])
    with pytest.raises(ValueError, match="úroveň kurtogramu"):
        vibsim.kurtogram(y[:4096], fs, level=7)


def test_the_analysts_views_of_a_run_up():
    fs = 12800
    # A realistic run-up from 10 to 30 Hz with an unbalanced shaft: in orders one line at 1x.
    s = vibsim.generate(1, seed=4, model="realistic", faults=("imbalance",), f0=10.0,
                        speed="ramp", f_end=30.0, fs=fs, t_max=8.0)
    y, tacho = s.records[0], np.asarray(s.labels.columns["tacho"][0])
    orders, amp = vibsim.order_spectrum(y, fs, tacho, per_turn=32)
    assert abs(orders[np.argmax(amp[1:]) + 1] - 1.0) < 1e-9
    f, plain = vibsim.spectrum(y, fs)
    assert plain.max() < 0.5 * amp.max()  # the plain spectrum smears the line over 10-30 Hz
    average, turns = vibsim.tsa(y, fs, tacho, ratio=1.0, per_turn=64)
    assert average.shape == (64,) and turns == len(tacho) - 1
    # An off-bin sine through the flat-top window reads its amplitude.
    t = np.arange(fs) / fs
    f, a = vibsim.spectrum(3 * np.sin(2 * np.pi * 1000.3 * t), fs, window="flattop")
    assert abs(a.max() / 3 - 1) < 1e-3
    t, fr, sg = vibsim.spectrogram(y, fs, length=1024, overlap=0.5)
    assert sg.shape == (len(t), 513) and fr[1] == fs / 1024
    q, c = vibsim.cepstrum(y, fs)
    assert len(q) == len(c) == len(y) // 2 + 1
    for call, says in [(lambda: vibsim.spectrum(y, fs, window="kaiser"), "okno spektra"),
                       (lambda: vibsim.spectrogram(y, fs, overlap=1.0), "překrytí"),
                       (lambda: vibsim.order_spectrum(y, fs, tacho[::-1]), "rostoucí"),
                       (lambda: vibsim.tsa(y, fs, tacho, ratio=0), "převod")]:
        with pytest.raises(ValueError, match=says):
            call()


SMALL_REALISTIC = dict(model="realistic", fs=8000, t_max=0.05)


def test_a_catalogue_machine_sets_its_bearing_and_its_sets_rate_and_speed():
    m = vibsim.MACHINES["cwru-6205"]
    assert (m["rolling_elements"], m["ball_diameter"], m["pitch_diameter"]) == (9, 7.94, 39.04)
    assert m["rates"] == (12000, 48000) and m["rpm"][0] == 1797
    s = vibsim.generate(1, seed=2, machine="cwru-6205", t_max=0.05)
    assert s.settings["ball_diameter"] == 7.94 and s.settings["fs"] == 12000
    assert s.settings["f0"] == pytest.approx(1797 / 60)
    label = s.labels[0]
    assert label["bpfo"] / label["f0c"] == pytest.approx(m["published"]["bpfo"], abs=1e-4)
    # Decimal diameters without a machine; whole ones are the set of every earlier version.
    exact = vibsim.generate(1, seed=2, ball_diameter=7.94, pitch_diameter=39.04, t_max=0.05)
    assert exact.labels[0]["bpfo"] / exact.labels[0]["f0c"] == pytest.approx(3.5848, abs=1e-4)
    whole = vibsim.generate(2, seed=2, ball_diameter=8.0, pitch_diameter=40, t_max=0.05)
    assert np.array_equal(whole.records, vibsim.generate(2, seed=2, t_max=0.05).records)
    with pytest.raises(ValueError, match=r"^Parametr ball_diameter nelze spojit s machine"):
        vibsim.generate(1, machine="cwru-6205", ball_diameter=8)


@pytest.mark.parametrize("extra", [
    dict(faults=("bpfo", "imbalance", "noise")),
    dict(faults=("bsf", "gearbox-local", "misalignment-angular", "noise"), speed="ramp",
         f_end=40.0, noise_color="pink"),
    dict(faults=("bpfi", "ftf"), speed="fluctuation", mode="real"),
])
def test_components_sum_to_the_record_bit_for_bit(extra):
    s = vibsim.generate(3, seed=12, components=True, **SMALL_REALISTIC, **extra)
    names = list(s.components)
    assert names[0] == "shaft" and ("noise" in names) == ("noise" in extra["faults"])
    assert all(v.shape == s.records.shape for v in s.components.values())
    assert np.array_equal(sum(s.components.values()), s.records)
    # Each part is its own: a fault's component is not the record's (and not zero).
    assert all(np.abs(v).max() > 0 for v in s.components.values())
    plain = vibsim.generate(3, seed=12, **SMALL_REALISTIC, **extra).records
    assert np.allclose(plain, s.records, rtol=0, atol=1e-12 * np.abs(plain).max())


def test_a_learning_set_in_python_is_the_generators(tmp_path):
    learning = dict(faults=("bpfo", "bpfi", "noise"), vary={"severity.bpfi": (0, 1), "snr": (0, 20)},
                    run_length=4, degradation={"fault": "bpfo", "onset": 0.25},
                    split={"train": 0.5, "test": 0.5}, group_by="run")
    s = vibsim.generate(16, seed=31, **SMALL_REALISTIC, **learning)
    meta = tmp_path / "m.json"
    subprocess.run([GEN, "--model", "realistic", "--fs", "8000", "--t-max", "0.05", "--faults",
                    "bpfo,bpfi,noise", "--vary", "severity.bpfi=0:1,snr=0:20", "--run-length", "4",
                    "--degradation", "bpfo,onset=0.25", "--split", "train=0.5,test=0.5",
                    "--group-by", "run", "--records", "16", "--seed", "31", "-o",
                    str(tmp_path / "s.csv"), "--metadata", str(meta)], check=True)
    assert s.labels == json.loads(meta.read_text())["records"]
    frame = s.labels_frame()
    assert len(frame) == 16 and frame["fault_bpfo"].all() and not frame["fault_bsf"].any()
    assert set(frame["split"]) == {"train", "test"}
    assert frame.groupby("run")["split"].nunique().max() == 1  # a run in one part
    assert list(frame["rul_s"][:4]) == [1800.0, 1200.0, 600.0, 0.0]
    # Counts are whole numbers, categories pandas' categoricals of their names.
    assert frame["run"].dtype == np.int64 and list(frame["run"][:5]) == [0, 0, 0, 0, 1]
    assert list(frame["split"].cat.categories) == ["train", "test"]
    assert list(frame["zone"].cat.categories) == ["A", "B", "C", "D"]
    assert list(frame["zone"].astype(str)) == list(s.labels.columns["zone"])
    assert frame.attrs["units"]["rul_s"] == "s" and frame.attrs["units"]["velocity_rms"] == "mm/s"
    pieces = [vibsim.generate(n, seed=31, first=f, **SMALL_REALISTIC, **learning) for f, n in ((0, 5), (5, 11))]
    assert np.array_equal(np.vstack([p.records for p in pieces]), s.records)
    single = vibsim.generate(16, seed=31, dtype="float32", **SMALL_REALISTIC, **learning)
    assert single.records.dtype == np.float32
    assert np.array_equal(single.records, s.records.astype(np.float32))
    with pytest.raises(ValueError, match=r"^Parametr vary"):
        vibsim.generate(2, **SMALL_REALISTIC, vary={"speed": (40, 20)})


def test_the_readmes_learning_example_shows_what_a_leaky_split_hides():
    script = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "learning_example.py")
    out = subprocess.run([sys.executable, script], check=True, capture_output=True,
                         text=True).stdout
    grouped, leaky = [float(line.split("přesnost ")[1].split()[0]) for line in out.splitlines()]
    assert grouped < leaky - 0.2  # the runs' own fingerprints, learnt by the leaky split


def test_the_type_stubs_name_every_keyword_of_the_functions():
    import ast
    import inspect
    stub = os.path.join(os.path.dirname(vibsim.__file__), "__init__.pyi")
    if not os.path.exists(stub):  # the package as the build lays it out has its source's
        stub = os.path.join(os.path.dirname(__file__), "..", "..", "python", "vibsim",
                            "__init__.pyi")
    tree = ast.parse(open(stub, encoding="utf-8").read())
    typed = {f.name: [a.arg for a in f.args.args + f.args.kwonlyargs] +
             ([f.args.kwarg.arg] if f.args.kwarg else [])
             for f in tree.body if isinstance(f, ast.FunctionDef)}
    for name in vibsim.__all__:
        obj = getattr(vibsim, name)
        if inspect.isfunction(obj):
            assert typed[name] == list(inspect.signature(obj).parameters), name


def test_a_learning_set_in_pieces_on_dask_and_record_by_record_is_the_whole():
    learning = dict(SMALL_REALISTIC, faults=("bpfo", "noise"), vary={"snr": (0, 20)},
                    run_length=3, split={"train": 0.5, "val": 0.25, "test": 0.25},
                    dtype="float32")
    whole = vibsim.generate(12, seed=4, **learning)
    lazy = vibsim.dask.generate(12, 4, chunk=5, **learning)
    assert lazy.records.dtype == np.float32
    assert np.array_equal(lazy.records.compute(scheduler="synchronous"), whole.records)
    t, y, label = vibsim.record(7, 4, **learning)
    assert np.array_equal(y, whole.records[7]) and label == whole.labels[7]
    with pytest.raises(ValueError, match="components"):
        vibsim.dask.generate(4, 1, components=True, **SMALL_REALISTIC)


def test_the_settings_state_only_the_severities_that_apply():
    # Faults switched off have no severity; one that each run draws is in the labels only.
    s = vibsim.generate(2, 1, model="realistic", fs=10000, t_max=0.01,
                        faults=("bpfo", "imbalance"), severity={"imbalance": 0.4},
                        vary={"severity.bpfo": (0.1, 0.9)})
    severities = {k: v for k, v in s.settings.items() if k.startswith("severity_")}
    assert severities == {"severity_imbalance": 0.4}
    assert s.settings["vary_severity_bpfo_lo"] == 0.1
    assert "severity_bpfo" in s.labels_frame().columns


def test_a_set_streams_in_pieces_and_serves_as_a_dataset():
    small = dict(fs=1000, t_max=0.02, faults=("imbalance", "noise"))
    whole = vibsim.generate(10, 5, **small)
    pieces = list(vibsim.iter_records(10, 5, block=4, **small))
    assert [p.records.shape[0] for p in pieces] == [4, 4, 2]
    assert np.array_equal(np.vstack([p.records for p in pieces]), whole.records)
    assert [l for p in pieces for l in p.labels] == list(whole.labels)
    d = vibsim.RecordDataset(10, 5, **small)
    assert len(d) == 10
    y, label = d[7]
    assert y.dtype == np.float32 and np.array_equal(y, whole.records[7].astype(np.float32))
    # The label as a loader batches it: the seed as text, the faults as 0/1 over FAULTS.
    want = whole.labels[7]
    assert label["seed"] == str(want["seed"]) and label["bpfo"] == want["bpfo"]
    assert [n for n, on in zip(vibsim.FAULTS, label["faults"]) if on] == want["faults"]
    assert d[-1][1]["index"] == 9
    with pytest.raises(IndexError):
        d[10]
    with pytest.raises(ValueError, match="^Parametr seed"):
        vibsim.RecordDataset(10, None, **small)
    with pytest.raises(ValueError, match="^Parametr fs"):
        vibsim.RecordDataset(10, 1, fs=10)
    try:  # PyTorch's own loader with two workers, where Debian's python3-torch is installed
        import torch.utils.data
    except ImportError:
        return
    loader = torch.utils.data.DataLoader(d, batch_size=5, num_workers=2)
    batches = list(loader)
    assert np.array_equal(np.vstack([b[0].numpy() for b in batches]),
                          whole.records.astype(np.float32))
    assert [int(i) for b in batches for i in b[1]["index"]] == list(range(10))
    assert np.array_equal(np.vstack([b[1]["faults"].numpy() for b in batches]),
                          whole.labels.columns["faults"])
    # A realistic set's labels, with their names and the zone, batch too.
    real = vibsim.RecordDataset(4, 5, **SMALL_REALISTIC)
    zones = [z for b in torch.utils.data.DataLoader(real, batch_size=2) for z in b[1]["zone"]]
    assert zones == list(vibsim.generate(4, 5, **SMALL_REALISTIC).labels.columns["zone"])


@pytest.mark.parametrize("analysis, args, stack", [
    (vibsim.spectrum, (), "tuple"),
    (vibsim.spectrum, ("hann",), "tuple"),
    (vibsim.envelope_spectrum, ((100, 400),), "tuple"),
    (vibsim.cepstrum, (), "tuple"),
    (vibsim.spectrogram, (64,), "tuple"),
    (vibsim.velocity, (), "array"),
    (vibsim.displacement, (), "array"),
    (vibsim.indicators, (), "dict"),
    (vibsim.kurtogram, (2,), "list"),
])
def test_every_analysis_takes_a_batch_of_records_along_an_axis(analysis, args, stack):
    batch = np.random.default_rng(4).standard_normal((3, 512))
    one = [analysis(row, 1000, *args) for row in batch]
    for data, axis in ((batch, -1), (batch.T, 0)):
        many = analysis(data, 1000, *args, axis=axis)
        if stack == "tuple":  # the shared axes once, the values a row a record
            for i in range(len(one[0]) - 1):
                assert np.array_equal(many[i], one[0][i])
            assert np.array_equal(many[-1], np.stack([o[-1] for o in one]))
        elif stack == "array":
            assert np.array_equal(many, np.stack(one))
        elif stack == "dict":
            assert all(np.array_equal(many[k], [o[k] for o in one]) for k in one[0])
        else:
            assert [m["best"] for m in many] == [o["best"] for o in one]


def test_the_readmes_detection_study_runs_and_shows_what_the_methods_can_do():
    script = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "detection_study.py")
    out = subprocess.run([sys.executable, script, "--small"], check=True, capture_output=True,
                         text=True).stdout
    rows = {}
    for line in out.splitlines():
        cells = [c.strip() for c in line.strip("|").split("|")]
        if line.startswith("|") and len(cells) >= 5 and not cells[0].startswith("-"):
            try:
                rows[tuple(cells[:-4])] = [float(c) for c in cells[-4:]]
            except ValueError:
                pass  # a header
    # The plain spectrum, the fixed band's envelope, the kurtogram's, pre-whitening.
    assert all(0 <= x <= 1 for r in rows.values() for x in r)
    assert rows[("bpfo", "0.05")][0] == 0  # the plain spectrum misses a small defect
    assert rows[("bpfo", "1")][2] >= 0.75 and rows[("bpfo", "1")][3] >= 0.75
    assert rows[("bpfo", "1")][2] > rows[("bpfo", "0.05")][2]  # it grows with the severity
    assert max(rows[("zdravé záznamy (plané poplachy)",)]) <= 0.25
    # A mode outside the default band: the fixed band finds less than the kurtogram.
    outside = rows[("mód 7 kHz mimo pásmo",)]
    assert outside[1] < outside[2]


def test_a_set_as_xarray_with_its_units_and_categories(tmp_path):
    xr = pytest.importorskip("xarray")
    learning = dict(faults=("bpfo", "noise"), vary={"severity.bpfo": (0, 1)}, run_length=2,
                    split={"train": 0.5, "test": 0.5})
    s = vibsim.generate(6, seed=4, components=True, **SMALL_REALISTIC, **learning)
    assert s.units["records"] == "m/s^2" and s.units["velocity_rms"] == "mm/s"
    assert s.units["bpfo"] == "Hz" and s.units["tacho"] == "s" and "zone" not in s.units
    assert s.categories == {"zone": ("A", "B", "C", "D"), "machine": ("vlastní",),
                            "split": ("train", "test")}
    ds = s.to_xarray()
    assert ds["records"].dims == ("record", "t")
    assert np.shares_memory(ds["records"].values, s.records)  # not copied
    assert ds["records"].attrs["units"] == "m/s^2" and ds["t"].attrs["units"] == "s"
    assert list(ds["record"].values) == list(range(6))
    assert ds["bpfo"].attrs["units"] == "Hz"
    assert list(ds["zone"].values) == list(s.labels.columns["zone"])
    assert ds["zone"].attrs["categories"] == ["A", "B", "C", "D"]
    assert ds["run"].dtype == np.int64
    assert bool(ds["faults"].sel(fault="bpfo").all()) and not bool(ds["faults"].sel(fault="bsf").any())
    total = sum(ds["component_" + name] for name in s.settings["components"])
    assert np.array_equal(total.values, s.records)
    assert ds.attrs["seed"] == 4 and ds.attrs["fs"] == 8000
    # The generator's HDF5 file of the same set, as xarray opens it: the same values.
    h5 = tmp_path / "s.h5"
    subprocess.run([GEN, "--model", "realistic", "--fs", "8000", "--t-max", "0.05", "--faults",
                    "bpfo,noise", "--vary", "severity.bpfo=0:1", "--run-length", "2", "--split",
                    "train=0.5,test=0.5", "--records", "6", "--seed", "4", "-o", str(h5)],
                   check=True)
    pytest.importorskip("h5netcdf")
    with xr.open_dataset(h5, engine="h5netcdf") as f:
        assert np.array_equal(f["records"].values, ds["records"].values)
        assert np.array_equal(f["t"].values, ds["t"].values)
        for name in ("bpfo", "velocity_rms", "run", "snr_db"):
            assert np.array_equal(f[name].values, ds[name].values), name
            assert f[name].attrs["units"] == ds[name].attrs["units"], name
        words = f["split"].attrs["flag_meanings"].split()
        assert [words[c] for c in f["split"].values] == list(ds["split"].values)


def test_channels_are_the_generators_and_label_the_arrays(tmp_path):
    # Records x channels x samples, equal to the generator's CSV blocks (numpy skips the lines
    # that name them) and its HDF5 file; the drive end's vertical is the record without channels.
    asked = ["de-h", "de-v", "nde-a", "tacho"]
    kw = dict(SMALL_REALISTIC, faults=("imbalance-couple", "bpfo", "noise"))
    s = vibsim.generate(3, seed=21, channels=asked, **kw)
    assert s.records.shape == (3, 4, len(s.t)) and s.records.flags["C_CONTIGUOUS"]
    assert s.channels == tuple(asked)
    assert s.units["channel.tacho"] == "V" and s.units["channel.de-h"] == "m/s^2"
    assert np.array_equal(s.records[:, 1], vibsim.generate(3, seed=21, **kw).records)
    assert np.array_equal(vibsim.generate(3, seed=21, channels="de-h,de-v,nde-a,tacho", **kw).records,
                          s.records)
    out = tmp_path / "c.csv"
    subprocess.run([GEN, "--model", "realistic", "--fs", str(kw["fs"]), "--t-max", str(kw["t_max"]),
                    "--faults", ",".join(kw["faults"]), "--seed", "21", "--records", "3",
                    "--channels", ",".join(asked), "-o", str(out)], check=True)
    table = np.loadtxt(out, delimiter=",", comments="#", ndmin=2)
    assert np.array_equal(table[1:].reshape(3, 4, -1), s.records)
    x = s.to_xarray()
    assert x["records"].dims == ("record", "channel", "t")
    assert list(x["channel"].values) == asked
    assert "DataSet(3 records x 4 channels x" in repr(s)
    assert vibsim.CHANNELS == ("de-h", "de-v", "de-a", "nde-h", "nde-v", "nde-a", "tacho")
    # On Dask and in Zarr, in pieces of two records, the same array; a learning set too.
    d = vibsim.dask.generate(3, 21, chunk=2, channels=asked, **kw)
    assert d.channels == tuple(asked)
    assert np.array_equal(d.records.compute(), s.records)
    import zarr
    d.to_zarr(tmp_path / "c.zarr")
    z = zarr.open_group(str(tmp_path / "c.zarr"), mode="r")
    assert np.array_equal(z["records"][:], s.records) and z.attrs["channels"] == asked
    learning = vibsim.generate(4, seed=5, channels="all", run_length=2, vary={"speed": (20, 30)},
                               **kw)
    assert learning.records.shape[1] == 7
    assert np.array_equal(learning.records[:, 1],
                          vibsim.generate(4, seed=5, run_length=2, vary={"speed": (20, 30)},
                                          **kw).records)
    with pytest.raises(ValueError, match="neznámý kanál „up“"):
        vibsim.generate(1, seed=1, channels=["up"], **kw)
    with pytest.raises(ValueError, match="má jen realistický stroj"):
        vibsim.generate(1, seed=1, channels=["nde-v"])
