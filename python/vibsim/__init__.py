"""VibSim: synthetic vibration signals of a rotating machine with faults.

A shaft on a rolling bearing drives a gear pair; any set of faults can be switched on
(imbalance, parallel and angular misalignment, outer-race, inner-race, rolling-element and
cage defects, distributed and local gear faults, noise). The records are made by the same
C++ engine as the VibSim window and the ``vibsim-gen`` generator, from the same per-record
seeds: the same settings and seed give the very same values here, in ``vibsim-gen``'s files
and on a Dask cluster (``vibsim.dask``).

    >>> import vibsim
    >>> s = vibsim.generate(100, seed=7, fs=51200, faults=("bpfo", "noise"))
    >>> s.records.shape, s.labels[0]["bpfo"]

Functions: ``generate`` (a set, or a piece of one), ``record`` (one record), ``spectrum``
(the amplitude spectrum as the window shows it), ``envelope_spectrum`` (the spectrum of the
envelope in a band), ``velocity`` and ``displacement`` (an acceleration record integrated),
``indicators`` (RMS, peak, crest factor, kurtosis, overall velocity) and ``severity_zone``
(the zone of the vibration-severity standard). Bad values raise ``ValueError`` with the
generator's (Czech) message.
"""

import collections.abc
import textwrap
import warnings

from . import _engine

__version__ = _engine.version

#: The fault switches by name, in the order of the labels' and files' fault columns.
FAULTS = _engine.fault_names
# The measuring points a record may hold (``generate(channels=...)``): the drive end's bearing
# by the coupling and the far end's by the gear pair, each horizontal, vertical and axial, and
# the tacho's pulse a revolution.
CHANNELS = _engine.channel_names

__all__ = ["DataSet", "Labels", "generate", "record", "iter_records", "RecordDataset", "spectrum",
           "envelope_spectrum", "FAULTS", "CHANNELS", "samples", "AliasingWarning", "velocity", "displacement", "indicators",
           "severity_zone", "kurtogram", "spectrogram", "order_spectrum", "cepstrum", "tsa",
           "MACHINES"]


class AliasingWarning(UserWarning):
    """A line of a switched-on fault lies above half the sampling frequency: the record shows
    it folded to another frequency, while its label keeps the true one (the message, in Czech,
    names the faults and their lines)."""


class Labels(collections.abc.Sequence):
    """The labels of a set's records, kept as columns so that a large set's labels cost what
    their numbers cost.

    ``labels[k]`` is record k's label as the dict that ``vibsim-gen --metadata`` writes
    (``index``, ``seed``, ``f0c``, ``bpfo``, ... and the names of its ``faults``); a slice is
    a ``Labels`` again; ``labels.columns`` holds the NumPy arrays: ``index``, ``seed``, each
    frequency and ``faults`` (records x ``vibsim.FAULTS``, 1 where the component is in the
    record), e.g. ``labels.columns["bpfo"]`` for every record's BPFO.
    """

    __slots__ = ("columns",)

    def __init__(self, columns):
        self.columns = columns

    def __len__(self):
        return len(self.columns["index"])

    def __getitem__(self, k):
        c = self.columns
        if isinstance(k, slice):
            return Labels({name: column[k] for name, column in c.items()})
        label = {"index": int(c["index"][k]), "seed": int(c["seed"][k])}
        # The frequencies, and a realistic set's own draws and its tacho pulses.
        for name, column in c.items():
            if name in ("index", "seed", "faults"):
                continue
            kind = getattr(column, "dtype", None)
            kind = kind.kind if kind is not None else "O"
            label[name] = ([float(x) for x in column[k]] if name == "tacho"
                           else str(column[k]) if kind == "U"
                           else int(column[k]) if kind in "iu" else float(column[k]))
        label["faults"] = [name for name, on in zip(FAULTS, c["faults"][k]) if on]
        return label

    def __eq__(self, other):
        if not isinstance(other, collections.abc.Sequence) or isinstance(other, str):
            return NotImplemented
        return len(self) == len(other) and all(a == b for a, b in zip(self, other))

    def __repr__(self):
        return f"Labels({len(self)} records)"

    @staticmethod
    def concatenate(pieces):
        """The labels of several pieces of a set, one after another."""
        import numpy
        pieces = list(pieces)
        if not pieces:
            raise ValueError("Není co spojit: žádný díl sady.")
        return Labels({name: numpy.concatenate([p.columns[name] for p in pieces])
                       for name in pieces[0].columns})


class DataSet:
    """Records of a set with what they are.

    Attributes:
        t: the time grid in seconds (N samples, from 0 to t_max).
        records: a C-contiguous float64 array, records x N; row k is record ``first + k``.
            With channels asked for, records x channels x N (``channels`` names them).
        channels: the names of the channels along the records' second axis (of
            ``vibsim.CHANNELS``), () when none was asked for; ``units["channel.NAME"]`` is
            each one's unit.
        labels: a ``Labels``, one dict a record, equal to the records of ``vibsim-gen
            --metadata``: its ``index`` in the set, its own ``seed``, the jittered shaft
            frequency ``f0c`` and the characteristic frequencies ``bpfo``, ``bpfi``, ``bsf``,
            ``ftf``, ``f_gear``, ``f_mesh`` in Hz, and the names of the components it contains
            (``faults``); ``labels.columns`` holds them as NumPy arrays.
        seed: the set's seed (drawn when none was given).
        settings: the settings the set was made with, by name.
        units: the unit of ``t``, of ``records`` and of every number of the labels, by name
            (UDUNITS' spelling, as the files state it: "Hz", "mm/s", "m/s^2", "s", "1" for
            none).
        categories: each category column's names (a learning set's ``machine`` and
            ``split``, a realistic set's ``zone``), in the order of their codes 0, 1, ... in
            the binary files; the labels give the names themselves.
    """

    __slots__ = ("t", "records", "labels", "seed", "settings", "components", "units",
                 "categories", "channels")

    def __init__(self, t, records, labels, seed, settings, components=None, units=None,
                 categories=None):
        self.t = t
        self.records = records
        self.labels = labels
        self.seed = seed
        self.settings = settings
        self.components = components if components is not None else {}
        self.units = units if units is not None else {}
        self.categories = categories if categories is not None else {}
        self.channels = tuple(settings.get("channels", ()))

    def labels_frame(self):
        """The labels as a pandas DataFrame, a row a record: ``index``, ``seed``, every number
        of the labels (with a set built for learning its ``run``, ``condition``, ``machine``,
        the drawn values, ``elapsed_s`` and ``rul_s``, ``group`` and ``split``), and for each
        fault of ``vibsim.FAULTS`` a column ``fault_NAME`` of booleans; a realistic set's
        ``tacho`` holds each record's pulses as an array. ``run``, ``condition`` and ``group``
        are whole numbers; ``machine`` (by the catalogue's name), ``zone`` ("A" to "D",
        ordered) and ``split`` (by the part's name) are pandas categoricals of
        ``categories``; each column's unit is in ``frame.attrs["units"]``. Needs pandas."""
        try:
            import pandas
        except ImportError as e:
            raise ImportError("DataSet.labels_frame() potřebuje knihovnu pandas "
                              "(Debian: apt install python3-pandas; jinak pip install "
                              "pandas).") from e
        c = self.labels.columns
        data = {name: column for name, column in c.items() if name != "faults"}
        # Categories as pandas' categoricals of their names (the machine by the catalogue's
        # name, the zone by its letter, ordered, the split by its part).
        for name, names in self.categories.items():
            if name in data:
                data[name] = pandas.Categorical(data[name], categories=list(names),
                                                ordered=name == "zone")
        for j, name in enumerate(FAULTS):
            data["fault_" + name] = c["faults"][:, j].astype(bool)
        frame = pandas.DataFrame(data)
        frame.attrs["units"] = dict(self.units)
        return frame

    def to_xarray(self):
        """The set as an ``xarray.Dataset``, as xarray opens the set's HDF5 file: ``records``
        along ``record`` (each record's index) and ``t`` (s), both coordinates; every label
        column a variable along ``record`` with its unit in ``attrs["units"]`` (a category
        by its names, which ``attrs["categories"]`` lists in the order of their codes);
        ``faults`` along ``record`` and ``fault`` (booleans); each component as
        ``component_NAME``; the settings, the seed, the program and its version as the
        attributes. The arrays are shared, not copied. Needs xarray."""
        try:
            import xarray
        except ImportError as e:
            raise ImportError("DataSet.to_xarray() potřebuje knihovnu xarray (Debian: apt "
                              "install python3-xarray; jinak pip install xarray).") from e
        c = self.labels.columns
        coords = {"record": ("record", c["index"], {"units": "1"}),
                  "t": ("t", self.t, {"units": "s"}),
                  "fault": ("fault", list(FAULTS))}
        dims = ("record", "t")
        if self.channels:
            dims = ("record", "channel", "t")
            coords["channel"] = ("channel", list(self.channels),
                                 {"units": [self.units["channel." + c] for c in self.channels]})
        data = {"records": (dims, self.records, {"units": self.units.get("records", "1")})}
        for name, column in c.items():
            if name in ("index", "faults"):
                continue
            attrs = ({"categories": list(self.categories[name])} if name in self.categories
                     else {"units": self.units.get(name, "1")})
            data[name] = ("record", column, attrs)
        data["faults"] = (("record", "fault"), c["faults"].astype(bool))
        for name, part in self.components.items():
            data["component_" + name] = (("record", "t"), part,
                                         {"units": self.units.get("records", "1")})
        attrs = dict(self.settings, seed=self.seed, program="vibsim", version=__version__)
        return xarray.Dataset(data, coords=coords, attrs=attrs)

    def __repr__(self):
        if self.channels:
            return (f"DataSet({self.records.shape[0]} records x {len(self.channels)} channels x "
                    f"{self.records.shape[2]} samples, seed={self.seed}, "
                    f"fs={self.settings['fs']}, faults={self.settings['faults']})")
        return (f"DataSet({self.records.shape[0]} records x {self.records.shape[1]} samples, "
                f"seed={self.seed}, fs={self.settings['fs']}, faults={self.settings['faults']})")


def _plain(name, value):
    """A setting as the engine takes it: a NumPy scalar or 0-d array is the number it holds;
    bytes are no number and no text."""
    if isinstance(value, (bytes, bytearray, memoryview)):
        raise ValueError(f"Parametr {name}: bajty ({bytes(value)!r}) nejsou číslo ani text; "
                         f"zadejte číslo nebo text.")
    if getattr(value, "shape", None) == () and hasattr(value, "item"):
        return value.item()
    return value


def _whole(name, value):
    """A whole number, also when given as an integral float (10000.0) or a NumPy scalar."""
    value = _plain(name, value)
    if isinstance(value, float) and value.is_integer():
        return int(value)
    if isinstance(value, bool) or not isinstance(value, int):
        raise ValueError(f"Parametr {name} musí být celé číslo, zadáno: {value!r}.")
    return value


#: The realistic machine's keywords (the generator's options of the same names); None is the
#: generator's default.
REALISTIC = ("model", "slip", "load_zone", "impact_cv", "outer_angle", "speed_spread",
             "bearing_kind", "modes", "speed", "f_end", "depth", "period", "severity", "snr",
             "noise_color", "machine_class")


def _realistic(values):
    out = {}
    for name, value in values.items():
        value = _plain(name, value)
        if value is None:
            continue
        if name == "severity" and not isinstance(value, str):  # a text is the generator's
            if not isinstance(value, collections.abc.Mapping):
                raise ValueError(f"Parametr severity je slovník poruch a jejich měr, např. "
                                 f"{{'bpfo': 0.4}}, nebo text 'bpfo=0.4', zadáno: {value!r}.")
            value = {str(k): _plain(name, v) for k, v in value.items()}
        elif name == "modes":
            value = [tuple(tuple(_plain(name, y) for y in x) if isinstance(x, (tuple, list))
                           else _plain(name, x) for x in mode) for mode in value]
        out[name] = value
    return out


def _settings(f0, fs, t_max, rolling_elements, ball_diameter, pitch_diameter, contact_angle,
              pinion, gear, faults, mode, **realistic):
    values = {"f0": f0, "fs": fs, "t_max": t_max, "rolling_elements": rolling_elements,
              "ball_diameter": ball_diameter, "pitch_diameter": pitch_diameter,
              "contact_angle": contact_angle, "pinion": pinion, "gear": gear, "mode": mode}
    settings = {name: _plain(name, value) for name, value in values.items()}
    # None, as for every other setting: the machine's default (the realistic one adds its
    # background to the generator's faults).
    faults = _plain("faults", faults)
    if isinstance(faults, str):
        faults = [faults] if faults else []
    settings["faults"] = None if faults is None else tuple(_plain("faults", f) for f in faults)
    settings.update(_realistic(realistic))
    return settings


def _learning(vary, degradation):
    """--vary and --degradation as the generator spells them."""
    if vary is not None:
        vary = _plain("vary", vary)
        if not isinstance(vary, str):
            items = []
            if not isinstance(vary, collections.abc.Mapping):
                raise ValueError(f"Parametr vary je slovník rozsahů, např. {{'speed': (20, 40)}}, "
                                 f"nebo text 'speed=20:40', zadáno: {vary!r}.")
            for name, bounds in vary.items():
                if isinstance(bounds, str) or not isinstance(bounds, collections.abc.Sequence) \
                        or len(bounds) != 2:
                    raise ValueError(f"Parametr vary: rozsah parametru {name} je dvojice (od, do), "
                                     f"zadáno: {bounds!r}.")
                lo, hi = (_plain("vary", b) for b in bounds)
                items.append(f"{name}={_engine.spelled(lo)}:{_engine.spelled(hi)}")
            vary = ",".join(items)
    if degradation is not None:
        degradation = _plain("degradation", degradation)
        if not isinstance(degradation, str):
            d = dict(degradation)
            fault = d.pop("fault", "")
            degradation = ",".join([str(fault)] + [f"{k}={_engine.spelled(_plain(k, v))}"
                                                    for k, v in d.items()])
    return vary, degradation


def _set_seed(seed):
    """The set's seed as NumPy and scikit-learn take one: None, a whole number, a
    ``numpy.random.SeedSequence`` (its first 64-bit word) or a ``numpy.random.Generator`` (one
    64-bit draw of it, which advances it)."""
    import numpy as np
    if seed is None:
        return None
    if isinstance(seed, np.random.SeedSequence):
        return int(seed.generate_state(1, np.uint64)[0])
    if isinstance(seed, np.random.Generator):
        return int(seed.integers(0, 2**64, dtype=np.uint64))
    return _whole("seed", seed)


def _dtype_name(dtype):
    """"float64" or "float32" from anything NumPy reads as a dtype (np.float32, "f4", ...)."""
    if dtype is None:
        return None
    import numpy as np
    try:
        name = np.dtype(dtype).name
    except TypeError:
        name = None
    if name not in ("float64", "float32"):
        raise ValueError(f"Parametr dtype přijímá float64 nebo float32 (i jako np.float32, "
                         f"'f4'), zadáno: {dtype!r}.")
    return name


def generate(records, seed=None, *, first=0, f0, fs, t_max, rolling_elements, ball_diameter,
             pitch_diameter, contact_angle, pinion, gear, faults, mode, jobs=None, model=None,
             slip=None, load_zone=None, impact_cv=None, outer_angle=None, speed_spread=None,
             bearing_kind=None, modes=None, speed=None, f_end=None, depth=None,
             period=None, severity=None, snr=None, noise_color=None, machine_class=None,
             machine=None, vary=None, run_length=None, conditions=None, degradation=None, split=None,
             group_by=None, components=False, dtype=None, channels=None):
    """Make records ``first`` to ``first + records - 1`` of a set.

    The settings, their defaults and ranges are those of ``vibsim-gen`` (and of the window's
    form); each record comes from its own seed, derived from the set's seed and its index, so
    a set can be made in pieces (``first``) that together are the whole set, equal to the
    rows of ``vibsim-gen --seed SEED --records ...``.

    Args:
        records: how many records to make (at least 1).
        seed: the set's seed, 0 to 2**64 - 1, a ``numpy.random.SeedSequence`` or a
            ``numpy.random.Generator`` (one draw of it); None draws one (see the result's
            ``seed``).
        first: the index in the set of the first record made.
        f0: nominal shaft (input) frequency, @f0@ (None: the default, or the machine's
            first speed).
        fs: sampling frequency, @fs@ (None: the default, or the machine's first rate).
        t_max: record length, @t_max@; a record has floor(fs * t_max) samples (the
            product in double precision, truncated: ``vibsim.samples(fs, t_max)``).
        rolling_elements: number of rolling elements of the bearing, @rolling_elements@.
        ball_diameter: rolling-element diameter, @ball_diameter@ (to 0.001 mm, below the
            pitch diameter).
        pitch_diameter: pitch-circle diameter, @pitch_diameter@ (to 0.001 mm).
        contact_angle: contact angle, @contact_angle@ (to 0.01).
            (The bearing's four: None is the generator's default, or the machine's.)
        pinion: teeth of the driving gear, @pinion@.
        gear: teeth of the driven gear, @gear@.
        faults: @FAULTS@
        mode: "harmonic" (impacts and the spectral lines of the defects) or "real" (impacts
            only); the realistic machine makes impacts only unless "harmonic" is asked for.
        jobs: worker threads (None: one per core); the records do not depend on it. The
            interpreter's lock is released while they are made.
        model: "ideal" (the default: impacts on the sample grid, perfectly periodic, one ring,
            constant speed) or "realistic" (``vibsim-gen --help``); only for the realistic one:
        slip: the impact spacing's standard deviation in % of the period, @slip@.
        load_zone: the load-distribution factor, @load_zone@ (0.5: half the bearing).
        impact_cv: the impacts' strength varies from one to the next by this coefficient of
            variation, @impact_cv@.
        outer_angle: the outer-race defect's angle from the load line, @outer_angle@ (0: the
            load zone's centre, 6 o'clock under a downward load; 90: 3 o'clock; 180: 12).
        speed_spread: each record's speed about the nominal one, @speed_spread@ (a machine
            of ``MACHINES`` runs at its published speed unless this is given).
        bearing_kind: "ball" (default) or "roller": the load spreads over the elements with
            Stribeck's exponent 3/2 or 10/9 (a machine of ``MACHINES`` gives its own).
        modes: one to three structural modes, each (frequency Hz below fs/2, damping ratio in
            (0, 1), gain); default [(3000, 0.106, 1)]. Any of the three may be a range
            (lo, hi) from which each record draws its own: [((2000, 5000), (0.05, 0.15), 1)];
            the drawn modes are in the labels (``mode1_f``, ``mode1_zeta``, ...).
        speed: "constant" (default), "ramp" (from f0 to ``f_end``) or "fluctuation" (by
            ``depth`` % every ``period`` s).
        f_end, depth, period: the ramp's end speed (@f_end@), the fluctuation's depth
            (@depth@) and period (@period@).
        severity: a dict of the faults' severities 0 (healthy) to 1 (default), e.g.
            ``{"bpfo": 0.4}``.
        snr: the machine's background (structure-borne noise and the sensor's floor, the
            same on a healthy and a faulty record) against 10 m/s^2 RMS, @snr@; with "noise"
            among the faults, which the realistic machine has unless ``faults`` is given.
        noise_color: "white" (default) or "pink".
        machine_class: the class of the vibration-severity standard (ISO 10816-1), "I" (small
            machines, the default), "II", "III" or "IV": a fault of severity 1 lies in its
            zone D, 0.3 in zone B. The realistic records are acceleration in m/s^2; the labels
            give each record's ``velocity_rms`` (mm/s, 10-1000 Hz), ``zone`` ("A" .. "D"),
            ``rms``, ``peak``, ``peak_peak``, ``crest`` and ``kurtosis``.
        machine: a machine of a public data set, a name of ``vibsim.MACHINES``
            ("cwru-6205", ...): its bearing, its set's first rate and speed (``fs`` and ``f0``
            change them); a list of names makes a set whose runs take them in turn.
        vary: per run drawn settings, e.g. ``{"speed": (20, 40), "severity.bpfo": (0.1, 1),
            "slip": (0.5, 2), "resonance": (2000, 6000), "snr": (0, 20), "load-zone":
            (0.3, 0.7)}`` (speed in Hz, slip in %, SNR in dB); each draw is in the labels.
        run_length: the records fall into runs of this many consecutive records (None: 1,
            each record a run of its own); a run draws ``vary`` once.
        conditions: operating conditions the runs take in turn, each with its own speed (a
            draw of ``vary["speed"]``, or the machine's published speeds).
        degradation: a fault that grows over each run to failure: its name, or a dict
            ``{"fault": "bpfo", "onset": 0.5, "rate": 5, "interval": 600}`` (each run of
            ``run_length`` records a life); the labels give ``elapsed_s`` and ``rul_s``
            (remaining useful life).
        split: parts of the set and their fractions, ``{"train": 0.7, "val": 0.15, "test":
            0.15}``; every group (``group_by``: "run", the default, "condition" or
            "machine") lies in one part; the labels' ``split`` names it.
        components: True keeps each component's own record (``DataSet.components``, a dict
            name -> records x N in the order of the sum: ``sum(s.components.values())`` is
            ``s.records`` bit for bit in float64; realistic machine only).
        dtype: "float64" (default) or "float32" (or any dtype-like of them: ``np.float32``,
            "f4") for the records and components (each the
            float64 array rounded, so that float32 components sum to the records only to
            float32's rounding).
        channels: the measuring points each record holds, names of ``vibsim.CHANNELS``
            (a list, or a text joined by commas; "all": every one): "de-h", "de-v", "de-a"
            (the drive end's bearing by the coupling: horizontal, vertical, axial), "nde-h",
            "nde-v", "nde-a" (the far end's, by the gear pair) and "tacho" (a 5 V pulse a
            revolution, at each whole turn of the shaft). None: the record alone, which is
            the "de-v" channel; the ideal machine has "de-v" and "tacho" only.

    Returns:
        A ``DataSet``: ``t``, ``records`` (records x N), ``labels``, ``seed``, ``settings``,
        ``components``.

    Raises:
        ValueError: a value out of its range, with the generator's message (in Czech).
        MemoryError: the set (its array, labels and workers) would not fit in the free memory
            or the address-space limit (said in Czech); nothing is made.

    Warns:
        AliasingWarning: a line of a fault switched on lies above fs / 2 (the gear mesh, say):
            the set is made, and its labels keep the true frequencies.
    """
    records, first = _whole("records", records), _whole("first", first)
    if records > _engine.max_records or first > _engine.max_records:
        raise ValueError(f"Parametr {'records' if records > _engine.max_records else 'first'} "
                         f"přesahuje největší sadu ({_engine.max_records} záznamů), zadáno: "
                         f"records = {records}, first = {first}.")
    seed = _set_seed(seed)
    jobs = None if jobs is None else _whole("jobs", jobs)
    dtype = _dtype_name(dtype)
    run_length = None if run_length is None else _whole("run_length", run_length)
    conditions = None if conditions is None else _whole("conditions", conditions)
    asked = _settings(f0, fs, t_max, rolling_elements, ball_diameter, pitch_diameter,
                      contact_angle, pinion, gear, faults, mode, model=model, slip=slip,
                      load_zone=load_zone, impact_cv=impact_cv, outer_angle=outer_angle,
                      speed_spread=speed_spread, bearing_kind=bearing_kind, modes=modes,
                      speed=speed, f_end=f_end, depth=depth, period=period, severity=severity,
                      snr=snr, noise_color=noise_color, machine_class=machine_class)
    vary, degradation = _learning(vary, degradation)
    components = bool(_plain("components", components))
    if machine is not None:
        asked["machine"] = _plain("machine", machine)
    # The machine's lines fold by its own settings; the layout of a learning set does not
    # move them (a drawn speed is checked record by record by the labels).
    folded = _engine.aliasing(dict(asked))
    asked.update({name: value for name, value in (
        ("vary", vary), ("run_length", run_length),
        ("conditions", conditions), ("degradation", degradation), ("split", split),
        ("group_by", group_by), ("components", True if components else None),
        ("dtype", dtype), ("channels", _channel_list(channels))) if value is not None})
    t, rows, labels, set_seed, settings, parts, (units, categories) = _engine.make(
        records, seed, first, asked, jobs)
    if folded:
        warnings.warn(folded, AliasingWarning, stacklevel=2)
    return DataSet(t, rows, Labels(labels), set_seed, settings, dict(parts), units,
                   dict(categories))


def _channel_list(channels):
    """The channels as the engine reads them: names joined by commas."""
    if channels is None or isinstance(channels, str):
        return channels
    names = list(channels)
    if not all(isinstance(c, str) for c in names):
        raise ValueError("Parametr channels přijímá jména kanálů (%s), zadáno: %r."
                         % (", ".join(CHANNELS), channels))
    return ",".join(names)


def _range(row):
    """A setting's range and default as the table states them: "1 to 200 Hz, default 25"."""
    unit = (" " + row["unit"]) if row["unit"] and row["unit"] != "°" else row["unit"]
    text = "%g to %g%s" % (row["min"], row["max"], unit)
    return text + (", default %g" % row["default"] if row["stated_default"] else "")


# The ranges in the docstring are the engine's table of settings', the names its fault table's.
for _row in _engine.parameters():
    generate.__doc__ = generate.__doc__.replace("@%s@" % _row["key"], _range(_row))
generate.__doc__ = generate.__doc__.replace("@FAULTS@", textwrap.fill(
    "names of the components switched on, any of ``vibsim.FAULTS`` (%s); the impact faults "
    "(%s) need fs of 7680 Hz or more; None: %s, and the realistic machine adds \"noise\" "
    "(its background)." % (", ".join('"%s"' % f for f in FAULTS),
                           ", ".join(_engine.impact_fault_names),
                           ", ".join('"%s"' % f for f in _engine.defaults()["faults"])),
    width=88, initial_indent=" " * 16, subsequent_indent=" " * 12).lstrip())


def record(index, seed, **settings):
    """One record of a set: ``(t, y, label)``, equal to row ``index`` of
    ``generate(..., seed=seed)`` with the same settings (keywords as for ``generate``)."""
    s = generate(1, seed, first=index, jobs=1, **settings)
    return s.t, s.records[0], s.labels[0]


def iter_records(records, seed, block=256, *, first=0, **settings):
    """The records ``first`` to ``first + records - 1`` of a set as ``DataSet`` pieces of at
    most ``block`` records each, made one piece at a time (on every core), so that a set of any
    size streams through the memory of one piece. Together the pieces are
    ``generate(records, seed, first=first, ...)`` bit for bit; the seed is needed (as for
    ``generate``: an int, a ``SeedSequence`` or a ``Generator``, drawn from once here)."""
    if seed is None:
        raise ValueError("Parametr seed: sada po dílech potřebuje semínko, aby díly patřily "
                         "jedné sadě.")
    seed = _set_seed(seed)
    records, block = _whole("records", records), _whole("block", block)
    first = _whole("first", first)
    if block < 1:
        raise ValueError(f"Parametr block musí být alespoň 1, zadáno: {block}.")
    for start in range(first, first + records, block):
        yield generate(min(block, first + records - start), seed, first=start, **settings)


class RecordDataset:
    """A set as a map-style dataset in PyTorch's sense (``len(d)`` and ``d[k]``), each item
    made when it is asked for: ``(record, label)``, the record a float32 array (the ``dtype``
    given, float64 with ``dtype="float64"``); record k is row k of ``generate(len(d), seed,
    ...)`` whatever the order and the worker that asks. The label is the record's label in a
    form a DataLoader's default collation batches: its numbers and names as they are, its
    ``seed`` as text (its 64 bits do not fit a tensor's signed integers), its ``faults`` as
    a uint8 array of 0/1 in the order of ``vibsim.FAULTS`` (a multi-label target), and a
    realistic record's ``tacho`` left out (each record has as many pulses as its shaft
    turned; ``generate`` gives them). A DataLoader with several workers needs no more than
    this (PyTorch itself is not needed to use it)."""

    def __init__(self, records, seed, **settings):
        if seed is None:
            raise ValueError("Parametr seed: datová sada potřebuje semínko, aby každý "
                             "pracovní proces vytvořil tytéž záznamy.")
        self.seed = _set_seed(seed)
        self.records = _whole("records", records)
        settings.setdefault("dtype", "float32")
        self.settings = settings
        generate(1, self.seed, **settings)  # a bad setting is said now, not in a worker

    def __len__(self):
        return self.records

    def __getitem__(self, k):
        k = _whole("index", k)
        if k < 0:
            k += self.records
        if not 0 <= k < self.records:
            raise IndexError(f"Záznam {k} v sadě není (záznamů: {self.records}).")
        s = generate(1, self.seed, first=k, jobs=1, **self.settings)
        label = s.labels[0]
        label.pop("tacho", None)
        label["seed"] = str(label["seed"])
        label["faults"] = s.labels.columns["faults"][0].copy()
        return s.records[0], label


def _batch(analysis, y, axis, stacked):
    """`analysis(record)` of one record, or of each record of a batch along `axis` (records
    are the other axis of a 2-D array): its results stacked as `stacked` says (a tuple of
    arrays: the shared axes once, the rest stacked; a dict: a dict of stacked arrays)."""
    import numpy as np
    y = np.asarray(y)
    if y.ndim <= 1:
        return analysis(y)
    if y.ndim != 2:
        raise ValueError(f"Záznam je jednorozměrné pole, dávka záznamů dvourozměrné, zadáno: "
                         f"{y.ndim} rozměry.")
    rows = np.moveaxis(y, _whole("axis", axis), -1)
    results = [analysis(np.ascontiguousarray(row)) for row in rows]
    if stacked == "dict":
        return {k: np.array([r[k] for r in results]) for k in results[0]}
    if stacked == "array":
        return np.stack(results)
    if stacked == "list":
        return results
    shared, apart = stacked  # how many leading results are the same for every record
    return tuple(results[0][:shared]) + tuple(np.stack([r[i] for r in results])
                                              for i in range(shared, shared + apart))


def spectrum(y, fs, window="none", axis=-1):
    """The amplitude spectrum of a record as the window shows it: ``(f, amplitude)``, f from
    0 to fs/2 in Hz and the one-sided amplitudes (a unit sine on a bin gives 1.0). ``window``
    as an analyser's: ``"none"`` (the program's spectrum), ``"hann"`` or ``"flattop"`` (any
    line's amplitude within about 0.1 %), amplitude-corrected. A batch of records (2-D, the
    samples along ``axis``) gives ``amplitude[record, bin]``, as do the other analyses."""
    fs = _whole("fs", fs)
    if window == "none":
        return _batch(lambda r: _engine.spectrum(r, fs), y, axis, (1, 1))
    return _batch(lambda r: _engine.analyser_spectrum(r, fs, str(window)), y, axis, (1, 1))


def envelope_spectrum(y, fs, band, squared=False, axis=-1):
    """The envelope spectrum as the window's third tab shows it: the record band-passed to
    ``band = (lo, hi)`` Hz, its envelope taken (the magnitude of the analytic signal) and
    its amplitude spectrum returned as ``(f, amplitude)``: the lines of a bearing defect
    (BPFO, BPFI, ...) stand out there, where the plain spectrum hides them under the ring.
    ``squared=True`` takes the squared envelope, the form to read a kurtogram's best band in."""
    lo, hi = (float(_plain("band", b)) for b in band)
    fs = _whole("fs", fs)
    return _batch(lambda r: _engine.envelope(r, fs, lo, hi, bool(squared)), y, axis, (1, 1))


def velocity(acceleration, fs, f_lo=10.0, axis=-1):
    """An acceleration record in m/s^2 (a realistic record) as velocity in mm/s: integrated in
    the frequency domain, each bin divided by i 2 pi f, nothing below ``f_lo`` Hz (the mean
    included), as an analyser integrates."""
    fs, f_lo = _whole("fs", fs), float(_plain("f_lo", f_lo))
    return _batch(lambda r: _engine.integrated(r, fs, 1, f_lo), acceleration, axis, "array")


def displacement(acceleration, fs, f_lo=10.0, axis=-1):
    """An acceleration record in m/s^2 as displacement in micrometres, integrated twice in the
    frequency domain, nothing below ``f_lo`` Hz."""
    fs, f_lo = _whole("fs", fs), float(_plain("f_lo", f_lo))
    return _batch(lambda r: _engine.integrated(r, fs, 2, f_lo), acceleration, axis, "array")


def indicators(y, fs, axis=-1):
    """What an analyser reads first from a record: a dict of ``rms``, ``peak`` (largest |y|),
    ``peak_peak``, ``crest`` (peak / RMS), ``kurtosis`` (1.5 for a sine, 3 for Gaussian noise,
    far more for impacts) and, for an acceleration in m/s^2, ``velocity_rms``: the overall
    velocity of the severity standard, mm/s RMS over 10 to 1000 Hz. A batch gives each
    indicator as an array, a value a record."""
    fs = _whole("fs", fs)
    return _batch(lambda r: _engine.indicators(r, fs), y, axis, "dict")


def kurtogram(y, fs, level=6, axis=-1):
    """The fast kurtogram of a record (Antoni 2007): the spectral kurtosis over a tree of bands
    that halves each band and splits it into thirds, level by level, down to ``level``. Returns
    a dict: ``levels`` (0, 1, 1.585, 2, 2.585, ...), ``rows`` (the kurtosis of each band of a
    level, lowest band first; band b of level L is fs / 2^(L + 1) wide and centred at
    (b + 1/2) times that), ``map`` (the rows as one array, each band repeated to the finest
    row's width, as the kurtogram is drawn) and ``best``: the band of the largest kurtosis
    (``level``, ``centre`` and ``bandwidth`` in Hz, ``kurtosis``), the band in which to take
    the envelope of a machine whose resonances are not known. A batch gives a list of these
    dicts, one a record."""
    fs, level = _whole("fs", fs), _whole("level", level)
    return _batch(lambda r: _engine.kurtogram(r, fs, level), y, axis, "list")


def spectrogram(y, fs, length=2048, overlap=0.75, axis=-1):
    """The short-time spectrum of a record: ``(t, f, amplitude)``, frames of ``length`` samples
    through a Hann window (amplitude-corrected), ``overlap`` of a frame shared with the next;
    ``t`` each frame's centre in s, ``f`` in Hz, ``amplitude[frame, bin]``."""
    fs, length = _whole("fs", fs), _whole("length", length)
    overlap = float(_plain("overlap", overlap))
    return _batch(lambda r: _engine.spectrogram(r, fs, length, overlap), y, axis, (2, 1))


def order_spectrum(y, fs, tacho, per_turn=64):
    """The spectrum against orders of the shaft: the record read again at ``per_turn`` samples
    a turn from its ``tacho`` (the times of one pulse a turn, s; a realistic record's labels
    hold it), so that a line tied to the speed stays one line through a run-up. Returns
    ``(orders, amplitude)``; ``per_turn`` at least twice the highest order of interest."""
    return _engine.order_spectrum(y, _whole("fs", fs), tacho, _whole("per_turn", per_turn))


def cepstrum(y, fs, axis=-1):
    """The real cepstrum of a record, ``(quefrency, c)`` with the quefrency in s: a family of
    lines spaced df (a gear's sidebands) peaks at 1/df and its multiples."""
    fs = _whole("fs", fs)
    return _batch(lambda r: _engine.cepstrum(r, fs), y, axis, (1, 1))


def tsa(y, fs, tacho, ratio=1.0, per_turn=256):
    """The time-synchronous average over the whole turns of a shaft of the train, its turns
    the tacho's shaft's times ``ratio`` (pinion / gear for the output gear). Returns
    ``(average, turns)``: ``per_turn`` samples of one turn, averaged over ``turns`` turns; what
    is not locked to that shaft falls by about the square root of ``turns``."""
    return _engine.tsa(y, _whole("fs", fs), tacho, float(_plain("ratio", ratio)),
                       _whole("per_turn", per_turn))


def severity_zone(velocity_rms, machine_class="I"):
    """The zone "A" to "D" of an overall velocity (mm/s RMS, 10-1000 Hz) for a machine class
    "I" to "IV" of the vibration-severity standard (ISO 10816-1 / 20816-1; boundaries A/B, B/C,
    C/D of 0.71/1.8/4.5 mm/s for class I, 1.12/2.8/7.1 for II, 1.8/4.5/11.2 for III,
    2.8/7.1/18 for IV). A value on a boundary belongs to the higher zone."""
    return _engine.severity_zone(float(_plain("velocity_rms", velocity_rms)), str(machine_class))


def samples(fs, t_max):
    """The number of samples of a record of these settings."""
    return _engine.samples(_whole("fs", fs), float(_plain("t_max", t_max)))


# The defaults come from the engine, so that they are the generator's and the window's; the
# speed, rate and bearing are None, the generator's default unless a machine gives them.
generate.__kwdefaults__ = {**generate.__kwdefaults__, **_engine.defaults(),
                           **{name: None for name in ("f0", "fs", "rolling_elements",
                                                      "ball_diameter", "pitch_diameter",
                                                      "contact_angle", "faults", "mode")}}

#: The machines of the public data sets by name: their bearing (``rolling_elements``,
#: ``ball_diameter`` and ``pitch_diameter`` in mm, ``contact_angle`` in degrees), the set's
#: sampling ``rates`` (Hz) and shaft speeds (``rpm``), the published characteristic
#: frequencies (``published``: multiples of the shaft frequency, or Hz at
#: ``published_at_rpm``), and what it is (``description``, ``source``).
MACHINES = _engine.machines()
