#!/usr/bin/env python3
"""A development stand-in for the maker's hub API, on loopback over HTTPS.

It answers GET /hub/db/app-api.php with the actions "fetchProgramInfo" (parameter program_name)
and "fetchThemes" (parameter program_id) from a JSON data file, and refuses a request without the
right "API_KEY" header with 401. With --files it also serves the files of that folder, such as
update archives and their .minisig signatures, at /downloads/NAME (no key needed), with their
Content-Length, in pieces of 64 KiB. Tests and developers steer it through /control:

  POST /control  {"action": "fetchThemes", "status": 503, "body": "down for repairs"}
                 {"action": "fetchProgramInfo", "body": "[1, 2]"}     (status 200, raw body)
                 {"action": "fetchThemes", "silent": true}            (accept, never answer)
                 {"action": "fetchThemes", "pause_ms": 900}           (answer after 0.9 s)
                 {"action": "fetchThemes", "status": 302,
                  "headers": {"Location": "https://localhost:N/..."}}  (extra headers)
                 {"action": "fetchThemes", "gzip": true}              (the body gzip-encoded,
                                                                       whatever the request accepts)
                 {"action": "fetchThemes", "content_length": false}   (no Content-Length: the
                                                                       end of the body is the
                                                                       end of the connection)
                 {"downloads": {"status": 404}}                       (every download answers so)
                 {"downloads": {"piece": 300, "pause_ms": 400}}       (pieces of 300 bytes, paused)
                 {"downloads": {"pieces": [300, 300, 400]}}           (these pieces, the last again)
                 {"downloads": {"content_length": false}}             (no Content-Length: the
                                                                       end of the body is the
                                                                       end of the connection)
                 {"downloads": {"stall_after": 500}}                  (500 bytes, then nothing)
                 {"downloads": {"cut_after": 500}}                    (500 bytes, then the
                                                                       connection is closed)
                 {"downloads": {"repeat": 3}}                         (the file's content three
                                                                       times over, as one body)
                 {"reset": true}                                       (answer from the data again)
  PUT  /control/data  <the whole data file's JSON>                     (replace the data)
  GET  /control/requests                                               (the requests seen, as JSON:
                                                                       path, query, api_key_sent,
                                                                       accept_encoding)

Usage: hub.py --cert CERT --key KEY --data DATA.json --api-key KEY [--port N] [--settings INI]
              [--files FOLDER]
The port (0 picks a free one) is printed on standard output as "port N" once serving. With
--settings, the [hub] keys of that pindle.ini are set to this hub (host, api_key, ca_file from
--ca), other keys kept.
"""
import argparse
import configparser
import gzip
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

API_PATH = "/hub/db/app-api.php"
DOWNLOADS_PATH = "/downloads/"


class Hub:
    def __init__(self, data, api_key, files):
        self.lock = threading.Lock()
        self.data = data
        self.api_key = api_key
        self.files = files
        self.overrides = {}
        self.downloads = {}
        self.requests = []
        self.stopping = threading.Event()

    def answer(self, action, params):
        """(status, body, steering) for one API call, or None to stay silent."""
        with self.lock:
            override = self.overrides.get(action)
            data = self.data
        if override is not None:
            if override.get("silent"):
                return None
            time.sleep(override.get("pause_ms", 0) / 1000.0)
            if "body" not in override and "status" not in override:
                return self.answer_from(data, action, params) + (override,)
            return override.get("status", 200), override.get("body", "").encode(), override
        return self.answer_from(data, action, params) + ({},)

    def answer_from(self, data, action, params):
        if action == "fetchProgramInfo":
            name = params.get("program_name", "")
            record = data.get("program_info", {}).get(name)
            if record is None:
                return 200, b"{}"
            return 200, json.dumps(record).encode()
        if action == "fetchThemes":
            try:
                program_id = int(params.get("program_id", ""))
            except ValueError:
                return 200, json.dumps({"error": "program_id must be a number"}).encode()
            themes = [dict((k, v) for k, v in theme.items() if k != "program_id")
                      for theme in data.get("themes", []) if theme.get("program_id") == program_id]
            return 200, json.dumps(themes).encode()
        return 400, json.dumps({"error": "unknown action"}).encode()


def body_range(whole, start, length):
    """The bytes start to start + length of the content repeated without end."""
    out = bytearray()
    while len(out) < length and whole:
        at = (start + len(out)) % len(whole)
        out += whole[at:at + length - len(out)]
    return bytes(out)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    hub = None  # set by main

    def log_message(self, format, *args):  # quiet: tests read stdout
        pass

    def send(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/control/requests":
            with self.hub.lock:
                body = json.dumps(self.hub.requests).encode()
            return self.send(200, body)
        if url.path.startswith(DOWNLOADS_PATH) and self.hub.files:
            return self.download(urllib.parse.unquote(url.path[len(DOWNLOADS_PATH):]))
        with self.hub.lock:
            self.hub.requests.append({"path": url.path, "query": url.query, "api_key_sent": "API_KEY" in self.headers,
                                      "accept_encoding": self.headers.get("Accept-Encoding", "")})
        if url.path != API_PATH:
            return self.send(404, b'{"error": "not found"}')
        params = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if self.headers.get("API_KEY") != self.hub.api_key:
            return self.send(401, b'{"error": "API key missing or wrong"}')
        answer = self.hub.answer(params.get("action", ""), params)
        if answer is None:
            self.hub.stopping.wait()  # the connection stays open and unanswered
            return
        status, body, steer = answer
        self.send_steered(status, body, steer)

    def send_steered(self, status, body, steer):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        for name, value in steer.get("headers", {}).items():
            self.send_header(name, value)
        if steer.get("gzip"):
            body = gzip.compress(body)
            self.send_header("Content-Encoding", "gzip")
        if steer.get("content_length", True):
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(body)
        except (ConnectionError, ssl.SSLError):
            self.close_connection = True  # the client stopped reading

    def download(self, name):
        with self.hub.lock:
            steer = dict(self.hub.downloads)
        path = os.path.join(self.hub.files, name)
        if "/" in name or name in ("", ".", "..") or not os.path.isfile(path):
            return self.send(404, b"not found", "text/plain")
        if steer.get("status", 200) != 200:
            return self.send(steer["status"], b"steered", "text/plain")
        with open(path, "rb") as content:
            whole = content.read()
        repeat = steer.get("repeat", 1)
        size = len(whole) * repeat
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if steer.get("content_length", True):
            self.send_header("Content-Length", str(size))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        pieces = steer.get("pieces") or [steer.get("piece", 65536)]
        pause = steer.get("pause_ms", 0) / 1000.0
        stop_at = steer.get("stall_after", steer.get("cut_after", size))
        sent = 0
        count = 0
        while sent < stop_at:
            piece = pieces[min(count, len(pieces) - 1)]
            count += 1
            chunk = body_range(whole, sent, min(piece, stop_at - sent, size - sent))
            if not chunk:
                break
            try:
                self.wfile.write(chunk)
                self.wfile.flush()
            except (ConnectionError, ssl.SSLError):
                self.close_connection = True  # the client gave up (a cancelled download)
                return
            sent += len(chunk)
            if pause and sent < stop_at:
                time.sleep(pause)
        if "stall_after" in steer:
            self.hub.stopping.wait()  # the connection stays open, and nothing more comes
        elif "cut_after" in steer:
            self.close_connection = True

    def read_body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def do_POST(self):
        if self.path != "/control":
            return self.send(404, b"{}")
        order = json.loads(self.read_body() or b"{}")
        with self.hub.lock:
            if order.get("reset"):
                self.hub.overrides.clear()
                self.hub.downloads.clear()
            elif "downloads" in order:
                self.hub.downloads = order["downloads"]
            else:
                self.hub.overrides[order["action"]] = order
        self.send(200, b"{}")

    def do_PUT(self):
        if self.path != "/control/data":
            return self.send(404, b"{}")
        data = json.loads(self.read_body())
        with self.hub.lock:
            self.hub.data = data
        self.send(200, b"{}")


def write_settings(path, port, api_key, ca_file):
    settings = configparser.RawConfigParser()
    settings.optionxform = str
    settings.read(path)
    if not settings.has_section("hub"):
        settings.add_section("hub")
    settings.remove_option("hub", "url")  # no longer read; the host alone is the setting
    settings.set("hub", "host", "127.0.0.1:%d" % port)
    settings.set("hub", "api_key", api_key)
    if ca_file:
        settings.set("hub", "ca_file", ca_file)
    with open(path, "w") as out:
        settings.write(out, space_around_delimiters=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--api-key", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--settings")
    parser.add_argument("--ca")
    parser.add_argument("--files")
    args = parser.parse_args()

    with open(args.data) as data_file:
        Handler.hub = Hub(json.load(data_file), args.api_key, args.files)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    if args.settings:
        write_settings(args.settings, port, args.api_key, args.ca)
    print("port %d" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        Handler.hub.stopping.set()


if __name__ == "__main__":
    main()
