"""Times the module's analysis calls on one record of Gaussian noise, 51 200 and 10^6
samples: spectrum, envelope spectrum, kurtogram (level 6) and spectrogram, each called again
and again on the same record as a user's loop over a set calls them. Prints the median of
each (bench/synthesis_bench's Spectrum, EnvelopeSpectrum, Kurtogram and Spectrogram time the
engine's own objects on the same sizes)."""

import statistics
import time

import numpy as np

import vibsim

FS = 51200


def median_ms(work, repeat):
    work()  # the first call plans
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return 1e3 * statistics.median(times)


def main():
    for n, repeat in ((51200, 200), (1000000, 20)):
        y = np.random.default_rng(1).standard_normal(n)
        calls = {
            "spectrum": lambda: vibsim.spectrum(y, FS),
            "envelope_spectrum": lambda: vibsim.envelope_spectrum(y, FS, (2000, 4000)),
            "kurtogram": lambda: vibsim.kurtogram(y, FS, 6),
            "spectrogram": lambda: vibsim.spectrogram(y, FS, 2048, 0.75),
        }
        for name, work in calls.items():
            print(f"{name} n={n}: {median_ms(work, repeat):.3f} ms", flush=True)


if __name__ == "__main__":
    main()
