// createForth(options): the one name forth.js defines for its users (the README describes
// the API). Each call makes an engine of its own, with its own WebAssembly instance.
// The WebAssembly comes packed (forthWasmPacked, see embed.py): it is unpacked and compiled
// once per page or worker, and every engine is an instance of that one compiled module.
// The same text runs in node (18 or later), which has the browser's DecompressionStream,
// Blob and Response, and as an ES module (the npm package's engine.js; see embed.py).
var forthCompiled = null;  // var, as emscripten defines its names: loading forth.js twice is no error

// A worker that an engine client starts (web/page/engine-client.js) holds no WebAssembly of
// its own: it is handed the module that the page compiled once for all its workers.
function useCompiledForth(module) {
    forthCompiled = Promise.resolve(module);
}

function compileForth() {
    if (forthCompiled === null) {
        const packed = Uint8Array.from(atob(forthWasmPacked), (c) => c.charCodeAt(0));
        const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
        forthCompiled = new Response(unpacked).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
    }
    return forthCompiled;
}

function createForth(options) {
    // Through then(), so that a browser without DecompressionStream gets a rejected Promise.
    return Promise.resolve().then(compileForth).then((compiled) => new Promise((resolve, reject) => {
        createForthModule({
            // The module's own loader would fetch a file; it gets the instance from here.
            instantiateWasm(imports, receiveInstance) {
                WebAssembly.instantiate(compiled, imports).then((instance) => receiveInstance(instance, compiled), reject);
                return {};
            },
        }).then((module) => resolve(module['forthEngine'](options)), reject);
    }));
}
