#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A small HTTP server on 127.0.0.1 for the update tests.

Usage: update_server.py ROUTES_JSON REQUEST_LOG [CERTIFICATE KEY]

Binds a free port and prints it on one line. Each request reads ROUTES_JSON afresh (so a test
can add routes once it knows the port) and appends "METHOD PATH" to REQUEST_LOG. ROUTES_JSON
maps a path to a route:

  status        HTTP status (default 200)
  body / body_file   the bytes to serve (text, or a file's contents)
  headers       extra response headers
  behaviour     how the answer is given:
    serve       the whole body with its Content-Length (default)
    drip        the body in pieces of `chunk` bytes, `interval_ms` apart
    stall       headers and `send_bytes` of the body, then silence until the client leaves
    close_early headers announcing the whole body, `send_bytes` of it, then the connection ends
    silent      the request is read and never answered
    endless     no Content-Length, bytes until the client leaves
    redirect    `status` (default 302) with Location: `location`
  announce_length  false: no Content-Length; the end of the body is the end of the connection

With a certificate and key the server speaks HTTPS. Unknown paths answer 404. The test stops the server by its process id.
"""

import http.server
import json
import select
import socket
import ssl
import sys
import time

ROUTES_PATH = sys.argv[1]
REQUEST_LOG = sys.argv[2]
GIVE_UP_AFTER_S = 120


def load_routes():
    try:
        with open(ROUTES_PATH, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def body_of(route):
    if "body_file" in route:
        with open(route["body_file"], "rb") as f:
            return f.read()
    return route.get("body", "").encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def wait_for_client_to_leave(self):
        deadline = time.monotonic() + GIVE_UP_AFTER_S
        self.connection.setblocking(False)
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.1)
            if readable:
                try:
                    if not self.connection.recv(4096):
                        return
                except BlockingIOError:
                    continue
                except OSError:
                    return
        self.close_connection = True

    def start_answer(self, route, status, length):
        self.send_response(status)
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def do_GET(self):  # noqa: N802 - the base class's name
        with open(REQUEST_LOG, "a", encoding="utf-8") as log:
            log.write(f"GET {self.path}\n")
        route = load_routes().get(self.path)
        if route is None:
            route = {"status": 404, "body": "not here"}
        behaviour = route.get("behaviour", "serve")
        try:
            self.answer(route, behaviour)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def answer(self, route, behaviour):
        if behaviour == "silent":
            self.wait_for_client_to_leave()
            self.close_connection = True
            return
        if behaviour == "redirect":
            self.send_response(route.get("status", 302))
            self.send_header("Location", route["location"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if behaviour == "endless":
            self.start_answer(route, route.get("status", 200), None)
            piece = b"x" * 4096
            deadline = time.monotonic() + GIVE_UP_AFTER_S
            while time.monotonic() < deadline:
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(0.001)
            return

        body = body_of(route)
        status = route.get("status", 200)
        length = len(body) if route.get("announce_length", True) else None
        if behaviour == "serve":
            self.start_answer(route, status, length)
            self.wfile.write(body)
        elif behaviour == "drip":
            self.start_answer(route, status, length)
            chunk = max(1, route.get("chunk", 1))
            for start in range(0, len(body), chunk):
                self.wfile.write(body[start:start + chunk])
                self.wfile.flush()
                time.sleep(route.get("interval_ms", 100) / 1000.0)
        elif behaviour == "stall":
            self.start_answer(route, status, length)
            self.wfile.write(body[:route.get("send_bytes", 0)])
            self.wfile.flush()
            self.wait_for_client_to_leave()
            self.close_connection = True
        elif behaviour == "close_early":
            self.start_answer(route, status, len(body))
            self.wfile.write(body[:route.get("send_bytes", 0)])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        else:
            raise ValueError(f"unknown behaviour {behaviour}")
        if length is None:
            self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
