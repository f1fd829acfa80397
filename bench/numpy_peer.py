#!/usr/bin/env python3
"""The cycle of VibSim written the NumPy way, as a peer for the speed of the C++ engine.

One cycle with every fault on: time grid, jittered shaft frequency, shaft wave, noise,
imbalance, parallel and angular misalignment, outer-race, inner-race and rolling-element
impact trains (modulated as the engine models them), cage lines, distributed and local gear
faults, the gear wave, and the amplitude spectrum. The model is the engine's; the random
numbers are NumPy's own (this is a peer for the time, not for the values). Each sine is one
vectorised np.sin over the grid, each impact train one vectorised placement per pulse sample.

Prints one line per case: "Cycle/<mode>/<N> <median ms>".
"""
import sys
import time

import numpy as np

TWO_PI = 2.0 * np.pi


def harmonic(t, tones):
    out = np.zeros_like(t)
    for f, a in tones:
        if f != 0.0 and a != 0.0:
            out += a * np.sin(TWO_PI * f * t)
    return out


def pulse_length(fs, duration):
    dt = 1.0 / fs
    return max(0, int(np.ceil((duration - dt) / dt)))


def impact_train(n, fs, s0, period, pulse):
    out = np.zeros(n)
    k_len = len(pulse)
    if period == 0 or k_len == 0:
        return out
    shift = (k_len - 1) // 2
    impulses = np.arange(s0, n, period)
    for k in range(k_len):
        idx = impulses + k - shift
        idx = idx[(idx >= 0) & (idx < n)]
        out[idx] += pulse[k]
    return out


def period_of(fs, f, n):
    return max(1, min(int(np.rint(fs / f)), max(n, 1)))


def cycle(fs, t_max, f0, real, rng):
    n = int(fs * t_max)
    t = np.linspace(0.0, t_max, n)
    f0c = f0 * rng.uniform(0.95, 1.05)
    shaft = np.sin(TWO_PI * f0c * t)
    y = shaft.copy()
    y += rng.standard_normal(n)

    elements, d, p, theta = 9, 0.008, 0.040, 0.0
    r = d / p * np.cos(np.radians(theta))
    ftf = f0c / 2 * (1 - r)
    bsf = f0c / 2 * (p / d) * (1 - r * r)
    bpfo = elements * f0c / 2 * (1 - r)
    bpfi = elements * f0c / 2 * (1 + r)
    pinion, gear = 20, 40
    f_gear = f0c * pinion / gear
    f_mesh = f0c * pinion

    y += harmonic(t, [(f0c, rng.uniform(0.85, 1.1)), (2 * f0c, rng.uniform(0.3, 0.5))])
    y += harmonic(t, [(f0c, rng.uniform(0.05, 0.1)), (2 * f0c, rng.uniform(1.9, 2.5)),
                      (3 * f0c, rng.uniform(0.3, 0.5))])
    y += harmonic(t, [(f0c, rng.uniform(0.2, 0.4)), (2 * f0c, rng.uniform(1.4, 1.7)),
                      (3 * f0c, rng.uniform(0.7, 0.9))])

    dt = 1.0 / fs
    tau = np.arange(pulse_length(fs, 0.005)) * dt
    pulse = np.sin(TWO_PI * 3000.0 * tau) * np.exp(-2000.0 * tau)

    g = rng.uniform(0.85, 1.15)
    y += 3.3 * impact_train(n, fs, 1, period_of(fs, bpfo, n), pulse)
    if not real:
        y += harmonic(t, [(bpfo, g * 0.6), (2 * bpfo, g * 0.6), (3 * bpfo, g * 0.4),
                          (4 * bpfo, g * 0.2)])

    train = impact_train(n, fs, 1, period_of(fs, bpfi, n), pulse)
    y += 10.0 * (0.7 * (1.0 + 0.75 * shaft) * (0.7 * train))
    if not real:
        y += harmonic(t, [(h * bpfi + k * f0c, a * s)
                          for h, a in zip((1, 2, 3), (1.2, 0.7, 0.4))
                          for k, s in zip((-2, -1, 0, 1, 2), (0.2, 0.5, 1.0, 0.5, 0.2))])

    train = impact_train(n, fs, 1, period_of(fs, bsf, n), -pulse)
    cage = np.sin(TWO_PI * ftf * t)
    y += 10.0 * (0.7 * (1.0 + 0.75 * cage) * (0.7 * train))
    if not real:
        y += harmonic(t, [(h * bsf + k * ftf, a * s)
                          for h, a in zip((1, 2, 3, 4), (1.2, 0.9, 0.7, 0.5))
                          for k, s in zip((-1, 0, 1), (0.4, 1.0, 0.4))])

    g = rng.uniform(0.85, 1.15)
    y += harmonic(t, [(ftf, g * 1.2), (2 * ftf, g * 1.1), (3 * ftf, g * 0.9),
                      (4 * ftf, g * 0.7)])
    y += harmonic(t, [(f_mesh + k * f0c, a)
                      for k, a in zip(range(-3, 4), (0.2, 0.4, 0.6, 0.0, 0.6, 0.4, 0.2))])
    gear_tau = np.arange(pulse_length(fs, 0.0003)) * dt
    gear_pulse = np.sin(TWO_PI * 2000.0 * gear_tau)
    s0 = int(np.rint(0.25 * fs / f_mesh))
    y += 2.0 * impact_train(n, fs, s0, period_of(fs, f_gear, n), gear_pulse)
    y += harmonic(t, [(f_gear, 0.6), (f_mesh, 1.0)])

    mag = np.abs(np.fft.rfft(y)) * 2.0 / n
    freqs = np.arange(n // 2 + 1) * fs / n
    return y, freqs, mag


def median_ms(fs, t_max, real, repetitions):
    rng = np.random.default_rng(42)
    cycle(fs, t_max, 25.0, real, rng)  # warm up
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        cycle(fs, t_max, 25.0, real, rng)
        times.append((time.perf_counter() - start) * 1000.0)
    return float(np.median(times))


def main():
    cases = [(51200, 1.0), (100000, 10.0)]
    for mode in ("harmonic", "real"):
        for fs, t_max in cases:
            n = int(fs * t_max)
            reps = 15 if n < 200000 else 5
            print(f"Cycle/{mode}/{n} {median_ms(fs, t_max, mode == 'real', reps):.2f}")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
