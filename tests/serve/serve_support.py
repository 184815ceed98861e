"""The server under test: a fixture archive, `datalogger-cli serve` on a
free port of 127.0.0.1, and its end by a signal, which must be exit 0."""

import os
import resource
import signal
import subprocess
import sys
import tempfile


class Server:
    def __init__(self, cli, fixture, records=None, args=(), file_size_limit=None):
        """`args` go after serve's own; `file_size_limit` is serve's RLIMIT_FSIZE (`ulimit -f`),
        with SIGXFSZ at its default action, as a shell leaves it."""
        self.cli = cli
        self.folder = tempfile.TemporaryDirectory(prefix="serve-test-")
        self.archive = os.path.join(self.folder.name, "archive.sqlite")
        # The server's own temporary folder, to see that downloads leave nothing there.
        self.temporary = os.path.join(self.folder.name, "tmp")
        os.mkdir(self.temporary)
        env = dict(os.environ, TZ="UTC", TMPDIR=self.temporary)
        self.env = env
        subprocess.run([fixture, self.archive] + ([str(records)] if records else []),
                       check=True, env=env)
        def limit():
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE,
                                   (file_size_limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

        # restore_signals (the default) gives the server SIGXFSZ's default action back.
        self.process = subprocess.Popen(
            [cli, "serve", "--archive", self.archive, "--listen", "127.0.0.1:0"] + list(args),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
            preexec_fn=limit, restore_signals=True)
        line = self.process.stdout.readline()
        if not line.startswith("serving http://127.0.0.1:"):
            self.process.kill()
            raise RuntimeError("serve did not start: " + line + self.process.stderr.read())
        self.url = line.split()[1]
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))

    def stop(self, sig=signal.SIGTERM):
        """Ends the server by `sig`; gives its exit status and standard error."""
        self.process.send_signal(sig)
        try:
            status = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise
        return status, self.process.stderr.read()

    def export_logger(self, logger, form, *extra):
        """The path of the file `datalogger-cli export --logger LOGGER --format FORM` writes."""
        out = os.path.join(self.folder.name, "export-%s-%d.%s" % (form, len(extra), form))
        subprocess.run([self.cli, "export", "--logger", logger, "--archive", self.archive,
                        "--format", form, "--output", out] + list(extra),
                       check=True, env=self.env, stdout=subprocess.DEVNULL)
        return out

    def export_csv(self, logger, *extra):
        """What `datalogger-cli export --logger LOGGER --format csv` writes, as bytes."""
        with open(self.export_logger(logger, "csv", *extra), "rb") as f:
            return f.read()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.folder.cleanup()


def main(cases, argv=None):
    """Runs each case (a function taking the server) on one server; exit 1 if any fails."""
    argv = argv or sys.argv
    cli, fixture = argv[1], argv[2]
    server = Server(cli, fixture)
    failed = 0
    try:
        for case in cases:
            try:
                case(server)
                print("ok  ", case.__name__)
            except Exception as error:  # every case runs; each failure is told
                failed += 1
                print("FAIL", case.__name__ + ":", repr(error))
    finally:
        server.close()
    return 1 if failed else 0
