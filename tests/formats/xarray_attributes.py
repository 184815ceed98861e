"""Prints what xarray reads of a netCDF export's metadata as JSON: the
global attributes, and each variable's coverage_content_type (null where it
has none)."""
import json
import sys

import xarray as xr


def plain(value):
    return value.item() if hasattr(value, "item") else value


def main(path):
    with xr.open_dataset(path) as ds:
        out = {
            "attributes": {k: plain(v) for k, v in ds.attrs.items()},
            "coverage": {
                str(k): ds[k].attrs.get("coverage_content_type")
                for k in list(ds.variables)
            },
        }
    print(json.dumps(out))


main(sys.argv[1])
