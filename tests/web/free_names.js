// Prints, as JSON, the names each ES module given uses without declaring or importing them:
// {FILE: ["Map", "document", "window.addEventListener", ...]}. A name read through the
// global object (window, globalThis, self) is given with the property it reads. acorn and
// acorn-globals (Debian's node-acorn) do the parsing and the scoping.
//     node free_names.js FILE...   (with NODE_PATH=/usr/share/nodejs)
'use strict';
const fs = require('fs');
const findGlobals = require('acorn-globals');

const globalObjects = new Set(['window', 'globalThis', 'self']);
const found = {};
for (const file of process.argv.slice(2)) {
    const names = new Set();
    for (const {name, nodes} of findGlobals(fs.readFileSync(file, 'utf8'), {sourceType: 'module'})) {
        if (!globalObjects.has(name)) {
            names.add(name);
            continue;
        }
        for (const node of nodes) {
            const parent = node.parents[node.parents.length - 2];
            const member = parent && parent.type === 'MemberExpression' && parent.object === node;
            if (member && !parent.computed) {
                names.add(`${name}.${parent.property.name}`);
            } else {
                names.add(`${name}[?]`);  // the global object itself, or a computed name: never the browser's
            }
        }
    }
    found[file] = [...names].sort();
}
process.stdout.write(JSON.stringify(found));
