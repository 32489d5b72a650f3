#!/usr/bin/env python3
# A stand-in for a Debian mirror on 127.0.0.1, for the tests of what the
# scripts do when the archive is not at its best. It says its port on its
# first line, then serves until it is killed:
#   mirror.py flaky URL N the mirror at URL, but each file's first N
#                         requests are answered 503 Service Unavailable, as
#                         a busy mirror answers now and then (here, every
#                         time)
#   mirror.py empty       a mirror of no suite: every request is answered
#                         404 Not Found, as one that lacks the suite asked
# Each request is told on its errors, with its answer's status.
import http.server
import sys
import threading
import urllib.error
import urllib.request

MODE = sys.argv[1]
UPSTREAM = sys.argv[2].rstrip("/") if MODE == "flaky" else None
FAILS = int(sys.argv[3]) if MODE == "flaky" else 0
asked = {}
lock = threading.Lock()


class Mirror(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b""):
        print(status, self.path, file=sys.stderr, flush=True)
        if status != 200:
            self.send_error(status)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if UPSTREAM is None:
            return self.answer(404)
        with lock:
            asked[self.path] = asked.get(self.path, 0) + 1
            failing = asked[self.path] <= FAILS
        if failing:
            return self.answer(503)
        try:
            with urllib.request.urlopen(UPSTREAM + self.path, timeout=120) as upstream:
                body = upstream.read()
        except urllib.error.HTTPError as e:
            return self.answer(e.code)
        self.answer(200, body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Mirror)
print(server.server_address[1], flush=True)
server.serve_forever()
