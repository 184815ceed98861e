#!/usr/bin/env python3
"""The speed goals at a glance, in about a minute and a half: each goal's
figure beside its goal, as a ratio measured in this run (at most 1 is met).

- the revisit of a 16-sector series with a day of new records, against the
  floor of the line (sync_bench --quick);
- a first sync of 1 sector, against the line (the same run);
- the export of 200,000 stored records, as the measurement file and as CSV
  (export_bench);
- `status` of an archive of 100 loggers, 2 million records and a day of
  visits each (status_bench --records 20000);
- a cold records request of the web page over a year (52,560 records,
  points=2000, median of 15 requests of their own), as serve_bench.py asks;
- the quality checks of a logger's year (52,560 records, eight channels),
  against that logger's CSV export without them (quality_bench, medians of 3).

usage: bench/quick_bench.py [--bin DIR]   (default build/bench/bin)

It is not a test: run it before and after a change and compare."""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_bench  # noqa: E402  (the server's start and the timed request)

YEAR = 52560


class Goals:
    def __init__(self):
        self.rows = []
        self.failed = []

    def add(self, name, figure, unit, goal, against):
        """`figure` against `goal` (a ratio goal when unit is "ratio")."""
        ratio = figure / goal
        self.rows.append((name, figure, unit, goal, against, ratio))

    def fail(self, name, why):
        self.failed.append((name, why))

    def print(self):
        print("%-44s %10s %-9s %8s  %s" % ("goal", "figure", "", "ratio", "goal is"))
        for name, figure, unit, goal, against, ratio in self.rows:
            figure_text = "%.4f" % figure if unit == "ratio" else "%.3f" % figure
            mark = "" if ratio <= 1 else "  <- missed"
            print("%-44s %10s %-9s %8.3f  %s%s" % (name, figure_text, unit, ratio, against, mark))
        for name, why in self.failed:
            print("%-44s failed: %s" % (name, why))


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (os.path.basename(command[0]), done.returncode,
                                                done.stderr.strip()[-300:]))
    return done.stdout


def sync_goals(bin_dir, goals):
    table = run([os.path.join(bin_dir, "sync_bench"), "--quick"])
    wanted = {"revisit": ("revisit, 16 sectors, a day new: wall / floor", 1.02),
              "first sync": ("first sync, 1 sector: wall / floor", 1.01)}
    for line in table.splitlines():
        for start, (name, goal) in wanted.items():
            if line.startswith(start):
                fields = line.split()
                try:
                    ratio = float(fields[-3])
                    wall, floor = float(fields[-5]), float(fields[-4])
                except (ValueError, IndexError):
                    goals.fail(name, line.strip())
                    continue
                goals.add(name, ratio, "ratio", goal,
                          "<= %.2f (%.2f s against %.2f s)" % (goal, wall, floor))


def export_goals(bin_dir, goals):
    report = json.loads(run([os.path.join(bin_dir, "export_bench"), "--benchmark_format=json",
                             "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]))
    goal_of = {"0": ("export of 200,000 records, measurement file", 1.0),
               "1": ("export of 200,000 records, CSV", 0.2)}
    for bench in report["benchmarks"]:
        if bench.get("aggregate_name") != "median":
            continue
        name, goal = goal_of[re.search(r"csv:(\d)", bench["run_name"]).group(1)]
        seconds = bench["real_time"] / 1000  # reported in ms
        goals.add(name, seconds, "s", goal, "under %.1f s" % goal)


def status_goal(bin_dir, goals):
    table = run([os.path.join(bin_dir, "status_bench"), "--records", "20000"])
    for line in table.splitlines():
        fields = line.split()
        if fields and fields[0] == "sqlite":
            goals.add("status, 100 loggers, 2 million records", float(fields[2]), "s", 0.5,
                      "under 0.5 s")


def records_goal(bin_dir, goals):
    folder = tempfile.mkdtemp(prefix="quick-bench-")
    process = None
    try:
        location = os.path.join(folder, "archive.sqlite")
        subprocess.run([os.path.join(bin_dir, "serve-fixture"), location, str(YEAR)], check=True,
                       env=dict(os.environ, TZ="UTC"))
        process, port = serve_bench.start(os.path.join(bin_dir, "datalogger-cli"), location)
        cold = serve_bench.sequential(port, [serve_bench.cold_path(n) for n in range(15)])
        goals.add("records request, a year, cold (median)", statistics.median(cold) / 1000, "s",
                  0.05, "under 50 ms")
    finally:
        if process is not None:
            process.terminate()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)


def quality_goal(bin_dir, goals):
    report = json.loads(run([os.path.join(bin_dir, "quality_bench"), "--benchmark_format=json",
                             "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]))
    median = {bench["run_name"].split("/")[0]: bench["real_time"]
              for bench in report["benchmarks"] if bench.get("aggregate_name") == "median"}
    checks, export = median["BM_QualityChecks"], median["BM_LoggerCsvExport"]
    goals.add("quality checks of a year, against its export", checks / export, "ratio", 0.1,
              "<= 0.10 (%.2f ms against %.1f ms)" % (checks, export))


def main():
    parser = argparse.ArgumentParser(description="The speed goals in one run.")
    parser.add_argument("--bin", default="build/bench/bin")
    args = parser.parse_args()
    goals = Goals()
    for name, measure in (("the sync", sync_goals), ("the export", export_goals),
                          ("status", status_goal), ("the records request", records_goal),
                          ("the quality checks", quality_goal)):
        try:
            measure(args.bin, goals)
        except (RuntimeError, OSError, subprocess.CalledProcessError, ValueError) as error:
            goals.fail(name, str(error))
    goals.print()
    return 1 if goals.failed else 0


if __name__ == "__main__":
    sys.exit(main())
