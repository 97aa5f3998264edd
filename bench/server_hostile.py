#!/usr/bin/env python3
"""Hostile clients against bridgewick-server on loopback: the server's peak memory and the time each case takes.

Usage: bench/server_hostile.py BUILD/server/bridgewick-server [case ...]
Cases: ranges body headers slow patch (all by default). Each case runs against a fresh server over a
temporary content folder with /update.json and a 1 MB /big.bin.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

MB = 1024 * 1024


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Server:
    def __init__(self, program, root):
        self.process = subprocess.Popen([program, "--root", root, "--port", "0"], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.port = int(line.rsplit(":", 1)[1].strip("/\n"))
        self.rss_start = status_kib(self.process.pid, "VmRSS")

    def peak_mib(self):
        return (status_kib(self.process.pid, "VmHWM") - self.rss_start) / 1024

    def stop(self):
        self.process.terminate()
        self.process.wait()


def connect(port, timeout=120):
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def read_all(sock):
    """Status line and total bytes until the server closes (or the socket times out)."""
    chunks, total = b"", 0
    try:
        while True:
            data = sock.recv(1 << 20)
            if not data:
                break
            if len(chunks) < 200:
                chunks += data[:200]
            total += len(data)
    except (socket.timeout, ConnectionResetError):
        pass
    return chunks.split(b"\r\n", 1)[0].decode(errors="replace"), total


def get(port, path="/update.json", timeout=120):
    sock = connect(port, timeout)
    sock.sendall(f"GET {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
    return read_all(sock)


def case_ranges(server):
    ranges = ",".join(["0-"] * 1000)  # each the whole file
    sock = connect(server.port)
    sock.sendall(f"GET /big.bin HTTP/1.1\r\nHost: x\r\nRange: bytes={ranges}\r\nConnection: close\r\n\r\n".encode())
    status, total = read_all(sock)
    return f"{status}; {total / MB:.1f} MiB answered"


def case_body(server):
    sock = connect(server.port)
    size = 256 * MB
    sock.sendall(f"POST /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: {size}\r\n\r\n".encode())
    chunk, sent = b"x" * MB, 0
    try:
        while sent < size:
            sent += sock.send(chunk)
    except (BrokenPipeError, ConnectionResetError, socket.timeout):
        pass
    status, _ = read_all(sock)
    return f"{status}; {sent / MB:.0f} MiB of 256 sent"


def case_headers(server):
    sock = connect(server.port)
    sent = 0
    line = b"X-Pad: " + b"a" * 1000 + b"\r\n"
    try:
        sock.sendall(b"GET /update.json HTTP/1.1\r\nHost: x\r\n")
        while sent < 40 * MB:
            sock.sendall(line * 64)
            sent += len(line) * 64
        sock.sendall(b"\r\n")
    except (BrokenPipeError, ConnectionResetError, socket.timeout):
        pass
    status, _ = read_all(sock)
    return f"{status or 'closed'}; {sent / MB:.1f} MiB of header lines sent"


def case_slow(server, clients=8):
    stop = threading.Event()

    def slow_client():
        try:
            sock = connect(server.port)
            sock.sendall(b"GET /update.json HTTP/1.1\r\nHost: x\r\n")
            while not stop.wait(2):
                sock.sendall(b"X-Slow: 1\r\n")
        except OSError:
            pass

    threads = [threading.Thread(target=slow_client, daemon=True) for _ in range(clients)]
    for thread in threads:
        thread.start()
    time.sleep(1)  # the slow clients are connected and holding whatever they can
    begin = time.monotonic()
    status, _ = get(server.port, timeout=60)
    waited = time.monotonic() - begin
    stop.set()
    return f"{clients} slow clients: another client's GET answered in {waited:.2f} s ({status or 'no answer'})"


def case_patch(server):
    sock = connect(server.port)
    begin = time.monotonic()
    sock.sendall(b"PATCH /update.json HTTP/1.1\r\nHost: x\r\n\r\n")
    sock.settimeout(60)
    first = sock.recv(200)
    waited = time.monotonic() - begin
    status = first.split(b"\r\n", 1)[0].decode()
    return f"{status} after {waited:.2f} s"


CASES = {"ranges": case_ranges, "body": case_body, "headers": case_headers, "slow": case_slow,
         "slow300": lambda server: case_slow(server, 300), "patch": case_patch}


def main():
    program = sys.argv[1]
    names = sys.argv[2:] or ["ranges", "body", "headers", "slow", "patch"]
    root = tempfile.mkdtemp()
    try:
        with open(os.path.join(root, "update.json"), "w") as f:
            f.write('{"Latest":"241028"}')
        with open(os.path.join(root, "big.bin"), "wb") as f:
            f.write(os.urandom(MB))
        for name in names:
            server = Server(program, root)
            begin = time.monotonic()
            outcome = CASES[name](server)
            took = time.monotonic() - begin
            print(f"{name:8} {took:6.2f} s  peak +{server.peak_mib():7.1f} MiB  {outcome}", flush=True)
            status, _ = get(server.port, timeout=30)
            if "200" not in status:
                print(f"{name:8} afterwards GET /update.json: {status or 'no answer'}")
            server.stop()
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
