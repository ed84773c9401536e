#!/usr/bin/env python3
"""Writes forth.js, and the pieces of it that the page and the npm package bundle, at build
time:

    embed.py forth OUT MODULE.js MODULE.wasm
        OUT is the module's script, then forthWasmPacked: the WebAssembly compressed with
        gzip, in base64 (api.js unpacks it with DecompressionStream). A script can carry no
        bytes as they are, and this takes about a third of the room of the plain base64
        that emscripten would put inside.
    embed.py esm OUT MODULE.js MODULE.wasm
        OUT is the same engine as an ES module that exports createForth (the npm package's
        engine.js, for node and for bundlers): emscripten's lines that hand the module to
        CommonJS or AMD loaders are left out, since a bundler would take them for CommonJS.
    embed.py wasm OUT MODULE.wasm
        OUT (forth-wasm.txt) is forthWasmPacked alone: a page that starts engines in
        workers unpacks and compiles it once (web/page/engine-client.js) and hands the
        compiled module to each of them.
    embed.py worker OUT MODULE.js worker.js
        OUT (forth-worker.txt) is the text of the module's script (without the WebAssembly,
        which the worker is handed) and worker.js as one: a bundle holds it as a string
        (esbuild's text loader) and starts its workers from a Blob made of it, since a page
        opened from file:// may neither start a worker from a file nor let a worker load one.
"""
import base64
import gzip
import pathlib
import sys

# What emscripten writes after a modularized module, for the loaders of CommonJS and AMD.
LOADER_EXPORTS = """if (typeof exports === 'object' && typeof module === 'object')
  module.exports = createForthModule;
else if (typeof define === 'function' && define['amd'])
  define([], function() { return createForthModule; });
else if (typeof exports === 'object')
  exports["createForthModule"] = createForthModule;
"""


def packed(module_wasm):
    # mtime=0: the same WebAssembly gives the same bytes, whenever it is built.
    data = gzip.compress(pathlib.Path(module_wasm).read_bytes(), compresslevel=9, mtime=0)
    return base64.b64encode(data).decode("ascii")


def with_wasm(text, module_wasm):
    return (f"{text}\n// The WebAssembly, put here by web/engine/embed.py at build time.\n"
            f"var forthWasmPacked = '{packed(module_wasm)}';\n")


def forth(out, module_js, module_wasm):
    text = pathlib.Path(module_js).read_text(encoding="utf-8")
    pathlib.Path(out).write_text(with_wasm(text, module_wasm), encoding="utf-8")


def esm(out, module_js, module_wasm):
    text = pathlib.Path(module_js).read_text(encoding="utf-8")
    if text.count(LOADER_EXPORTS) != 1:
        sys.exit(f"{module_js} does not end its module as embed.py expects: see LOADER_EXPORTS")
    text = text.replace(LOADER_EXPORTS, "")
    pathlib.Path(out).write_text(with_wasm(text, module_wasm) + "export {createForth};\n", encoding="utf-8")


def wasm(out, module_wasm):
    pathlib.Path(out).write_text(packed(module_wasm), encoding="ascii")


def worker(out, *sources):
    text = "\n".join(pathlib.Path(s).read_text(encoding="utf-8") for s in sources)
    pathlib.Path(out).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    commands = {"forth": forth, "esm": esm, "wasm": wasm, "worker": worker}
    commands[sys.argv[1]](*sys.argv[2:])
