#!/usr/bin/env python3
"""Writes forth.js, and the worker's code that the page bundles, at build time:

    embed.py forth OUT MODULE.js MODULE.wasm
        OUT is the module's script, then forthWasmPacked: the WebAssembly compressed with
        gzip, in base64 (api.js unpacks it with the browser's DecompressionStream). A
        script can carry no bytes as they are, and this takes about a third of the room
        of the plain base64 that emscripten would put inside.
    embed.py worker OUT forth.js worker.js
        OUT (forth-worker.txt) is the text of forth.js and worker.js as one: the page's
        bundle holds it as a string (esbuild's text loader) and starts its workers from a
        Blob made of it, since a page opened from file:// may neither start a worker from
        a file nor let a worker load one.
"""
import base64
import gzip
import pathlib
import sys


def forth(out, module_js, module_wasm):
    # mtime=0: the same WebAssembly gives the same bytes, whenever it is built.
    packed = gzip.compress(pathlib.Path(module_wasm).read_bytes(), compresslevel=9, mtime=0)
    text = pathlib.Path(module_js).read_text(encoding="utf-8")
    pathlib.Path(out).write_text(
        f"{text}\n// The WebAssembly, put here by web/engine/embed.py at build time.\n"
        f"var forthWasmPacked = '{base64.b64encode(packed).decode('ascii')}';\n", encoding="utf-8")


def worker(out, *sources):
    text = "\n".join(pathlib.Path(s).read_text(encoding="utf-8") for s in sources)
    pathlib.Path(out).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    commands = {"forth": forth, "worker": worker}
    commands[sys.argv[1]](*sys.argv[2:])
