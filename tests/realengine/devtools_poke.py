"""Sends one DevTools protocol command to the page the stand-in's Chromium
shows, from outside, as a second client: a test crashes the page's renderer
with Page.crash this way. The browser listens on a port of its own choosing,
which it writes to DevToolsActivePort in its profile folder. Python's standard
library has no WebSocket client; a command and its answer are small text
frames, which is all this speaks."""
import base64
import json
import os
import socket
import struct
import time
import urllib.request
from pathlib import Path
from urllib.parse import urlsplit


def devtools_port(profile, timeout=10):
    path = Path(profile) / "DevToolsActivePort"
    deadline = time.monotonic() + timeout
    while not path.exists():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {path}: the browser does not listen for DevTools")
        time.sleep(0.1)
    return int(path.read_text().splitlines()[0])


def page_socket_url(port, target):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as answer:
        targets = json.loads(answer.read())
    pages = [t for t in targets if t.get("id") == target]
    if len(pages) != 1:
        raise AssertionError(f"no target {target} among {targets}")
    return pages[0]["webSocketDebuggerUrl"]


def _send_frame(sock, text):
    payload = text.encode()
    mask = os.urandom(4)
    header = bytes([0x81])  # one text frame
    if len(payload) < 126:
        header += bytes([0x80 | len(payload)])
    else:
        header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
    sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))


def _read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the browser closed the connection")
        data += chunk
    return data


def _read_frame(sock):
    first, second = _read_exact(sock, 2)
    length = second & 0x7F
    if length == 126:
        length = struct.unpack(">H", _read_exact(sock, 2))[0]
    elif length == 127:
        length = struct.unpack(">Q", _read_exact(sock, 8))[0]
    return first & 0x0F, _read_exact(sock, length)


def send_command(profile, target, method, params=None, timeout=10):
    """Sends method to the page target (its id); returns its answer, or None
    when the connection closed first (Page.crash takes the page down before it
    answers)."""
    url = urlsplit(page_socket_url(devtools_port(profile), target))
    sock = socket.create_connection((url.hostname, url.port), timeout=timeout)
    try:
        key = base64.b64encode(os.urandom(16)).decode()
        sock.sendall((f"GET {url.path} HTTP/1.1\r\nHost: {url.hostname}:{url.port}\r\nUpgrade: websocket\r\n"
                      f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        response = b""
        while b"\r\n\r\n" not in response:
            response += _read_exact(sock, 1)
        if b" 101 " not in response.split(b"\r\n")[0]:
            raise AssertionError(f"DevTools refused the connection: {response[:200]!r}")
        _send_frame(sock, json.dumps({"id": 1, "method": method, "params": params or {}}))
        while True:
            try:
                opcode, payload = _read_frame(sock)
            except (ConnectionError, socket.timeout, OSError):
                return None
            if opcode == 8:  # closed
                return None
            if opcode == 1:
                message = json.loads(payload)
                if message.get("id") == 1:
                    return message
    finally:
        sock.close()
