"""The generator's data files read the way a user reads them in Python: HDF5 and MATLAB 7.3
with h5py, the sound with SciPy; every value equals the CSV file of the same options and
seed, and the labels equal the JSON metadata."""

import json
import os
import subprocess

import h5py
import numpy as np
import pytest
import scipy.io.wavfile

GEN = os.environ["VIBSIM_GEN"]
FAULTS = "noise,imbalance,bpfo,bpfi,bsf,ftf,gearbox-dist,gearbox-local"
FREQUENCIES = ["f0c", "bpfo", "bpfi", "bsf", "ftf", "f_gear", "f_mesh"]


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
        labels = f["labels"][()]
        check_labels(labels, f["faults"][()], list(f["faults"].attrs["names"]), meta)
        assert int(f.attrs["seed"]) == 31
        assert f.attrs["fs"] == 8000
        assert f.attrs["mode"] == "harmonic"
        assert list(f.attrs["faults"]) == meta["settings"]["faults"]


def test_matlab_file_holds_the_csv_values_and_the_labels(reference):
    folder, table, meta = reference
    generate(folder / "set.mat")
    # A MATLAB 7.3 file is an HDF5 file; MATLAB's matrices come transposed.
    with h5py.File(folder / "set.mat", "r") as f:
        assert f["records"].attrs["MATLAB_class"] == b"double"
        assert np.array_equal(f["t"][()].T[0], table[0])
        assert np.array_equal(f["records"][()].T, table[1:])
        labels = {name: f["labels"][name][()].ravel() for name in ["index", "seed"] + FREQUENCIES}
        names = ["".join(chr(c) for c in f[ref][()].ravel())
                 for ref in f["settings"]["fault_names"][()].ravel()]
        check_labels(labels, f["labels"]["faults"][()].T, names, meta)
        assert int(f["settings"]["seed"][()].ravel()[0]) == 31


def test_sound_is_the_record_scaled_to_a_peak_of_nine_tenths(reference):
    folder, table, _ = reference
    generate(folder / "set.wav", "--record", "2")
    rate, samples = scipy.io.wavfile.read(folder / "set.wav")
    assert rate == 8000
    assert samples.dtype == np.float32
    record = table[3]
    scale = 0.9 / np.max(np.abs(record))
    assert np.max(np.abs(samples)) == pytest.approx(0.9, abs=1e-6)
    assert np.allclose(samples, record * scale, rtol=0, atol=1e-7)
