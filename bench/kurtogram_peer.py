#!/usr/bin/env python3
"""The fast kurtogram written the NumPy/SciPy way, as a peer for the C++ engine's.

The published algorithm (J. Antoni, "Fast computation of the kurtogram for the detection of
transient faults", MSSP 21 (2007) 108-124) as its Python users write it: the quasi-analytic
filters from scipy.signal.firwin (a 17-tap lowpass with cut-off 0.4 of Nyquist shifted to fs/8
and 3 fs/8, a 25-tap one with 2/3 of that cut-off shifted to the centres of the three thirds),
each band filtered by scipy.signal.lfilter and decimated by slicing, the upper half turned back
to positive frequencies by (-1)^(m+1), the kurtosis of each band's complex envelope past its
filter's transient, the thirds of level k (level k + log2 3) from every level but the last.
The same filters, tree and kurtosis as the engine's, so that its map is the engine's.

Run as a script: prints "Kurtogram/<N> <median ms>" for N = 51 200 and 1 000 000.
Imported: kurtogram(x, level) gives the rows of the map, as lists from the lowest band up.
"""
import sys
import time

import numpy as np
from scipy.signal import firwin, lfilter


def _shifted(proto, centre):
    return proto * np.exp(2j * np.pi * centre * np.arange(len(proto)))


TWO = firwin(17, 0.4)
THREE = firwin(25, 0.4 * 2 / 3)
HALVES = (_shifted(TWO, 1 / 8), _shifted(TWO, 3 / 8))
THIRDS = tuple(_shifted(THREE, (2 * j + 1) / 12) for j in range(3))


def _kurtosis(c):
    c = c - c.mean()
    p = np.abs(c) ** 2
    m2 = p.mean()
    if not m2 > 0:
        return 0.0
    return (p * p).mean() / m2**2 - (3.0 if np.isrealobj(c) else 2.0)


def kurtogram(x, level):
    """Rows of (level, [kurtosis of each band]) sorted by level."""
    rows = []
    bands = [np.asarray(x, dtype=float)]
    depth = 0
    while True:
        skip = 0 if depth == 0 else len(TWO) - 1
        rows.append((depth, [_kurtosis(b[skip:]) for b in bands]))
        if depth == level:
            break
        thirds, halves = [], []
        for b in bands:
            if depth + 2 <= level:
                for h in THIRDS:
                    c = lfilter(h, 1, b)[2::3][: len(b) // 3]
                    thirds.append(_kurtosis(c[len(h) - 1 :]))
            a = lfilter(HALVES[0], 1, b)[1::2][: len(b) // 2]
            d = lfilter(HALVES[1], 1, b)[1::2][: len(b) // 2]
            d = d * (-1.0) ** (np.arange(len(d)) + 1)
            halves += [a, d]
        if thirds:
            rows.append((depth + np.log2(3), thirds))
        bands = halves
        depth += 1
    rows.sort(key=lambda r: r[0])
    return rows


def main():
    rng = np.random.default_rng(1)
    for n in (51200, 1000000):
        x = rng.standard_normal(n)
        times = []
        for _ in range(7 if n < 10**6 else 3):
            start = time.perf_counter()
            kurtogram(x, 6)
            times.append(time.perf_counter() - start)
        print(f"Kurtogram/{n} {1000 * float(np.median(times)):.3f}")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
