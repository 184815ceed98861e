#!/usr/bin/env python3
"""`datalogger-cli serve` on a PostgreSQL archive whose server restarts: the
connections the server keeps are all lost, and the requests after the
restart are answered all the same (each lost one dropped, the request made
again on a new connection). A throwaway cluster of its own
(scripts/postgres-test-cluster.sh), so that no other test sees it restart.

usage: serve_postgresql.py DATALOGGER_CLI SERVE_FIXTURE"""

import http.client
import os
import subprocess
import sys
import tempfile
import threading

CLUSTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "postgres-test-cluster.sh")
SKIPPED = 77  # no PostgreSQL server programs on this machine


def get(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection.request("GET", path)
    reply = connection.getresponse()
    body = reply.read()
    connection.close()
    return reply.status, body


def main(cli, fixture):
    folder = tempfile.mkdtemp(prefix="serve-pg-")
    started = subprocess.run([CLUSTER, "start", folder], capture_output=True, text=True)
    if started.returncode != 0:
        print("no throwaway PostgreSQL server:", started.stderr)
        return SKIPPED
    uri = started.stdout.strip()
    server = None
    try:
        env = dict(os.environ, TZ="UTC")
        subprocess.run([fixture, uri], check=True, env=env)
        server = subprocess.Popen([cli, "serve", "--archive", uri, "--listen", "127.0.0.1:0"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        line = server.stdout.readline()
        assert line.startswith("serving "), (line, server.stderr.read() if not line else "")
        port = int(line.split()[1].rsplit(":", 1)[1].strip("/"))
        paths = ["/api/status", "/api/logger/T12345FE/records", "/logger/T12345FE", "/"]
        # Requests at once, so that the server keeps several connections.
        statuses = []
        threads = [threading.Thread(target=lambda p=p: statuses.append(get(port, p)[0]))
                   for p in paths * 3]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert statuses == [200] * len(threads), statuses
        subprocess.run([CLUSTER, "restart", folder], check=True)
        after = [(p, get(port, p)[0]) for p in paths * 3]
        assert all(status == 200 for _, status in after), after
        print("ok   requests after the database server's restart are answered")
        return 0
    except AssertionError as error:
        print("FAIL requests after the database server's restart:", repr(error))
        return 1
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        subprocess.run([CLUSTER, "stop", folder])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
