#!/usr/bin/env python3
"""A socket.io server on 127.0.0.1 for the socket tests (python3-socketio on
aiohttp).

    socketio_server.py --port N [--ping-interval S] [--ping-timeout S]

It prints one JSON line per happening on stdout:
    {"type": "listening", "port": N}
    {"type": "connect", "sid": ...}
    {"type": "event", "sid": ..., "name": ..., "args": [...]}
    {"type": "disconnect", "sid": ...}
and takes one JSON command per line on stdin:
    {"cmd": "emit", "event": ..., "args": [...], "room": ... (optional)}
    {"cmd": "kick"}      sends every client away (socket.io disconnect)
"""

import argparse
import asyncio
import json
import sys

import socketio
from aiohttp import web


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--ping-interval", type=float, default=25)
    ap.add_argument("--ping-timeout", type=float, default=20)
    opts = ap.parse_args()

    sio = socketio.AsyncServer(async_mode="aiohttp", ping_interval=opts.ping_interval,
                               ping_timeout=opts.ping_timeout)
    app = web.Application()
    sio.attach(app)

    connected = set()

    @sio.event
    async def connect(sid, environ):
        connected.add(sid)
        say({"type": "connect", "sid": sid, "query": environ.get("QUERY_STRING", "")})

    @sio.event
    async def disconnect(sid):
        connected.discard(sid)
        say({"type": "disconnect", "sid": sid})

    @sio.on("*")
    async def any_event(name, sid, *args):
        say({"type": "event", "sid": sid, "name": name, "args": list(args)})
        if name == "joinRoom" and args and isinstance(args[0], dict) and "room" in args[0]:
            sio.enter_room(sid, str(args[0]["room"]))

    runner = web.AppRunner(app)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", opts.port, reuse_address=True)
    await site.start()
    say({"type": "listening", "port": opts.port})

    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if not line:
            break  # the test closed our stdin
        cmd = json.loads(line)
        if cmd["cmd"] == "emit":
            args = cmd.get("args", [])
            data = args[0] if len(args) == 1 else tuple(args)
            await sio.emit(cmd["event"], data, room=cmd.get("room"))
            say({"type": "emitted", "event": cmd["event"]})
        elif cmd["cmd"] == "kick":
            for sid in list(connected):
                await sio.disconnect(sid)
            say({"type": "kicked"})
    await runner.cleanup()


if __name__ == "__main__":
    asyncio.run(main())
