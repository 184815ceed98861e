"""Hourly or daily means computed from a CSV export of the records with
pandas, by the recipe of docs/export.md, beside the means CSV the export
wrote of the same records. Prints both as JSON, each a list of rows
[logger, period start, [mean, count] per channel], means rounded to the
export's six decimals; a count left empty (a channel its logger lacks) is 0, as pandas
counts it.

    period_means.py RECORDS.csv MEANS.csv hour|day
"""
import json
import math
import sys

import pandas as pd


def independent(path, period):
    # The recipe of docs/export.md.
    records = pd.read_csv(path)
    if "logger" not in records:
        records.insert(0, "logger", "")
    records["time_utc"] = pd.to_datetime(records["time_utc"], utc=True)
    channels = [c for c in records.columns
                if c not in ("logger", "time", "time_utc", "errors", "qc")]
    # A value with a quality flag counts in no mean: qc names it ("M1:spike").
    qc = records["qc"].fillna("").str.split("|")
    for c in channels:
        head = c.split(" [")[0] + ":"
        records.loc[qc.map(lambda flags: any(f.startswith(head) for f in flags)), c] = None
    start = records["time_utc"].dt.floor("H" if period == "hour" else "D")
    periods = records.groupby(["logger", start])[channels]
    means, counts = periods.mean(), periods.count()
    rows = []
    for (logger, at), mean in means.iterrows():
        rows.append([logger, at.strftime("%Y-%m-%dT%H:%M:%SZ"),
                     [[plain(mean[c]), int(counts.loc[(logger, at), c])] for c in channels]])
    # In the export's order: by period, then logger.
    return sorted(rows, key=lambda row: (row[1], row[0]))


def written(path):
    means = pd.read_csv(path, dtype={"logger": str, "time_utc": str})
    if "logger" not in means:
        means.insert(0, "logger", "")
    heads = [c for c in means.columns[2:] if not c.endswith("_n")]
    rows = []
    for row in means.itertuples(index=False):
        row = dict(zip(means.columns, row))
        rows.append([row["logger"], row["time_utc"],
                     [[plain(row[h]), count(row[h.split(" ")[0] + "_n"])] for h in heads]])
    return rows


def plain(value):
    return None if math.isnan(value) else round(float(value), 6)


def count(value):
    return 0 if math.isnan(value) else int(value)


records_csv, means_csv, period = sys.argv[1:]
print(json.dumps({"expected": independent(records_csv, period), "written": written(means_csv)}))
