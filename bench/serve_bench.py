#!/usr/bin/env python3
"""The speed of `datalogger-cli serve`: the records API over a year of a
logger at 10 minutes (52,560 records) and over 200,000 records, thinned to
points=2000, on SQLite and on PostgreSQL; 200 such requests from 20 clients
at once; and a logger page in headless Chromium from navigation to charts
drawn, for a year of data.

usage: bench/serve_bench.py [--bin DIR] [--postgresql URI] [--runs N]
DIR holds datalogger-cli and serve-fixture (default build/bench/bin). URI: a
PostgreSQL server to fill databases on (default $DATALOGGER_TEST_POSTGRESQL;
scripts/postgres-test-cluster.sh starts one); without one, SQLite alone."""

import argparse
import http.client
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve"))

SIZES = (52560, 200000)
PATH = "/api/logger/T12345FE/records?points=2000"


def start(cli, location):
    env = dict(os.environ, TZ="UTC")
    process = subprocess.Popen([cli, "serve", "--archive", location, "--listen", "127.0.0.1:0"],
                               stdout=subprocess.PIPE, text=True, env=env)
    line = process.stdout.readline()
    if not line.startswith("serving "):
        process.kill()
        raise RuntimeError("serve did not start")
    return process, int(line.split()[1].rsplit(":", 1)[1].strip("/"))


def timed(connection, path):
    begun = time.perf_counter()
    connection.request("GET", path)
    reply = connection.getresponse()
    body = reply.read()
    if reply.status != 200:
        raise RuntimeError("%s: %d %s" % (path, reply.status, body))
    return (time.perf_counter() - begun) * 1000, len(body)


def sequential(port, runs):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    timed(connection, PATH)  # the first opens the archive's connection
    times = [timed(connection, PATH)[0] for _ in range(runs)]
    connection.close()
    return times


def concurrent(port, clients=20, each=10):
    times, failures = [], []
    lock = threading.Lock()

    def client():
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        for _ in range(each):
            try:
                ms = timed(connection, PATH)[0]
                with lock:
                    times.append(ms)
            except Exception as error:  # counted, and told in the figures
                with lock:
                    failures.append(repr(error))
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        connection.close()

    threads = [threading.Thread(target=client) for _ in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return times, failures


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def page_load(port, runs):
    from serve_browser import browser
    downloads = tempfile.mkdtemp()
    driver = browser(downloads)
    times = []
    try:
        for _ in range(runs + 1):
            driver.get("about:blank")
            driver.get("http://127.0.0.1:%d/logger/T12345FE#year" % port)
            drawn = None
            deadline = time.time() + 30
            while drawn is None and time.time() < deadline:
                drawn = driver.execute_script("return window.drawnAt === undefined ? null : window.drawnAt")
                time.sleep(0.02)
            times.append(drawn)
    finally:
        driver.quit()
        shutil.rmtree(downloads, ignore_errors=True)
    return times[1:]  # the first warms the browser's cache


def postgres_database(server, name):
    subprocess.run(["psql", "-q", server, "-c", "DROP DATABASE IF EXISTS %s" % name,
                    "-c", "CREATE DATABASE %s" % name], check=True)
    base, _, query = server.partition("?")
    return base.rsplit("/", 1)[0] + "/" + name + ("?" + query if query else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bench/bin")
    parser.add_argument("--postgresql", default=os.environ.get("DATALOGGER_TEST_POSTGRESQL"))
    parser.add_argument("--runs", type=int, default=50)
    args = parser.parse_args()
    cli = os.path.join(args.bin, "datalogger-cli")
    fixture = os.path.join(args.bin, "serve-fixture")
    folder = tempfile.mkdtemp(prefix="serve-bench-")
    backends = [("sqlite", lambda n: os.path.join(folder, "archive-%d.sqlite" % n))]
    if args.postgresql:
        backends.append(("postgresql", lambda n: postgres_database(args.postgresql, "serve_bench_%d" % n)))
    print("| back end | records | median ms | p95 ms | reply KiB | 20 clients × 10: answered | p99 ms | max ms |")
    print("|---|---|---|---|---|---|---|---|")
    page_port = None
    processes = []
    try:
        for name, place in backends:
            for size in SIZES:
                location = place(size)
                subprocess.run([fixture, location, str(size)], check=True, env=dict(os.environ, TZ="UTC"))
                process, port = start(cli, location)
                processes.append(process)
                times = sequential(port, args.runs)
                connection = http.client.HTTPConnection("127.0.0.1", port)
                size_kib = timed(connection, PATH)[1] / 1024
                connection.close()
                loaded, failures = concurrent(port)
                print("| %s | %d | %.1f | %.1f | %.0f | %d of 200 | %.1f | %.1f |" % (
                    name, size, statistics.median(times), percentile(times, 95), size_kib,
                    len(loaded), percentile(loaded, 99), max(loaded)))
                if failures:
                    print("failures:", failures[:3])
                if name == "sqlite" and size == SIZES[0]:
                    page_port = port
                else:
                    process.terminate()
                    process.wait()
        page = page_load(page_port, 10)
        print()
        print("logger page, a year (52,560 records), navigation to charts drawn: "
              "median %.0f ms, max %.0f ms over %d loads" % (statistics.median(page), max(page), len(page)))
    finally:
        for process in processes:
            if process.poll() is None:
                process.terminate()
                process.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
