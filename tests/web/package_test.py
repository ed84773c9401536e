#!/usr/bin/env python3
"""The npm package (build/wasm/NAME-VERSION.tgz), read back and used as a user would: its
files, package.json (no dependencies, an ES module, the exports map), the declarations
against what the modules export, then installed into a fresh folder with the registry out
of reach, and the engine run in Node.js; and the README's grading script run on the
README's answers, printing what the README says it prints.

    package_test.py NODE NPM TARBALL SOURCE_DIR VERSION
"""
import json
import os
import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest

NODE, NPM, TARBALL, SOURCE, VERSION = sys.argv[1:6]
SOURCE = pathlib.Path(SOURCE)
NAME = "forth-engine"
FILES = {"package.json", "README.md", "LICENSE", "engine.js", "engine.d.ts", "elements.js", "elements.d.ts",
         "forth-elements.js", "exercises.js", "exercises.d.ts", "base64url.js"}


def installed():
    """A fresh folder with the tarball installed by npm, offline and with a registry that
    answers nothing, so that any fetch would fail: (folder, its TemporaryDirectory)."""
    scratch = tempfile.TemporaryDirectory(prefix="forth-package-test-")
    folder = pathlib.Path(scratch.name)
    (folder / "package.json").write_text('{"name": "a-course", "private": true}\n', encoding="utf-8")
    env = {**os.environ, "npm_config_registry": "http://127.0.0.1:9/", "npm_config_cache": str(folder / ".npm")}
    subprocess.run([NPM, "install", "--offline", "--no-audit", "--no-fund", "--ignore-scripts", TARBALL],
                   cwd=folder, env=env, check=True, capture_output=True, timeout=120)
    return folder, scratch


def node(folder, script, *arguments):
    """Runs an ES module's text in folder with node: its standard output (it must succeed)."""
    path = folder / "script.mjs"
    path.write_text(script, encoding="utf-8")
    done = subprocess.run([NODE, str(path), *arguments], cwd=folder, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"node failed ({done.returncode}):\n{done.stderr}")
    return done.stdout


def declared_names(text):
    """The values a declaration file declares: its exported functions, classes and constants."""
    return set(re.findall(r"^export (?:declare )?(?:function|class|const) (\w+)", text, re.M))


class Tarball(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = {}
        with tarfile.open(TARBALL) as tar:
            for member in tar.getmembers():
                cls.files[member.name] = tar.extractfile(member).read() if member.isfile() else None
        cls.manifest = json.loads(cls.files["package/package.json"])

    def test_holds_the_files_and_nothing_else(self):
        self.assertEqual(pathlib.Path(TARBALL).name, f"{NAME}-{VERSION}.tgz")
        self.assertEqual(set(self.files), {f"package/{name}" for name in FILES})

    def test_is_an_es_module_of_the_projects_version_with_no_dependencies(self):
        manifest = self.manifest
        self.assertEqual((manifest["name"], manifest["version"], manifest["type"]), (NAME, VERSION, "module"))
        for field in ("dependencies", "devDependencies", "peerDependencies", "optionalDependencies", "scripts"):
            self.assertNotIn(field, manifest)
        self.assertEqual(manifest["license"], "MIT")
        self.assertEqual(self.files["package/LICENSE"], (SOURCE / "LICENSE").read_bytes())

    def test_exports_the_engine_the_elements_and_the_checks_each_with_its_declarations(self):
        exports = self.manifest["exports"]
        self.assertEqual(exports["."], {"types": "./engine.d.ts", "default": "./engine.js"})
        self.assertEqual(exports["./elements"], {"types": "./elements.d.ts", "default": "./elements.js"})
        self.assertEqual(exports["./exercises"], {"types": "./exercises.d.ts", "default": "./exercises.js"})
        self.assertEqual(exports["./forth-elements.js"], "./forth-elements.js")
        targets = [exports["./forth-elements.js"]] + [path for entry in exports.values() if isinstance(entry, dict)
                                                      for path in entry.values()]
        for target in targets:
            self.assertIn(f"package/{target[2:]}", self.files, target)

    def test_the_checks_are_the_pages_own(self):
        for name in ("exercises.js", "base64url.js"):
            self.assertEqual(self.files[f"package/{name}"], (SOURCE / "web" / "page" / name).read_bytes(), name)

    def test_the_readme_begins_with_an_install_and_a_first_example(self):
        readme = self.files["package/README.md"].decode()
        self.assertIn(f"npm install ./{NAME}-{VERSION}.tgz", readme)
        self.assertIn(f"import {{createForth}} from '{NAME}';", readme)
        self.assertIn("import 'forth-engine/elements';", readme)
        self.assertIn('<script src="forth-elements.js"></script>', readme)


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder, cls.scratch = installed()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_every_name_declared_is_exported(self):
        # The elements need a browser to run; to list their exports, node is given the two
        # names their module uses as it loads.
        seen = json.loads(node(self.folder, """
            globalThis.HTMLElement = class {};
            globalThis.customElements = {defined: [], get() {}, define(name) { this.defined.push(name); }};
            const names = async (name) => Object.keys(await import(name)).sort();
            console.log(JSON.stringify({engine: await names('forth-engine'), elements: await names('forth-engine/elements'),
                                        exercises: await names('forth-engine/exercises'), defined: customElements.defined}));
        """))
        package = self.folder / "node_modules" / NAME
        for module, declarations in (("engine", "engine.d.ts"), ("elements", "elements.d.ts"),
                                     ("exercises", "exercises.d.ts")):
            declared = declared_names((package / declarations).read_text(encoding="utf-8"))
            self.assertTrue(declared, declarations)
            self.assertLessEqual(declared, set(seen[module]), f"{declarations} declares what {module} does not export")
        self.assertEqual(seen["engine"], ["createForth"])
        self.assertEqual(seen["elements"], ["ForthConsole", "ForthExample"])
        self.assertEqual(seen["defined"], ["forth-example", "forth-console"])

    def test_the_engine_runs_in_node(self):
        seen = json.loads(node(self.folder, """
            import {createForth} from 'forth-engine';
            const text = (bytes) => new TextDecoder().decode(bytes);
            const engine = await createForth();
            const run = engine.run(': SQ DUP * ;\\n7 SQ .\\n3 sq .\\n');
            engine.start();
            const line = engine.line('2 3 + .');
            engine.beginLine('1 . 2 .');
            const step = engine.step(2);
            const rest = engine.step(Infinity);
            const pieces = [];
            const streamed = await createForth({onOutput: (piece) => pieces.push(text(piece))});
            streamed.run('5 0 DO I . LOOP\\n');
            console.log(JSON.stringify({
                run: [text(run.output), run.status, run.error.kind, run.error.hints, run.error.line, run.error.token],
                line: [text(line.output), text(line.written), line.wordsRun],
                step: [text(step.written), step.lineInProgress, text(rest.output), rest.lineInProgress],
                state: engine.state().data, streamed: pieces.join('')}));
        """))
        banner = "FORTH-Interpreter Version 1.0\nType QUIT to leave. Any error ends the run.\n\n"
        self.assertEqual(seen["run"], [banner + " ok\n49  ok\nERROR: Word <sq> not found in dictionary\n", 1,
                                       "wordNotFound", ["names are case-sensitive; the sub is SQ"], 3, "sq"])
        self.assertEqual(seen["line"], ["5  ok\n", "5 ", ["+", "."]])
        self.assertEqual(seen["step"], ["1 ", True, "2  ok\n", False])
        self.assertEqual(seen["state"], [])
        self.assertEqual(seen["streamed"], banner + "0 1 2 3 4  ok\n")

    def grading_script(self):
        """The README's grading script, its answers, the link it is run with and what it prints."""
        readme = (self.folder / "node_modules" / NAME / "README.md").read_text(encoding="utf-8")
        script = re.search(r"```js\n(// grade\.mjs.*?)```", readme, re.S).group(1)
        answers = re.search(r'```json\n(\{"Ada".*?)```', readme, re.S).group(1)
        link = re.search(r"`node grade\.mjs '([^']*)' answers\.json`", readme).group(1)
        printed = re.search(r"prints:\n\n```\n(.*?)```", readme, re.S).group(1)
        return script, answers, link, printed

    def test_the_readmes_grading_script_prints_what_the_readme_says(self):
        script, answers, link, printed = self.grading_script()
        (self.folder / "answers.json").write_text(answers, encoding="utf-8")
        self.assertEqual(len(json.loads(answers)), 3)
        self.assertEqual(node(self.folder, script, link, "answers.json"), printed)

    def test_the_grading_script_stops_a_loop_that_never_ends_and_takes_the_data_alone(self):
        script, _, link, _ = self.grading_script()
        answers = {"Dee": ": CUBE DUP DUP * * ;\n9007199254740994 9007199254740992 DO LOOP",
                   "Eve": "\n: CUBE\tDUP DUP * * ;\n\n"}
        (self.folder / "more.json").write_text(json.dumps(answers), encoding="utf-8")
        printed = node(self.folder, script, link.split("#exercise=")[1], "more.json")
        self.assertEqual(printed, "FAIL Dee: Your lines ran for too long without ending (a loop that never ends?), "
                                  "so nothing after them could run.\nPASS Eve\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
