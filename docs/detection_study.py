"""How often four classical methods find a bearing defect in the realistic machine's records:
outer race, inner race and rolling element at three severities, the background from -10 to
15 dB SNR, the structure's mode inside the window's default envelope band (3 kHz in 2-4 kHz)
or outside it (7 kHz), with and without a gear pair whose mesh harmonic stands on the mode.

    PYTHONPATH=build/python python3 docs/detection_study.py [--records N] [--picture FILE]

The methods, as an analyst applies them (Randall and Antoni's tutorial, MSSP 25, 2011; Smith
and Randall's benchmark of the public 6205 data, MSSP 64-65, 2015):
- "spektrum": the plain amplitude spectrum;
- "obálka 2-4 kHz": the envelope spectrum of the window's default band;
- "kurtogram": the squared envelope spectrum of the fast kurtogram's best band;
- "bělení + SES": cepstral pre-whitening (the spectrum's magnitude set to one, its phase
  kept), then the squared envelope spectrum of the whole band.
A method finds the defect when its spectrum's largest value within two bins of the defect's
frequency (BPFO, BPFI; for a rolling element BSF or 2 x BSF) stands THRESHOLD times above the
median of the bins around it (6 to 60 bins away). Healthy records of each condition give the
false alarms.

--small makes a few records of a few conditions, for the tests.
"""
import argparse
import itertools

import numpy as np

import vibsim

FS, T_MAX, F0 = 25600, 1.0, 25.0
FAULTS = ("bpfo", "bpfi", "bsf")
SEVERITIES = (0.05, 0.3, 1.0)
SNRS = (-10, -5, 0, 5, 10, 15)
# (name, the mode's frequency, pinion teeth of a gear pair whose mesh harmonic stands on it)
CONDITIONS = (("mód 3 kHz v pásmu", 3000.0, None), ("mód 3 kHz v pásmu, převodovka", 3000.0, 40),
              ("mód 7 kHz mimo pásmo", 7000.0, None),
              ("mód 7 kHz mimo pásmo, převodovka", 7000.0, 70))
METHODS = ("spektrum", "obálka 2-4 kHz", "kurtogram", "bělení + SES")
THRESHOLD = 4.0
DEFAULT_BAND = (2000.0, 4000.0)


def found(f, a, targets):
    """Whether a line stands at any of the target frequencies."""
    df = f[1] - f[0]
    for target in targets:
        k = int(round(target / df))
        if k + 60 >= len(a):
            continue
        peak = a[max(1, k - 2):k + 3].max()
        around = np.concatenate([a[max(1, k - 60):max(1, k - 5)], a[k + 6:k + 61]])
        if peak > THRESHOLD * np.median(around):
            return True
    return False


def whitened(y):
    """Cepstral pre-whitening: the real cepstrum kept at quefrency 0 only, which leaves the
    spectrum's phase on a unit magnitude."""
    spectrum = np.fft.rfft(y)
    return np.fft.irfft(spectrum / np.maximum(np.abs(spectrum), 1e-300), len(y))


def methods(y):
    """Each method's spectrum of one record, in METHODS' order."""
    yield vibsim.spectrum(y, FS)
    yield vibsim.envelope_spectrum(y, FS, DEFAULT_BAND)
    best = vibsim.kurtogram(y, FS)["best"]
    lo = max(1.0, best["centre"] - best["bandwidth"] / 2)
    hi = min(FS / 2 - 1.0, best["centre"] + best["bandwidth"] / 2)
    yield vibsim.envelope_spectrum(y, FS, (lo, hi), squared=True)
    yield vibsim.envelope_spectrum(whitened(y), FS, (10.0, FS / 2 - 10.0), squared=True)


def targets(label, fault):
    if fault == "bsf":
        return (label["bsf"], 2 * label["bsf"])
    return (label[fault],)


def detection(fault, severity, snr, mode, pinion, records, seed):
    """The share of records in which each method finds the defect (fault None: healthy
    records, where any of the three defects' lines counts as a false alarm)."""
    faults = ["imbalance", "gearbox", "noise"]
    settings = dict(model="realistic", fs=FS, t_max=T_MAX, f0=F0, snr=snr,
                    modes=[(mode, 0.106, 1.0)])
    if pinion:
        faults.append("gearbox-dist")
        settings["pinion"] = pinion
    if fault:
        faults.insert(0, fault)
        settings["severity"] = {fault: severity}
    s = vibsim.generate(records, seed=seed, faults=faults, **settings)
    hits = np.zeros(len(METHODS))
    for y, label in zip(s.records, s.labels):
        for m, (f, a) in enumerate(methods(y)):
            lines = [t for x in ([fault] if fault else FAULTS) for t in targets(label, x)]
            hits[m] += found(f, a, lines)
    return hits / records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", type=int, default=8)
    parser.add_argument("--small", action="store_true")
    parser.add_argument("--picture")
    args = parser.parse_args()
    snrs, conditions, records = SNRS, CONDITIONS, args.records
    if args.small:
        snrs, conditions, records = (-10, 15), CONDITIONS[::2], 2
    seeds = itertools.count(1000)
    # rate[fault][severity][condition][snr] -> per method
    rate = {f: {s: {c[0]: {} for c in conditions} for s in SEVERITIES} for f in FAULTS}
    false_alarm = {c[0]: {} for c in conditions}
    for (name, mode, pinion), snr in itertools.product(conditions, snrs):
        false_alarm[name][snr] = detection(None, 0, snr, mode, pinion, records, next(seeds))
        for fault, severity in itertools.product(FAULTS, SEVERITIES):
            rate[fault][severity][name][snr] = detection(fault, severity, snr, mode, pinion,
                                                         records, next(seeds))

    print(f"Záznamů v každé buňce: {records}; práh {THRESHOLD:g} x medián okolí.\n")
    print("Podíl nalezených vad po metodách, průměr přes podmínky a odstupy "
          f"{min(snrs)} až {max(snrs)} dB:\n")
    print("| vada | míra | " + " | ".join(METHODS) + " |")
    print("|---|---|" + "---|" * len(METHODS))
    for fault, severity in itertools.product(FAULTS, SEVERITIES):
        cells = np.mean([v for c in rate[fault][severity].values() for v in c.values()], axis=0)
        print(f"| {fault} | {severity:g} | " + " | ".join(f"{x:.2f}" for x in cells) + " |")
    print("\nPodíl nalezených vad po podmínkách (všechny vady a míry):\n")
    print("| podmínka | " + " | ".join(METHODS) + " |")
    print("|---|" + "---|" * len(METHODS))
    for name, _, _ in conditions:
        cells = np.mean([rate[f][s][name][snr] for f in FAULTS for s in SEVERITIES
                         for snr in snrs], axis=0)
        print(f"| {name} | " + " | ".join(f"{x:.2f}" for x in cells) + " |")
    cells = np.mean([v for c in false_alarm.values() for v in c.values()], axis=0)
    print("| zdravé záznamy (plané poplachy) | " + " | ".join(f"{x:.2f}" for x in cells) + " |")
    print("\nPodíl nalezených vad po odstupu (všechny vady, míry a podmínky):\n")
    print("| SNR [dB] | " + " | ".join(METHODS) + " |")
    print("|---|" + "---|" * len(METHODS))
    for snr in snrs:
        cells = np.mean([rate[f][s][c[0]][snr] for f in FAULTS for s in SEVERITIES
                         for c in conditions], axis=0)
        print(f"| {snr} | " + " | ".join(f"{x:.2f}" for x in cells) + " |")

    if args.picture:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, axes = plt.subplots(1, 3, figsize=(12, 3.6), sharey=True)
        for ax, fault in zip(axes, FAULTS):
            for m, method in enumerate(METHODS):
                curve = [np.mean([rate[fault][s][c[0]][snr][m] for s in SEVERITIES
                                  for c in conditions]) for snr in snrs]
                ax.plot(snrs, curve, marker="o", label=method)
            ax.set_title({"bpfo": "vnější kroužek", "bpfi": "vnitřní kroužek",
                          "bsf": "valivé těleso"}[fault])
            ax.set_xlabel("odstup signálu od šumu [dB]")
            ax.grid(alpha=0.3)
        axes[0].set_ylabel("podíl nalezených vad")
        axes[0].legend(fontsize=8)
        fig.tight_layout()
        fig.savefig(args.picture, dpi=110)


if __name__ == "__main__":
    main()
