// The npm package's elements: <forth-example> and <forth-console>, defined when this module
// is loaded (as an ES module through a bundler, or as the classic script forth-elements.js
// that esbuild makes of it; see CMakeLists.txt), unless a page has them defined already.
// Tests: tests/web/elements_test.py.
import {ForthConsole} from './forth-console.js';
import {ForthExample} from './forth-example.js';

for (const [name, kind] of [['forth-example', ForthExample], ['forth-console', ForthConsole]]) {
    if (!customElements.get(name)) customElements.define(name, kind);
}

export {ForthConsole, ForthExample};
