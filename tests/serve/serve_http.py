#!/usr/bin/env python3
"""`datalogger-cli serve` over raw HTTP: the API's answers and refusals, the
downloads against the files `export` writes, gzip and keep-alive, and the
limits that keep it answering while clients misbehave (headers over 8 KiB,
many parameters, a slowloris, 1,000 idle connections, one address's many
connections). It changes nothing in the archive, and SIGTERM ends it with
exit 0.

usage: serve_http.py DATALOGGER_CLI SERVE_FIXTURE"""

import calendar
import csv
import gzip
import hashlib
import http.client
import io
import json
import os
import re
import resource
import select
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

import netCDF4
import numpy

from serve_support import Server, main

ODD_NAME = "x/../y'\"; DROP TABLE record;--"


def get(server, path, headers=None, connection=None):
    own = connection is None
    connection = connection or http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    connection.request("GET", path, headers=headers or {})
    reply = connection.getresponse()
    body = reply.read()
    if own:
        connection.close()
    return reply, body


def check_one_line(reply, body, status):
    assert reply.status == status, (reply.status, body)
    text = body.decode()
    assert text.endswith("\n") and text.count("\n") == 1, text
    # Nothing of the machine: no path, no back end, no program detail.
    for word in ("/tmp", "sqlite", "archive.sqlite", ".cpp", "Traceback", "what()"):
        assert word not in text, text


def quoted(name):
    return urllib.parse.quote(name, safe="")


def records_api_answers_and_thins(server):
    reply, body = get(server, "/api/logger/T12345FE/records?points=20000")
    assert reply.status == 200 and reply.getheader("Content-Type") == "application/json"
    data = json.loads(body)
    assert data["heads"] == ["M1", "M2", "M3", "T1", "T2"], data["heads"]
    assert data["units"] == ["%", "%", "%", "°C", "°C"]
    # Probe 1 was reinstalled within the span: its channels say so.
    assert re.fullmatch(r"M1 \(0\.05 m, TDR-1; from [-0-9]+ [0-9:]+ UTC 0\.08 m, TDR-1b\)",
                        data["names"][0]), data["names"]
    assert data["names"][1:] == ["M2 (0.1 m, TDR-2)", "M3 (0.2 m, TDR-3)",
                                 data["names"][0].replace("M1", "T1", 1), "T2 (0.1 m, TDR-2)"], data["names"]
    assert len(data["time"]) == 4176 and all(len(v) == 4176 for v in data["values"])
    assert "ERR009" in data["errors"][1] and data["values"][1][data["errors"][1].index("ERR009")] is None
    coded = sum(1 for e in data["errors"][1] if e is not None)
    assert data["error_records"] == coded and data["channel_error_records"] == [0, coded, 0, 0, 0]
    reply, body = get(server, "/api/logger/T12345FE/records?points=100")
    thinned = json.loads(body)
    assert 100 < len(thinned["time"]) <= 100 * (2 + 4 * 5), len(thinned["time"])
    # No error lost either: the codes lie 97 records apart, each in a bucket
    # of 43 records of its own, and all are kept and counted.
    assert sum(1 for e in thinned["errors"][1] if e is not None) == coded > 40, coded
    assert thinned["error_records"] == coded
    # No peak lost: the extremes of every channel are kept.
    for c in range(5):
        full = [v for v in data["values"][c] if v is not None]
        kept = [v for v in thinned["values"][c] if v is not None]
        assert max(full) == max(kept) and min(full) == min(kept)
    last = data["time"][-1]
    span = "from=%s&to=%s" % (time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(last - 3600)),
                              time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(last)))
    reply, body = get(server, "/api/logger/T12345FE/records?" + span)
    assert json.loads(body)["time"] == [t for t in data["time"] if last - 3600 <= t <= last]


def bad_parameters_are_400_in_one_line(server):
    base = "/api/logger/T12345FE/records?"
    for query in ("from=yesterday", "to=2026-13-01T00:00:00Z", "from=2026-05-01T00:00:00",
                  "points=0", "points=20001", "points=abc", "points=5%27%20OR%201=1",
                  "from=2026-05-02T00:00:00Z&to=2026-05-01T00:00:00Z", "points=10%00",
                  "from=2026-05-01T00:00:00Z%00garbage", "mean=week", "mean=hour", "mean="):
        check_one_line(*get(server, base + query), 400)
    check_one_line(*get(server, "/export/T12345FE?format=xls"), 400)
    check_one_line(*get(server, "/export/T12345FE?from=now"), 400)


def unknown_paths_and_loggers_are_404(server):
    for path in ("/nothing", "/logger/", "/logger/NOPE", "/api/logger/NOPE/records",
                 "/export/NOPE", "/api/logger//records", "/assets/../../etc/passwd",
                 "/logger/" + quoted("../../etc/passwd"), "/logger/" + quoted("T1' OR '1'='1"),
                 "/api/logger/" + quoted("T12345FE' --") + "/records", "/logger/%00",
                 "/export/" + quoted("T12345FE; DROP TABLE record"), "/api/status/x",
                 "/metrics/x",
                 # A name is never cut short at a NUL to name another logger.
                 "/logger/T12345FE%00xyz", "/logger/T12345FE%00", "/api/logger/T12345FE%00x/records",
                 "/export/T12345FE%00.csv"):
        check_one_line(*get(server, path), 404)


def names_with_slashes_quotes_and_sql_are_only_names(server):
    for path in ("/logger/", "/api/logger/", "/export/"):
        suffix = "/records" if path == "/api/logger/" else ""
        reply, body = get(server, path + quoted(ODD_NAME) + suffix)
        assert reply.status == 200, (path, reply.status, body)
    reply, body = get(server, "/logger/" + quoted(ODD_NAME))
    page = body.decode()
    # Shown as text, never as markup, and the records of that logger alone.
    assert "x/../y&#39;&quot;; DROP TABLE record;--" in page and '"; DROP' not in page.split("<script")[0]
    reply, body = get(server, "/api/logger/" + quoted(ODD_NAME) + "/records")
    assert len(json.loads(body)["time"]) == 50
    # The other loggers' records are all still there.
    reply, body = get(server, "/api/status")
    assert [line["records"] for line in json.loads(body)] == [4176, 500, 300, 50]


def status_equals_the_status_command(server):
    """/api/status is the lines of `datalogger-cli status`, key for key and in their order."""
    reply, body = get(server, "/api/status")
    assert reply.status == 200, (reply.status, body)
    served = json.loads(body, object_pairs_hook=list)
    run = subprocess.run([server.cli, "status", "--archive", server.archive],
                         capture_output=True, text=True, env=server.env, timeout=60)
    assert run.returncode == 1, (run.returncode, run.stderr)  # a late and a failing logger
    printed = [json.loads(line, object_pairs_hook=list) for line in run.stdout.splitlines()]
    assert len(served) == len(printed) == 4, (served, printed)
    for api, cli in zip(served, printed):
        # The two ran a moment apart: the ages alone may differ by that.
        assert [k for k, _ in api] == [k for k, _ in cli], (api, cli)
        assert [kv for kv in api if kv[0] != "record_age_s"] == \
            [kv for kv in cli if kv[0] != "record_age_s"], (api, cli)
        assert abs(dict(api)["record_age_s"] - dict(cli)["record_age_s"]) <= 5, (api, cli)
    lines = [dict(line) for line in served]
    assert [(line["station"], line["logger"], line["state"]) for line in lines] == [
        ("Karolinenfeld", "T12345FE", "ok"), ("Karolinenfeld", "T2000002", "late"),
        (None, "T3000003", "failing"), (None, ODD_NAME, "ok")], lines
    assert lines[0]["clock_drift"] == -3 and lines[2]["error"] == "no answer", lines


def the_overview_shows_each_stations_position(server):
    """The station's position as its newest station file gives it, under its name; none for
    the loggers of no station."""
    reply, body = get(server, "/")
    assert reply.status == 200, (reply.status, body)
    page = body.decode()
    assert ('<h2>Karolinenfeld</h2>\n<p class="position" data-latitude="47.8912" '
            'data-longitude="12.1234">47.8912\u00b0 N, 12.1234\u00b0 E, 475 m above sea level</p>'
            in page), page
    assert page.count('class="position"') == 1, page


def metric_samples(text):
    """{(family, labels): value} of the Prometheus text format; each family's HELP and TYPE once."""
    samples, typed = {}, []
    for line in text.splitlines():
        if line.startswith("# TYPE "):
            typed.append(line.split()[2])
        elif not line.startswith("#"):
            name_labels, value = line.rsplit(" ", 1)
            name, labels = name_labels.split("{", 1)
            assert name in typed, line
            samples[(name, labels)] = int(value)
    assert len(typed) == len(set(typed)), typed
    return samples


def metrics_are_the_status_command_in_prometheus_format(server):
    """/metrics is what `datalogger-cli status --format prometheus` prints."""
    reply, body = get(server, "/metrics")
    assert reply.status == 200, (reply.status, body)
    assert reply.getheader("Content-Type") == "text/plain; version=0.0.4; charset=utf-8"
    served = metric_samples(body.decode())
    run = subprocess.run([server.cli, "status", "--archive", server.archive, "--format",
                          "prometheus"], capture_output=True, text=True, env=server.env, timeout=20)
    assert run.returncode == 1, (run.returncode, run.stderr)
    printed = metric_samples(run.stdout)
    assert served.keys() == printed.keys(), (served, printed)
    for key, value in served.items():
        # The two ran a moment apart: the ages alone may differ by that.
        allowed = 5 if key[0] == "datalogger_record_age_seconds" else 0
        assert abs(value - printed[key]) <= allowed, (key, value, printed[key])
    odd = ODD_NAME.replace("\\", "\\\\").replace('"', '\\"')
    states = {labels: value for (name, labels), value in served.items()
              if name == "datalogger_logger_state"}
    assert states == {
        'station="Karolinenfeld",logger="T12345FE"}': 0,
        'station="Karolinenfeld",logger="T2000002"}': 1,
        'station="",logger="T3000003"}': 2,
        'station="",logger="' + odd + '"}': 0}, states
    assert served[("datalogger_clock_drift_seconds",
                   'station="Karolinenfeld",logger="T12345FE"}')] == -3, served


def daily_means_are_those_export_writes(server):
    """?mean=day gives each channel's daily means and counts, those that
    `export --logger L --format csv --mean day` writes, of all records and of
    a span; the lines named as the records' are."""
    records = json.loads(get(server, "/api/logger/T12345FE/records?points=10")[1])
    for span in ((), half_a_day_before_yesterday()):
        query = "mean=day" + ("&from=%s&to=%s" % span if span else "")
        reply, body = get(server, "/api/logger/T12345FE/records?" + query)
        assert reply.status == 200 and reply.getheader("Content-Type") == "application/json"
        data = json.loads(body)
        assert data["mean"] == "day" and "errors" not in data, data.keys()
        assert data["heads"] == records["heads"] and data["units"] == records["units"]
        if not span:
            assert data["names"] == records["names"], (data["names"], records["names"])
            whole = data
        extra = ("--from", span[0], "--to", span[1]) if span else ()
        rows = list(csv.reader(io.StringIO(
            server.export_csv("T12345FE", "--mean", "day", *extra).decode())))
        assert rows[0][1::2] == [h + " [" + u + "]" for h, u in zip(data["heads"], data["units"])]
        days = rows[1:]
        # Each UTC day that holds a record (the fixture's 29 days end now, so
        # how many depends on the hour); the span's, 1 or 2.
        assert len(days) == len(data["time"]), (len(days), len(data["time"]))
        if span:
            assert len(days) in (1, 2), len(days)
        else:
            every = json.loads(get(server, "/api/logger/T12345FE/records?points=20000")[1])
            assert data["time"] == sorted({t // 86400 * 86400 for t in every["time"]}), data["time"]
        assert data["time"] == [calendar.timegm(time.strptime(d[0], "%Y-%m-%dT%H:%M:%SZ"))
                                for d in days]
        for c in range(len(data["heads"])):
            assert data["values"][c] == [float(d[1 + 2 * c]) if d[1 + 2 * c] else None
                                         for d in days], data["heads"][c]
            assert data["counts"][c] == [int(d[2 + 2 * c]) for d in days], data["heads"][c]
    # M2's error codes count in none of its days.
    assert sum(whole["counts"][1]) < sum(whole["counts"][0]), whole["counts"]


def records_are_in_utc_by_the_offset_the_visits_stored(server):
    """The station's loggers keep +01:00: their newest record, written an
    hour ahead on the logger's clock, lies now (not an hour ahead) in UTC."""
    now = time.time()
    for logger in ("T12345FE", quoted(ODD_NAME)):
        reply, body = get(server, "/api/logger/%s/records?points=10" % logger)
        newest = json.loads(body)["time"][-1]
        assert 0 <= now - newest <= 600 + 60, (logger, now, newest)


def utc_text(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def half_a_day_before_yesterday():
    """A span of the fixture's records (which end now), as UTC texts."""
    hour = int(time.time()) // 3600 * 3600
    return utc_text(hour - 36 * 3600), utc_text(hour - 24 * 3600)


def records_in(server, span):
    reply, body = get(server, "/api/logger/T12345FE/records?from=%s&to=%s" % span)
    return len(json.loads(body)["time"])


def downloads_leave_nothing_behind(server):
    left = [name for name in os.listdir(server.temporary) if name.startswith("datalogger-serve-")]
    assert not left, left


def csv_download_equals_export(server):
    reply, body = get(server, "/export/T12345FE?format=csv")
    assert reply.status == 200 and reply.getheader("Content-Type").startswith("text/csv")
    assert reply.getheader("Content-Disposition") == 'attachment; filename="T12345FE.csv"'
    assert body == server.export_csv("T12345FE")
    span = half_a_day_before_yesterday()
    reply, body = get(server, "/export/T12345FE?from=%s&to=%s" % span)
    assert body == server.export_csv("T12345FE", "--from", span[0], "--to", span[1])
    assert body.count(b"\n") == 1 + records_in(server, span), body[:200]
    # The name `export` gives, safe for a file and for the header.
    reply, body = get(server, "/export/" + quoted(ODD_NAME))
    assert reply.getheader("Content-Disposition") == \
        'attachment; filename="x_.._y\'_;_DROP_TABLE_record;--.csv"', reply.getheader("Content-Disposition")
    assert body == server.export_csv(ODD_NAME)
    check_one_line(*get(server, "/export/T12345FE?from=2001-01-01T00:00:00Z&to=2001-01-02T00:00:00Z"), 404)
    downloads_leave_nothing_behind(server)


def netcdf_contents(path):
    """Every dimension, variable (its attributes and values) and global attribute but the
    history and date_created, which hold the time the file was made."""
    with netCDF4.Dataset(path) as data:
        data.set_auto_mask(False)
        attributes = {k: str(data.getncattr(k)) for k in data.ncattrs()
                      if k not in ("history", "date_created")}
        dimensions = {name: len(d) for name, d in data.dimensions.items()}
        variables = {}
        for name, variable in data.variables.items():
            values = numpy.ravel(variable[...]).tolist()
            variables[name] = (variable.dimensions, str(variable.dtype),
                               {k: str(variable.getncattr(k)) for k in variable.ncattrs()},
                               [None if v != v else v for v in values])  # NaN as None: equal
        return attributes, dimensions, variables


def netcdf_download_equals_export(server):
    span = half_a_day_before_yesterday()
    for query, extra, records in (("", (), 4176),
                                  ("&from=%s&to=%s" % span, ("--from", span[0], "--to", span[1]),
                                   records_in(server, span))):
        reply, body = get(server, "/export/T12345FE?format=netcdf" + query)
        assert reply.status == 200, (reply.status, body)
        assert reply.getheader("Content-Disposition") == 'attachment; filename="T12345FE.nc"'
        downloaded = os.path.join(server.folder.name, "downloaded.nc")
        with open(downloaded, "wb") as f:
            f.write(body)
        served = netcdf_contents(downloaded)
        assert served == netcdf_contents(server.export_logger("T12345FE", "netcdf", *extra))
        assert served[1]["time"] == records, served[1]
        with netCDF4.Dataset(downloaded) as data:
            assert "datalogger-cli serve" in data.history, data.history
    check_one_line(*get(server, "/export/T12345FE?format=netcdf&from=2001-01-01T00:00:00Z"
                                "&to=2001-01-02T00:00:00Z"), 404)
    downloads_leave_nothing_behind(server)


def serve_download_space(server, mib):
    """A server of 200,000 records (a CSV of some 13 MB) whose downloads may hold `mib` MiB."""
    return Server(server.cli, sys.argv[2], records=200000, args=["--download-space", str(mib)])


def begin_download(server, path):
    """A download whose client reads its status line and then nothing: the rest stays the
    server's to send. Gives the socket and the status."""
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.settimeout(30)
    s.connect(("127.0.0.1", server.port))
    s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: x\r\n\r\n")
    head = b""
    while b"\r\n" not in head:
        chunk = s.recv(1)
        assert chunk, head
        head += chunk
    return s, int(head.split()[1])


NO_SPACE = "the downloads in progress hold all the space the server gives them; " \
           "try again when one has ended\n"


def slow_downloads_hold_no_more_space_than_given(server):
    """Each download in progress holds its file until its client has read it: two slow
    readers hold 27 MB of the 32 MiB given, a third is refused 503 and writes nothing, and
    once the readers have gone their space is free again."""
    big = serve_download_space(server, 32)
    try:
        slow = [begin_download(big, "/export/T12345FE") for _ in range(2)]
        assert [status for _, status in slow] == [200, 200], slow
        reply, body = get(big, "/export/T12345FE")
        assert reply.status == 503, (reply.status, body[:200])
        check_one_line(reply, body, 503)
        assert body.decode() == NO_SPACE, body
        assert get(big, "/api/status")[0].status == 200
        for s, _ in slow:
            s.close()
        # The server lets go of a file when it sees its client gone.
        for _ in range(200):
            reply, body = get(big, "/export/T12345FE")
            if reply.status != 503:
                break
            time.sleep(0.05)
        assert reply.status == 200 and body.count(b"\n") == 1 + 200000 - 144, (reply.status, body[:100])
        # A single download over the limit is refused while it is written.
        small = serve_download_space(server, 4)
        try:
            for form in ("csv", "netcdf"):
                reply, body = get(small, "/export/T12345FE?format=" + form)
                assert reply.status == 503 and body.decode() == NO_SPACE, (form, reply.status, body[:200])
            assert get(small, "/export/T12345FE?from=%s&to=%s" % half_a_day_before_yesterday())[0].status == 200
            downloads_leave_nothing_behind(small)
        finally:
            small.close()
        downloads_leave_nothing_behind(big)
    finally:
        big.close()


def a_file_size_limit_fails_a_download_and_the_server_goes_on(server):
    """Under `ulimit -f` a download that would exceed it is 503, told in the log as the size
    limit, and leaves nothing; the server answers on."""
    limited = Server(server.cli, sys.argv[2], file_size_limit=128 * 1024)
    try:
        for form in ("csv", "netcdf"):
            check_one_line(*get(limited, "/export/T12345FE?format=" + form), 503)
            downloads_leave_nothing_behind(limited)
        assert get(limited, "/api/status")[0].status == 200
        assert limited.process.poll() is None
        status, err = limited.stop()
        assert status == 0, (status, err)
        assert err.count("the file would exceed the size limit") == 2, err
    finally:
        limited.close()


def json_is_gzipped_where_accepted_and_connections_kept(server):
    plain_reply, plain = get(server, "/api/status")
    assert plain_reply.getheader("Content-Encoding") is None
    reply, body = get(server, "/api/logger/T12345FE/records", {"Accept-Encoding": "gzip, deflate"})
    assert reply.getheader("Content-Encoding") == "gzip"
    assert json.loads(gzip.decompress(body))["heads"][0] == "M1"
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    get(server, "/api/status", connection=connection)
    first = connection.sock
    assert first is not None, "the connection was closed after the first reply"
    for path in ("/api/status", "/", "/api/logger/T12345FE/records?points=10", "/nothing"):
        reply, _ = get(server, path, connection=connection)
        assert connection.sock is first, (path, reply.status, "the connection was not kept")
    connection.close()


def read_reply(s):
    """One reply from the socket: its status line and headers, and its body by its
    Content-Length; None where the server closed the connection before it."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    lines = head.decode().split("\r\n")
    headers = {k.lower(): v.strip() for k, v in (line.split(":", 1) for line in lines[1:])}
    while len(body) < int(headers["content-length"]):
        body += s.recv(65536)
    return lines[0], headers, body


def closed_by_server(s):
    try:
        return s.recv(1) == b""
    except ConnectionResetError:
        return True


def keep_alive_is_the_clients_choice(server):
    """HTTP/1.1 keeps the connection unless the client says close; HTTP/1.0 only when
    it asks for keep-alive. A second request on a kept connection is answered."""
    for version, header, kept in (("1.1", "", True), ("1.1", "Connection: keep-alive\r\n", True),
                                  ("1.1", "Connection: close\r\n", False),
                                  ("1.0", "Connection: keep-alive\r\n", True), ("1.0", "", False)):
        request = ("GET /api/status HTTP/%s\r\nHost: x\r\n%s\r\n" % (version, header)).encode()
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(request)
            status, headers, body = read_reply(s)
            assert status.endswith("200 OK") and json.loads(body), (version, header, status)
            if not kept:
                assert closed_by_server(s), (version, header, headers)
                continue
            assert headers.get("connection", "keep-alive").lower() != "close", (version, header, headers)
            s.sendall(request.replace(b"/api/status", b"/api/logger/T12345FE/records?points=5"))
            second = read_reply(s)
            assert second is not None and second[0].endswith("200 OK"), (version, header, second)
            assert json.loads(second[2])["heads"][0] == "M1"


def only_get_is_answered(server):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    connection.request("POST", "/api/status", body=b"x=1")
    reply = connection.getresponse()
    assert reply.status == 405, reply.status
    reply.read()
    connection.close()


def raw(server, data, wait=60):
    with socket.create_connection(("127.0.0.1", server.port), timeout=wait) as s:
        s.sendall(data)
        reply = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            reply += chunk
            if b"\r\n\r\n" in reply and b"Connection: close" in reply:
                break
        return reply


def over_long_request_lines_and_headers_are_refused(server):
    for request in (b"GET /?" + b"a" * 9000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
                    b"GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + b"b" * 9000 + b"\r\n\r\n",
                    b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X-Many: c\r\n" * 1000 + b"\r\n"):
        status = raw(server, request).split(b"\r\n", 1)[0]
        assert status.split()[1] in (b"414", b"431"), status
    reply, _ = get(server, "/", {"X-Fits": "d" * 7000})
    assert reply.status == 200


def slow_and_idle_clients_do_not_stop_the_others(server):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
    stop = threading.Event()

    def slowloris():
        with socket.create_connection(("127.0.0.1", server.port), source_address=("127.0.0.2", 0)) as s:
            for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"z" * 100:
                if stop.is_set():
                    return
                s.send(bytes([byte]))
                time.sleep(1)

    slow = [threading.Thread(target=slowloris) for _ in range(8)]
    for thread in slow:
        thread.start()
    # From addresses of their own (each holds a few connections at most), none the asker's.
    idle = [socket.create_connection(("127.0.0.1", server.port),
                                     source_address=("127.0.1.%d" % (1 + i // 50), 0))
            for i in range(1000)]
    try:
        time.sleep(1)
        for _ in range(20):
            reply, body = get(server, "/api/status")
            assert reply.status == 200
    finally:
        stop.set()
        for s in idle:
            s.close()
        for thread in slow:
            thread.join()


def many_query_parameters_are_answered(server):
    """However many parameters fit the request line's 8 KiB, the request is answered;
    those the path does not take are of no weight."""
    base = "/api/logger/T12345FE/records?points=10&"
    _, wanted = get(server, base[:-1])
    for extra in ("&".join("p%d=1" % i for i in range(300)), "&".join("p%d=1" % i for i in range(900)),
                  "a&" * 3500):
        reply, body = get(server, base + extra)
        assert reply.status == 200 and body == wanted, (len(extra), reply.status, body[:100])
    # Over the limit: refused, still with a reply.
    status = raw(server, b"GET " + base.encode() + b"a&" * 4500 + b" HTTP/1.1\r\nHost: x\r\n\r\n")
    assert status.split(b"\r\n", 1)[0].split()[1] in (b"414", b"431"), status[:100]


def one_address_holds_64_connections_at_most(server):
    """Those over it are closed at once, and another address is still answered."""
    held = [socket.create_connection(("127.0.0.1", server.port), timeout=10,
                                     source_address=("127.0.0.3", 0)) for _ in range(64 + 20)]
    try:
        refused, deadline = set(), time.time() + 10
        while len(refused) < 20 and time.time() < deadline:
            readable, _, _ = select.select([s for s in held if s not in refused], [], [], 1)
            refused.update(s for s in readable if closed_by_server(s))
        assert len(refused) == 20, len(refused)
        reply, body = get(server, "/api/status")
        assert reply.status == 200, reply.status
    finally:
        for s in held:
            s.close()


def requests_trickled_and_idle_connections_end(server):
    """A request whose headers do not come whole in 15 seconds is closed however
    steadily its bytes trickle in, and so is a kept connection left idle."""
    trickled = socket.create_connection(("127.0.0.1", server.port), timeout=1,
                                        source_address=("127.0.0.4", 0))
    idle = socket.create_connection(("127.0.0.1", server.port), timeout=30,
                                    source_address=("127.0.0.5", 0))
    idle.sendall(b"GET /api/status HTTP/1.1\r\nHost: x\r\n\r\n")
    assert read_reply(idle)[0].endswith("200 OK")
    try:
        closed = False
        for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"z" * 60:
            try:
                trickled.send(bytes([byte]))
                closed = trickled.recv(1) == b""
            except socket.timeout:
                continue  # a second gone by, and nothing from the server yet
            except (ConnectionResetError, BrokenPipeError):
                closed = True
            if closed:
                break
        assert closed, "a request trickled for a minute was never closed"
        assert closed_by_server(idle), "an idle kept connection was never closed"
    finally:
        trickled.close()
        idle.close()


def a_host_name_is_resolved(server):
    """--listen localhost:0 listens on what localhost names, and says so by its name."""
    process = subprocess.Popen([server.cli, "serve", "--archive", server.archive, "--listen", "localhost:0"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=server.env)
    try:
        line = process.stdout.readline()
        assert line.startswith("serving http://localhost:"), (line, process.stderr.read() if not line else "")
        port = int(line.split()[1].rsplit(":", 1)[1].strip("/"))
        connection = http.client.HTTPConnection("localhost", port, timeout=10)
        connection.request("GET", "/api/status")
        assert connection.getresponse().status == 200
        connection.close()
    finally:
        process.send_signal(signal.SIGTERM)
        assert process.wait(timeout=20) == 0


def sigterm_ends_it_with_exit_0_and_the_archive_unchanged(server):
    before = hashlib.sha256(open(server.archive, "rb").read()).hexdigest()
    get(server, "/api/logger/T12345FE/records")
    status, err = server.stop(signal.SIGTERM)
    assert status == 0, (status, err)
    assert hashlib.sha256(open(server.archive, "rb").read()).hexdigest() == before


def sigint_ends_it_too_and_bad_words_are_told(server):
    other = Server(server.cli, sys.argv[2])
    try:
        status, err = other.stop(signal.SIGINT)
        assert status == 0, (status, err)
    finally:
        other.close()
    for words, status, told in ((["--listen", "localhost"], 2, "--listen takes HOST:PORT"),
                                (["--listen", "127.0.0.1:99999"], 2, "--listen takes HOST:PORT"),
                                (["--archive", "/nonexistent/a.sqlite"], 1, "/nonexistent/a.sqlite"),
                                (["--bogus"], 2, "unknown option '--bogus'")):
        run = subprocess.run([server.cli, "serve"] + words, capture_output=True, text=True, timeout=60)
        assert run.returncode == status and told in run.stderr, (words, run.returncode, run.stderr)


if __name__ == "__main__":
    sys.exit(main([
        records_api_answers_and_thins,
        status_equals_the_status_command,
        the_overview_shows_each_stations_position,
        metrics_are_the_status_command_in_prometheus_format,
        records_are_in_utc_by_the_offset_the_visits_stored,
        daily_means_are_those_export_writes,
        bad_parameters_are_400_in_one_line,
        unknown_paths_and_loggers_are_404,
        names_with_slashes_quotes_and_sql_are_only_names,
        csv_download_equals_export,
        netcdf_download_equals_export,
        slow_downloads_hold_no_more_space_than_given,
        a_file_size_limit_fails_a_download_and_the_server_goes_on,
        json_is_gzipped_where_accepted_and_connections_kept,
        keep_alive_is_the_clients_choice,
        many_query_parameters_are_answered,
        only_get_is_answered,
        over_long_request_lines_and_headers_are_refused,
        slow_and_idle_clients_do_not_stop_the_others,
        one_address_holds_64_connections_at_most,
        requests_trickled_and_idle_connections_end,
        a_host_name_is_resolved,
        sigterm_ends_it_with_exit_0_and_the_archive_unchanged,
        sigint_ends_it_too_and_bad_words_are_told,
    ]))
