"""Data sets made across many machines with Dask.

Every record of a set comes from its own seed (the set's seed and the record's index), so
the records can be made anywhere in any order: ``generate`` returns a Dask array whose
chunks are made on the workers of whatever scheduler runs it (threads, processes, a
``dask.distributed`` cluster), with the very values that ``vibsim.generate`` and
``vibsim-gen`` give for the same settings and seed.

    >>> from dask.distributed import Client
    >>> client = Client("tcp://scheduler:8786")
    >>> s = vibsim.dask.generate(1_000_000, seed=7, chunk=1000, fs=51200, faults=("bpfo",))
    >>> s.to_zarr("set.zarr")          # every worker writes its own chunks, then the labels
"""

import warnings

import dask
import dask.array as da
import numpy as np

import vibsim

__all__ = ["DaskDataSet", "generate"]


class DaskDataSet:
    """A set made lazily on Dask.

    Attributes:
        t: the time grid (a NumPy array, N samples).
        records: a Dask array of float64, records x N (records x channels x N with channels
            asked for), one chunk per ``chunk`` records.
        channels: the channels' names along the second axis, () without channels.
        labels: a ``dask.delayed`` of the records' labels (a ``vibsim.Labels``, as in
            ``vibsim.generate``), made beside the records: ``dask.compute(s.records,
            s.labels)`` makes every record once.
        seed: the set's seed.
        settings: the settings by name.
        units, categories: as ``vibsim.DataSet``'s.
    """

    __slots__ = ("t", "records", "labels", "seed", "settings", "units", "categories", "channels")

    def __init__(self, t, records, labels, seed, settings, units=None, categories=None):
        self.t, self.records, self.labels, self.seed, self.settings = (
            t, records, labels, seed, settings)
        self.units = units if units is not None else {}
        self.categories = categories if categories is not None else {}
        self.channels = tuple(settings.get("channels", ()))

    def __repr__(self):
        return f"DaskDataSet({self.records!r}, seed={self.seed})"

    def to_zarr(self, path, record_chunk=None):
        """Makes the set on the workers and stores it whole as a Zarr group at ``path`` (a
        folder every worker can write): ``records`` (uncompressed: these numbers hardly
        compress, and compressing them costs more than making them; ``record_chunk`` records
        a Zarr chunk, by default as many as make about 4 MB, so that a record is read in a
        few milliseconds and a large set is not tens of thousands of small files), ``t``, the
        labels as ``labels/NAME`` (a column each, ``faults`` records x switches, a realistic
        set's ``tacho`` a list of pulses a record; each column's unit in its attribute
        ``units``, a category's names in ``categories``) and the attributes ``fs``,
        ``records_units``, ``t_units``, ``units``, ``categories``, ``seed``, ``settings``,
        ``fault_names``, ``program`` and ``version``. Every record is made once: the labels
        come from the tasks that make the records. Needs zarr."""
        try:
            import zarr
        except ImportError as e:
            raise ImportError("DaskDataSet.to_zarr() potřebuje knihovnu zarr (Debian: apt "
                              "install python3-zarr; jinak pip install zarr).") from e
        n = int(np.prod(self.records.shape[1:]))  # a record's values, every channel's
        if record_chunk is None:
            # The most records in about 4 MB that divides the set's Dask chunks, so that each
            # task writes whole Zarr chunks of its own.
            most = max(1, ZARR_CHUNK_BYTES // (self.records.dtype.itemsize * n))
            step = self.records.chunks[0][0]
            record_chunk = next(d for d in range(min(most, step), 0, -1) if step % d == 0)
        record_chunk = vibsim._whole("record_chunk", record_chunk)
        if record_chunk < 1:
            raise ValueError(f"Parametr record_chunk musí být alespoň 1, zadáno: {record_chunk}.")
        # Each task writes whole Zarr chunks: the Dask chunks are multiples of the Zarr one.
        step = record_chunk * max(1, self.records.chunks[0][0] // record_chunk)
        records = self.records.rechunk({0: step}) if step != self.records.chunks[0][0] \
            else self.records
        root = zarr.open_group(str(path), mode="w")
        target = root.create_dataset("records", shape=records.shape, dtype=records.dtype,
                                     chunks=(min(record_chunk, max(1, records.shape[0])),)
                                     + tuple(records.shape[1:]),
                                     compressor=None)
        root.create_dataset("t", data=self.t, compressor=None)
        realistic = self.settings.get("model") == "realistic"
        root.attrs.update(fs=self.settings["fs"], seed=str(self.seed), t_units="s",
                          records_units="m/s^2" if realistic else "1",
                          units=dict(self.units),
                          categories={k: list(v) for k, v in self.categories.items()},
                          settings=self.settings, fault_names=list(vibsim.FAULTS),
                          channels=list(self.channels),
                          program="vibsim", version=vibsim.__version__)
        stored = da.store(records, target, lock=False, compute=False)
        _, labels = dask.compute(stored, self.labels)
        group = root.create_group("labels")
        for name, column in labels.columns.items():
            column = np.asarray(column)
            if column.dtype == object:  # a record's tacho pulses, as many as its shaft turned
                import numcodecs
                array = group.create_dataset(name, shape=column.shape, dtype=object,
                                             object_codec=numcodecs.VLenArray(float))
                array[:] = column
            else:
                array = group.create_dataset(name, data=column, compressor=None)
            if name in self.units:
                array.attrs["units"] = self.units[name]
            if name in self.categories:
                array.attrs["categories"] = list(self.categories[name])


def _piece(first, count, seed, settings):
    # One chunk on one worker thread; the scheduler spreads the chunks over the cores. A line
    # above fs / 2 was told on the client, by the head record: not again on every worker.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", vibsim.AliasingWarning)
        s = vibsim.generate(count, seed, first=first, jobs=1, **settings)
    return s.records, s.labels


def _joined(*pieces):
    return vibsim.Labels.concatenate(pieces)


# About this much of a set in one chunk: large enough that the scheduler's work per task is
# small beside it, small enough that a worker holds a few chunks at once.
CHUNK_BYTES = 100_000_000
# About this much of a Zarr store's records in one of its chunks (a file each).
ZARR_CHUNK_BYTES = 4_000_000
# At most this many tasks in a set's graph: each costs the client some 0.3 ms and 7 KB to
# build, so that ten thousand take seconds and tens of megabytes.
MAX_TASKS = 10_000


def generate(records, seed, chunk=None, *, first=0, **settings):
    """Records ``first`` to ``first + records - 1`` of a set as a Dask array.

    Args:
        records: how many records.
        seed: the set's seed (needed: every worker must derive the same records), as for
            ``vibsim.generate`` (a ``Generator`` is drawn from once, here).
        chunk: records per chunk (a task); memory on a worker is about chunk x N x 8 bytes.
            None: about 100 MB a chunk (244 records of 51 200 samples).
        first: the index of the first record.
        **settings: as for ``vibsim.generate`` (f0, fs, t_max, ..., faults, mode).

    Returns:
        A ``DaskDataSet``. Nothing is made until it is computed or stored
        (``s.records.to_zarr(...)``, ``da.to_hdf5(...)``, ``dask.compute(...)``).
    """
    if seed is None:
        raise ValueError("Sada na více počítačích potřebuje semínko (seed), aby každý "
                         "pracovní proces vytvořil tytéž záznamy.")
    seed = vibsim._set_seed(seed)  # one seed for every piece
    records, first = vibsim._whole("records", records), vibsim._whole("first", first)
    if chunk is not None:
        chunk = vibsim._whole("chunk", chunk)
    if chunk is not None and chunk < 1 or records < 1:
        raise ValueError(f"Počet záznamů i velikost dílu musí být alespoň 1, zadáno: "
                         f"{records} a {chunk}.")
    if first < 0 or first + records > vibsim._engine.max_records:
        raise ValueError(f"Záznamy first = {first} až first + records − 1 = "
                         f"{first + records - 1} musí ležet mezi 0 a "
                         f"{vibsim._engine.max_records - 1}.")
    if chunk is not None and -(-records // chunk) > MAX_TASKS:
        raise ValueError(f"Díl chunk = {chunk} dává {-(-records // chunk)} úloh; graf jich "
                         f"smí mít nejvýše {MAX_TASKS} (jeho stavba stojí čas a paměť klienta): "
                         f"zvolte chunk alespoň {-(-records // MAX_TASKS)}.")
    if settings.get("components"):
        raise ValueError("Složky záznamů (components) sada na Dasku nenese: vytvořte je "
                         "funkcí vibsim.generate (po dílech first) nebo vibsim-gen "
                         "--components.")
    # One record here checks the settings at once (a bad value raises now, not on a worker)
    # and gives the grid.
    with warnings.catch_warnings(record=True) as folded:
        warnings.simplefilter("always", vibsim.AliasingWarning)
        head = vibsim.generate(1, seed, first=first, jobs=1, **settings)
    for w in folded:  # said as this call's, to its caller
        warnings.warn(w.message, w.category, stacklevel=2)
    dtype = head.records.dtype  # float64, or float32 with dtype="float32"
    shape = head.records.shape[1:]  # a record's: (N,), or (channels, N)
    n = int(np.prod(shape))
    if chunk is None:
        chunk = max(1, CHUNK_BYTES // (dtype.itemsize * n), -(-records // MAX_TASKS))
    blocks, labels = [], []
    for start in range(first, first + records, chunk):
        count = min(chunk, first + records - start)
        rows, lab = dask.delayed(_piece, nout=2, pure=True)(start, count, seed, settings)
        blocks.append(da.from_delayed(rows, shape=(count,) + shape, dtype=dtype))
        labels.append(lab)
    settings_out = dict(head.settings, records=records)
    return DaskDataSet(head.t, da.concatenate(blocks, axis=0),
                       dask.delayed(_joined, pure=True)(*labels), seed, settings_out,
                       head.units, head.categories)
