"""A fault classifier trained on a synthetic set: its accuracy on a split that keeps each run
in one part, against a leaky split of the same records (records of one run in both parts).

    PYTHONPATH=build/python python3 docs/learning_example.py
"""
import numpy as np

import vibsim

CLASSES = {"zdravý": (), "bpfo": ("bpfo",), "bpfi": ("bpfi",), "bsf": ("bsf",)}
COMMON = dict(model="realistic", machine="cwru-6205", mode="real", t_max=0.5, run_length=10,
              vary={"speed": (25, 30), "resonance": (2000, 5000), "snr": (5, 20),
                    "slip": (0.5, 2.0), "load-zone": (0.3, 0.8)},
              split={"train": 0.7, "test": 0.3}, group_by="run")


def features(s):
    """Log energy in 32 bands of the amplitude spectrum up to 6 kHz, less its mean: what a
    quick model is often given, and where a run's own resonance and speed show."""
    rows = []
    for y in s.records:
        f, a = vibsim.spectrum(y, s.settings["fs"])
        e = np.log([np.sum(b ** 2) + 1e-30 for b in np.array_split(a[(f > 0) & (f < 6000)], 32)])
        rows.append(e - e.mean())
    return np.array(rows)


def one_nearest_neighbour(x_train, y_train, x_test):
    d = ((x_test[:, None, :] - x_train[None, :, :]) ** 2).sum(axis=2)
    return y_train[d.argmin(axis=1)]


x, y, part = [], [], []
for label, faults in enumerate(CLASSES.values()):
    vary = dict(COMMON["vary"])
    if faults:  # each run its own, mostly slight, defect
        vary["severity." + faults[0]] = (0.05, 0.3)
    s = vibsim.generate(200, seed=100 + label, faults=faults + ("noise",),
                        **{**COMMON, "vary": vary})
    frame = s.labels_frame()
    x.append(features(s))
    y += [label] * len(frame)
    part += list(frame["split"])
x, y, part = np.vstack(x), np.array(y), np.array(part)

grouped = part == "train"
leaky = np.random.default_rng(0).random(len(y)) < grouped.mean()  # records, not runs
for title, train in (("po bězích (--split, --group-by run)", grouped),
                     ("prosakující (náhodně po záznamech)", leaky)):
    guess = one_nearest_neighbour(x[train], y[train], x[~train])
    print(f"{title}: přesnost {np.mean(guess == y[~train]):.3f} "
          f"({(~train).sum()} testovacích záznamů)")
