#!/usr/bin/env python3
"""The speed of `datalogger-cli serve`: the records API over a year of a
logger at 10 minutes (52,560 records) and over 200,000 records, thinned to
points=2000, on SQLite and on PostgreSQL; 200 such requests from 20 clients
at once; the server's memory (RSS) over 100,000 distinct requests of small
replies, which its kept replies must not let grow past their bound; and a
logger page in headless Chromium from navigation to charts drawn, for a year
of data.

The server keeps its replies while the archive's series are unchanged, so a
request asked again is answered from memory. Cold requests defeat that:
each asks for its own number of points (2000, 1999, ...), a reply of its
own made from the archive, of about the same work and size.

usage: bench/serve_bench.py [--bin DIR] [--postgresql URI] [--runs N] [--distinct N] [--memory-only]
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


def cold_path(n):
    """The n-th request (from 0) of its own: points=2000-n."""
    return "/api/logger/T12345FE/records?points=%d" % (2000 - n)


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


def sequential(port, paths):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    timed(connection, PATH)  # the first opens the archive's connection
    times = [timed(connection, path)[0] for path in paths]
    connection.close()
    return times


def concurrent(port, path_of, clients=20, each=10):
    """path_of(client, k): the path of the client's k-th request."""
    times, failures = [], []
    lock = threading.Lock()

    def client(c):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        for k in range(each):
            try:
                ms = timed(connection, path_of(c, k))[0]
                with lock:
                    times.append(ms)
            except Exception as error:  # counted, and told in the figures
                with lock:
                    failures.append(repr(error))
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        connection.close()

    threads = [threading.Thread(target=client, args=(c,)) for c in range(clients)]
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


def rss_mib(process):
    with open("/proc/%d/status" % process.pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS")


def memory_over_distinct(cli, location, requests, clients=4, marks=4):
    """The server's RSS before and after each quarter of `requests` distinct requests
    of small replies (a span of ten minutes each, a minute apart: a record or two),
    from `clients` kept-alive connections."""
    process, port = start(cli, location)
    newest = int(time.time()) // 600 * 600
    sizes = []
    lock = threading.Lock()

    def utc(t):
        return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))

    def client(c, first, last):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        for n in range(first + c, last, clients):
            begin = newest - 2 * 86400 - 60 * n
            size = timed(connection, "/api/logger/T12345FE/records?from=%s&to=%s" % (utc(begin), utc(begin + 600)))[1]
            with lock:
                sizes.append(size)
        connection.close()

    rows = [(0, rss_mib(process))]
    try:
        step = requests // marks
        for mark in range(marks):
            threads = [threading.Thread(target=client, args=(c, mark * step, (mark + 1) * step))
                       for c in range(clients)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            rows.append(((mark + 1) * step, rss_mib(process)))
    finally:
        process.terminate()
        process.wait()
    return rows, statistics.mean(sizes)


def print_memory(cli, location, requests):
    rows, reply = memory_over_distinct(cli, location, requests)
    print()
    print("distinct requests of small replies (mean %.0f bytes) | server RSS MiB" % reply)
    print("|---|---|")
    for done, mib in rows:
        print("| %d | %.1f |" % (done, mib))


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
    parser.add_argument("--distinct", type=int, default=100000,
                        help="distinct requests of the memory's measure")
    parser.add_argument("--memory-only", action="store_true", help="the memory's measure alone")
    args = parser.parse_args()
    cli = os.path.join(args.bin, "datalogger-cli")
    fixture = os.path.join(args.bin, "serve-fixture")
    folder = tempfile.mkdtemp(prefix="serve-bench-")
    if args.memory_only:
        try:
            location = os.path.join(folder, "archive-memory.sqlite")
            subprocess.run([fixture, location, str(SIZES[0])], check=True, env=dict(os.environ, TZ="UTC"))
            print_memory(cli, location, args.distinct)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        return
    backends = [("sqlite", lambda n: os.path.join(folder, "archive-%d.sqlite" % n))]
    if args.postgresql:
        backends.append(("postgresql", lambda n: postgres_database(args.postgresql, "serve_bench_%d" % n)))
    print("| back end | records | cold median ms | cold p95 ms | kept median ms | reply KiB "
          "| 20 × 10 cold: answered | p99 ms | max ms | 20 × 10 same: answered | p99 ms | max ms |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    page_port = None
    processes = []
    try:
        for name, place in backends:
            for size in SIZES:
                location = place(size)
                subprocess.run([fixture, location, str(size)], check=True, env=dict(os.environ, TZ="UTC"))
                if name == "postgresql":
                    # What autovacuum does within a minute of a bulk load: the planner's
                    # statistics and the visibility map, as an archive in use has them.
                    subprocess.run(["psql", "-q", location, "-c", "VACUUM ANALYZE"], check=True)
                process, port = start(cli, location)
                processes.append(process)
                cold = sequential(port, [cold_path(n) for n in range(args.runs)])
                kept = sequential(port, [PATH] * args.runs)
                connection = http.client.HTTPConnection("127.0.0.1", port)
                size_kib = timed(connection, PATH)[1] / 1024
                connection.close()
                # Points below those the sequential requests asked for: none is kept yet.
                cold_load, cold_failures = concurrent(
                    port, lambda c, k: cold_path(args.runs + c * 10 + k))
                loaded, failures = concurrent(port, lambda c, k: PATH)
                print("| %s | %d | %.1f | %.1f | %.1f | %.0f | %d of 200 | %.1f | %.1f | %d of 200 | %.1f | %.1f |" % (
                    name, size, statistics.median(cold), percentile(cold, 95), statistics.median(kept),
                    size_kib, len(cold_load), percentile(cold_load, 99), max(cold_load),
                    len(loaded), percentile(loaded, 99), max(loaded)))
                if failures or cold_failures:
                    print("failures:", (cold_failures + failures)[:3])
                if name == "sqlite" and size == SIZES[0]:
                    page_port = port
                else:
                    process.terminate()
                    process.wait()
        print_memory(cli, backends[0][1](SIZES[0]), args.distinct)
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
