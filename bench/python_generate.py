"""Times the Python module on a large set: 1000 records of N = 51 200 samples (fs = 51 200
Hz, 1 s) with every fault, made by vibsim.generate on every core (in double and in single
precision, by both machines), and the same set made by
vibsim.dask.generate on a LocalCluster of two worker processes (one thread each): brought
back to this process (compute), kept on the workers (persist), and stored in parallel into
a whole Zarr store (DaskDataSet.to_zarr: records, grid, labels) in Dask chunks of the default
size (about 100 MB: 244 records), beside the generator writing the same set to HDF5 with as
many jobs (VIBSIM_GEN names it; build-release's by default); then the time to read one record
at random from the store and from the HDF5 file. Prints each run and the medians of five."""

import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time

import h5py
import zarr

import dask
import dask.array as da
from dask.distributed import Client, LocalCluster, wait

import vibsim
import vibsim.dask

SET = dict(fs=51200, t_max=1.0, faults=vibsim.FAULTS)
RUNS = 5


def timed(label, work):
    times = []
    for run in range(RUNS):
        start = time.perf_counter()
        work(run)
        times.append(time.perf_counter() - start)
        print(f"{label} run {run + 1}: {times[-1]:.3f} s", flush=True)
    median = statistics.median(times)
    print(f"{label} median: {median:.3f} s", flush=True)
    return median


def main():
    plain = timed("vibsim.generate", lambda run: vibsim.generate(1000, seed=run, **SET))
    # Single precision on every core as double precision: each worker rounds its own records.
    for model in ("ideal", "realistic"):
        for dtype in ("float64", "float32"):
            timed(f"vibsim.generate {model} {dtype}", lambda run: vibsim.generate(
                1000, seed=run, model=model, dtype=dtype, **SET))
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        client.run(lambda: vibsim.generate(1, seed=0))  # the module loaded on every worker

        def persist(run):
            s = vibsim.dask.generate(1000, run, **SET)
            kept = s.records.persist()
            wait(kept)
            del kept

        def compute(run):
            vibsim.dask.generate(1000, run, **SET).records.compute()

        def store(run):
            folder = tempfile.mkdtemp()
            try:
                vibsim.dask.generate(1000, run, **SET).to_zarr(folder + "/s.zarr")
            finally:
                shutil.rmtree(folder)

        kept = timed("dask persist", persist)
        stored = timed("dask to_zarr", store)
        gathered = timed("dask compute", compute)
        folder = tempfile.mkdtemp()
        try:
            gen = os.environ.get("VIBSIM_GEN", "build-release/cli/vibsim-gen")
            faults = ",".join(vibsim.FAULTS)
            written = timed("vibsim-gen --jobs 2 to HDF5", lambda run: subprocess.run(
                [gen, "--fs", "51200", "--t-max", "1", "--faults", faults, "--records", "1000",
                 "--seed", str(run), "--jobs", "2", "-o", folder + "/s.h5"], check=True))
            vibsim.dask.generate(1000, 0, **SET).to_zarr(folder + "/s.zarr")
            store_chunks = zarr.open_group(folder + "/s.zarr", mode="r")["records"].chunks
            reads = {"zarr": [], "hdf5": []}
            for k in random.Random(1).sample(range(1000), 20):
                start = time.perf_counter()
                zarr.open_group(folder + "/s.zarr", mode="r")["records"][k]
                reads["zarr"].append(time.perf_counter() - start)
                start = time.perf_counter()
                with h5py.File(folder + "/s.h5", "r") as f:
                    f["records"][k]
                reads["hdf5"].append(time.perf_counter() - start)
        finally:
            shutil.rmtree(folder)
    print(f"dask on two processes against vibsim.generate: persist {kept / plain:.2f}x, "
          f"to_zarr {stored / plain:.2f}x, compute (410 MB sent back) {gathered / plain:.2f}x")
    print(f"to_zarr against vibsim-gen --jobs 2 to HDF5: {stored / written:.2f}x")
    print(f"one record at random (median of 20, opened each time): Zarr (chunks "
          f"{store_chunks}) {1e3 * statistics.median(reads['zarr']):.2f} ms, HDF5 "
          f"{1e3 * statistics.median(reads['hdf5']):.2f} ms")


if __name__ == "__main__":
    main()
