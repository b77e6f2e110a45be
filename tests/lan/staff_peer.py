#!/usr/bin/env python3
# A staff device on the LAN: connects to ws://127.0.0.1:PORT, sends one
# registration, prints every text it receives (one per line) and, at the
# end, "CLOSED <code>". Stops by itself after a few seconds.
import asyncio
import sys

import websockets


async def main(port, message, seconds):
    async with websockets.connect("ws://127.0.0.1:%s" % port, open_timeout=5) as ws:
        await ws.send(message)
        try:
            while True:
                text = await asyncio.wait_for(ws.recv(), timeout=seconds)
                print("MSG " + text, flush=True)
        except websockets.exceptions.ConnectionClosed as e:
            print("CLOSED %s" % (e.rcvd.code if e.rcvd else "none"), flush=True)
        except asyncio.TimeoutError:
            print("TIMEOUT", flush=True)


asyncio.run(main(sys.argv[1], sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else 2.0))
