"""Prints a netCDF file as JSON, read with python3-netcdf4: its global
attributes, dimensions, and every variable's type, dimensions, attributes
and values, unmasked (NaN as "NaN")."""
import json
import math
import sys

import netCDF4


def plain(value):
    if hasattr(value, "tolist"):
        value = value.tolist()
    if isinstance(value, list):
        return [plain(v) for v in value]
    if isinstance(value, float) and math.isnan(value):
        return "NaN"
    return value


def main(path):
    with netCDF4.Dataset(path) as ds:
        ds.set_auto_mask(False)
        out = {
            "format": ds.data_model,
            "attributes": {k: plain(ds.getncattr(k)) for k in ds.ncattrs()},
            "dimensions": {k: len(d) for k, d in ds.dimensions.items()},
            "unlimited": [k for k, d in ds.dimensions.items() if d.isunlimited()],
            "variables": {},
        }
        for name, var in ds.variables.items():
            out["variables"][name] = {
                "type": str(var.dtype),
                "dimensions": list(var.dimensions),
                "attributes": {k: plain(var.getncattr(k)) for k in var.ncattrs()},
                "values": plain(var[...]),
            }
    print(json.dumps(out))


main(sys.argv[1])
