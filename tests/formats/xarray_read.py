"""Reads a netCDF export back with xarray as docs/export.md tells: the span
from FROM to TO of every instance by `sel` on the time axis, then its records
in the order the logger wrote them. Prints them as JSON: per record its
place, UTC time (seconds), M1 and M1_flag; then the hourly means of the good
values by `resample`, each [hour's start (UTC seconds), mean]."""
import json
import sys

import xarray as xr


def main(path, start, end):
    with xr.open_dataset(path) as ds:
        span = ds.sel(time=slice(start, end))
        records = span[["place", "M1", "M1_flag"]].to_dataframe().reset_index()
        records = records.dropna(subset=["place"]).sort_values("place")
        out = [
            [int(r.place), int(r.time.timestamp()), float(r.M1), int(r.M1_flag)]
            for r in records.itertuples()
        ]
        good = span["M1"].where(span["M1_flag"] == 0).max("station")
        hourly = good.resample(time="1h").mean().dropna("time")
        means = [
            [int(t.timestamp()), float(m)]
            for t, m in zip(hourly.indexes["time"], hourly.values)
        ]
    print(json.dumps({"records": out, "hourly": means}))


main(*sys.argv[1:])
