"""Headless Firefox driven over WebDriver BiDi, with the same Browser as chromium.py.

Firefox (Debian's firefox-esr) is started with --remote-debugging-port=0 and a fresh profile
in a temporary folder; it writes the WebSocket address it listens on to its standard error
("WebDriver BiDi listening on ws://..."), and python3-websockets talks to it there. The
websockets package of Debian 12 has no synchronous client, so its asyncio client runs on a
loop in a thread of its own and every call below waits for its answer there.

Browser mirrors chromium.Browser: open (and tab, switch_to, close_tab, reload for a second
tab and a reload), evaluate, wait_for, press, type_text, screenshot, close, the page's
console messages and requested URLs, and send; and paste, which a
synthetic paste event cannot stand for in Firefox. send takes WebDriver BiDi
commands ("browsingContext.navigate"); of the DevTools commands the test modules send
directly it knows Page.captureScreenshot, Page.navigate and
Page.addScriptToEvaluateOnNewDocument (as browsingContext.captureScreenshot and navigate,
and script.addPreloadScript), and Accessibility.getFullAXTree for the roles the tests read
(through browsingContext.locateNodes, which finds nodes by their accessible role and name),
and refuses the others with a BrowserError naming them. Every wait has a limit, and the browser is
always ended, with its temporary profile removed.
"""
import asyncio
import base64
import json
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time

import websockets

# The remote agent sets the preferences a test run needs (no updates, no first-run pages);
# these stop what it leaves on: the connections Firefox makes of its own accord (experiments,
# telemetry, remote settings, captive portal checks), which this machine's closed network
# refuses, and which a page under test does not need.
PREFERENCES = {
    "app.normandy.enabled": False,
    "app.update.disabledForTesting": True,
    "browser.region.network.url": "",
    "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "toolkit.telemetry.enabled": False,
}
# 0 dark, 1 light: what prefers-color-scheme answers in pages. BiDi has no command for it,
# so it is set in the browser's own (privileged) window, which --remote-allow-system-access
# opens to the client; Firefox applies the change to open pages at once.
COLOUR_SCHEME_PREFERENCE = "layout.css.prefers-color-scheme.content-override"

# The roles whose nodes Accessibility.getFullAXTree lists here: those the test modules read.
TREE_ROLES = ("region", "group")
# The texts a node's accessible name may be made of (aria-labelledby, aria-label, title, a
# fieldset's legend), each then confirmed by Firefox's own name computation.
NAME_CANDIDATES = """(element) => {
    const text = (e) => e.textContent.replace(/\\s+/g, ' ').trim();
    const found = [];
    const ids = element.getAttribute('aria-labelledby');
    if (ids) found.push(ids.split(/\\s+/).map((id) => document.getElementById(id)).filter(Boolean).map(text).join(' '));
    for (const name of ['aria-label', 'title']) if (element.getAttribute(name)) found.push(element.getAttribute(name).trim());
    const legend = element.matches('fieldset') && element.querySelector(':scope > legend');
    if (legend) found.push(text(legend));
    return found;
}"""

# DevTools key names to the code points WebDriver gives keys that type no character.
KEYS = {
    "Backspace": "\ue003", "Tab": "\ue004", "Enter": "\ue007", "Shift": "\ue008", "Control": "\ue009",
    "Alt": "\ue00a", "Escape": "\ue00c", "PageUp": "\ue00e", "PageDown": "\ue00f", "End": "\ue010",
    "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014",
    "ArrowDown": "\ue015", "Insert": "\ue016", "Delete": "\ue017", "Meta": "\ue03d",
    **{f"F{n}": chr(0xE031 + n - 1) for n in range(1, 13)},
}
# The DevTools modifier bits (Alt 1, Ctrl 2, Meta 4, Shift 8) and the key each one holds down.
MODIFIERS = [(1, KEYS["Alt"]), (2, KEYS["Control"]), (4, KEYS["Meta"]), (8, KEYS["Shift"])]


class BrowserError(Exception):
    pass


def plain_value(remote):
    """A BiDi remote value as the JSON-like value DevTools returns by value (None for
    undefined and null; {} for what has no value to copy, as a DOM node)."""
    kind = remote["type"]
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "number":
        value = remote["value"]
        if isinstance(value, str):  # NaN, -0, Infinity, -Infinity
            return float(value.replace("Infinity", "inf"))
        return value
    if kind == "bigint":
        return int(remote["value"])
    if kind in ("array", "set"):
        return [plain_value(item) for item in remote.get("value", [])]
    if kind in ("object", "map"):
        return {key if isinstance(key, str) else plain_value(key): plain_value(item)
                for key, item in remote.get("value", [])}
    if kind == "date":
        return remote["value"]
    return {}


class Browser:
    def __init__(self, firefox):
        self.profile = tempfile.mkdtemp(prefix="forth-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as file:
            for name, value in PREFERENCES.items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.process = subprocess.Popen(
            [firefox, "--headless", "--no-remote", "--remote-debugging-port=0", "--remote-allow-system-access",
             "--profile", self.profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        self.loop = None
        self.socket = None
        self.next_id = 0
        self.answers = {}
        self.lock = threading.Condition()
        self.session = None    # the page's browsing context once open() has made one
        self.console = []      # the page's console messages and uncaught exceptions
        self.requests = []     # every URL the page asked for
        self.dark = False
        self.chrome_window = None
        try:
            self._connect(self._address())
        except BaseException:
            self.close()
            raise

    def _address(self):
        """The WebSocket address Firefox writes to its standard error; the rest of what it
        writes there is read and dropped, so that the pipe never fills."""
        found = queue.Queue()

        def read():
            for line in iter(self.process.stderr.readline, b""):
                match = re.search(rb"WebDriver BiDi listening on (ws://\S+)", line)
                if match:
                    found.put(match.group(1).decode())
            found.put(None)

        threading.Thread(target=read, daemon=True).start()
        try:
            address = found.get(timeout=30)
        except queue.Empty:
            address = None
        if address is None:
            raise BrowserError("Firefox did not say where WebDriver BiDi listens")
        return address

    def _connect(self, address):
        self.loop = asyncio.new_event_loop()
        threading.Thread(target=self.loop.run_forever, daemon=True).start()
        async def connect():  # made on the loop: websockets' client takes the loop it is made on
            # Screenshots of long pages and large results exceed websockets' default 1 MiB.
            return await websockets.connect(address + "/session", max_size=None, ping_interval=None)
        self.socket = self._wait(connect(), 30)
        asyncio.run_coroutine_threadsafe(self._read(), self.loop)
        self.send("session.new", {"capabilities": {}})
        self.send("session.subscribe", {"events": ["log.entryAdded", "network.beforeRequestSent"]})
        chrome = self.send("browsingContext.getTree", {"moz:scope": "chrome"})["contexts"]
        self.chrome_window = chrome[0]["context"]
        self._set_colour_scheme(False)

    def _wait(self, coroutine, timeout):
        try:
            return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(timeout)
        except TimeoutError as error:
            raise BrowserError(f"no answer within {timeout} s") from error

    async def _read(self):
        try:
            async for raw in self.socket:
                message = json.loads(raw)
                if message.get("type") == "event":
                    self._note_event(message["method"], message["params"])
                else:
                    with self.lock:
                        self.answers[message.get("id")] = message
                        self.lock.notify_all()
        except websockets.ConnectionClosed:
            pass
        with self.lock:
            self.answers["closed"] = True
            self.lock.notify_all()

    def _note_event(self, method, params):
        # Messages of other pages (the tab just closed) are left out; a worker's have no page.
        if method == "log.entryAdded":
            if params.get("source", {}).get("context") in (self.session, None):
                text = params.get("text") or ""
                self.console.append(text if params["type"] == "console" else "exception: " + text)
        elif method == "network.beforeRequestSent":
            if params.get("context") in (self.session, None):
                self.requests.append(params["request"]["url"])

    def send(self, method, params=None, session=True, timeout=30):
        """Sends a WebDriver BiDi command and returns its result. `session` is there for
        chromium.Browser's callers: every BiDi command names its browsing context itself."""
        if method[0].isupper():
            return self._devtools(method, params or {}, timeout)
        with self.lock:
            self.next_id += 1
            number = self.next_id
        text = json.dumps({"id": number, "method": method, "params": params or {}})
        if self.socket is None:
            raise BrowserError(f"{method}: not connected")
        try:
            self._wait(self.socket.send(text), timeout)
        except websockets.ConnectionClosed as error:
            raise BrowserError(f"{method}: the connection is closed") from error
        deadline = time.monotonic() + timeout
        with self.lock:
            while number not in self.answers:
                left = deadline - time.monotonic()
                if "closed" in self.answers or left <= 0:
                    raise BrowserError(f"no answer to {method} within {timeout} s")
                self.lock.wait(left)
            answer = self.answers.pop(number)
        if answer.get("type") == "error":
            raise BrowserError(f"{method}: {answer.get('error')}: {answer.get('message')}")
        return answer.get("result", {})

    def _devtools(self, method, params, timeout):
        """The DevTools commands the test modules send themselves, in BiDi's terms."""
        if method == "Page.captureScreenshot":
            shot = {"context": self.session, "origin": "document"}
            if "clip" in params:
                clip = params["clip"]
                shot["clip"] = {"type": "box", "x": clip["x"], "y": clip["y"],
                                "width": clip["width"], "height": clip["height"]}
            return {"data": self.send("browsingContext.captureScreenshot", shot, timeout=timeout)["data"]}
        if method == "Page.addScriptToEvaluateOnNewDocument":
            # Run in a function, not as a script of its own: what it declares stays in it.
            script = {"functionDeclaration": "() => {\n" + params["source"] + "\n}", "contexts": [self.session]}
            return {"identifier": self.send("script.addPreloadScript", script, timeout=timeout)["script"]}
        if method == "Accessibility.enable":
            return {}
        if method == "Accessibility.getFullAXTree":
            return {"nodes": self._accessibility_nodes(timeout)}
        if method == "Page.navigate":
            self.send("browsingContext.navigate", {"context": self.session, "url": params["url"], "wait": "complete"},
                      timeout=timeout)
            return {}
        raise BrowserError(f"{method} is a Chromium DevTools command, which Firefox does not offer")

    def _accessibility_nodes(self, timeout):
        """DevTools' accessibility tree, as far as BiDi shows it: the nodes of TREE_ROLES that
        Firefox exposes (hidden ones are not), each with its accessible name. BiDi finds nodes
        by role and name but does not tell a name, so each node's is one of NAME_CANDIDATES
        that finds that node itself, or "" when none does and the empty name finds it; a
        name neither gives is left out, as a node without a name."""
        def locate(value, start=None):
            params = {"context": self.session, "locator": {"type": "accessibility", "value": value}}
            if start:
                params.update(startNodes=[start], maxNodeCount=1)
            return self.send("browsingContext.locateNodes", params, timeout=timeout)["nodes"]

        nodes = []
        for role in TREE_ROLES:
            for found in locate({"role": role}):
                node = {"sharedId": found["sharedId"]}
                candidates = self.send("script.callFunction", {
                    "functionDeclaration": NAME_CANDIDATES, "arguments": [node], "target": {"context": self.session},
                    "awaitPromise": False, "resultOwnership": "none"}, timeout=timeout)
                entry = {"role": {"type": "role", "value": role}, "ignored": False}
                for name in [*plain_value(candidates["result"]), ""]:
                    match = locate({"role": role, "name": name}, node)
                    if match and match[0]["sharedId"] == node["sharedId"]:
                        entry["name"] = {"type": "computedString", "value": name}
                        break
                nodes.append(entry)
        return nodes

    def _set_colour_scheme(self, dark):
        self.send("script.evaluate", {
            "expression": f"Services.prefs.setIntPref({json.dumps(COLOUR_SCHEME_PREFERENCE)}, {0 if dark else 1})",
            "target": {"context": self.chrome_window}, "awaitPromise": False})
        self.dark = dark

    def open(self, url, width=1000, height=800, dark=False, beside=False):
        """A new tab at url, the old one closed (or left open beside it, to come back to with
        switch_to: returns it); waits for the page's load event."""
        old = self.session
        self.session = self.send("browsingContext.create", {"type": "tab"})["context"]
        if old and not beside:
            self.send("browsingContext.close", {"context": old})
            old = None
        self.console, self.requests = [], []
        self.send("browsingContext.setViewport", {"context": self.session, "viewport": {"width": width, "height": height},
                                                  "devicePixelRatio": 1})
        if dark != self.dark:
            self._set_colour_scheme(dark)
        self.send("browsingContext.navigate", {"context": self.session, "url": url, "wait": "complete"})
        self.wait_for("document.readyState === 'complete'", timeout=30)
        return old

    def tab(self):
        """The tab the other methods act on, for switch_to."""
        return self.session

    def switch_to(self, tab):
        """Acts on another tab that open(beside=True) left open, brought to the front."""
        self.session = tab
        self.send("browsingContext.activate", {"context": tab})

    def close_tab(self, tab):
        self.send("browsingContext.close", {"context": tab})

    def reload(self):
        """The page loaded again in the same tab, as its reload button does: what the tab
        keeps for itself (sessionStorage) stays. Waits for the new page's load event."""
        self.send("browsingContext.reload", {"context": self.session, "wait": "complete"})
        self.wait_for("document.readyState === 'complete'", timeout=30)

    def evaluate(self, expression, timeout=30):
        """The value of a JavaScript expression in the page (a promise is awaited)."""
        result = self.send("script.evaluate", {"expression": expression, "target": {"context": self.session},
                                               "awaitPromise": True, "resultOwnership": "none"}, timeout=timeout)
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise BrowserError(details.get("text") or json.dumps(details.get("exception")))
        return plain_value(result["result"])

    def wait_for(self, expression, timeout=10):
        """Waits until the expression is true in the page; returns the seconds it took."""
        start = time.monotonic()
        while not self.evaluate(expression):
            if time.monotonic() - start > timeout:
                raise BrowserError(f"still not true after {timeout} s: {expression}")
            time.sleep(0.02)
        return time.monotonic() - start

    def press(self, key, code=None, key_code=0, text="", modifiers=0):
        """One key pressed and released, as the keyboard sends it (code, key_code and text
        are DevTools' details: WebDriver derives them from the key)."""
        held = [value for bit, value in MODIFIERS if modifiers & bit]
        value = KEYS.get(key, key)
        actions = ([{"type": "keyDown", "value": m} for m in held]
                   + [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
                   + [{"type": "keyUp", "value": m} for m in reversed(held)])
        self.send("input.performActions", {"context": self.session,
                                           "actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def type_text(self, text):
        """Text put in where the focus is, as DevTools' Input.insertText does: one input
        event, no keys (which a page may take for commands)."""
        inserted = self.evaluate(f"document.execCommand('insertText', false, {json.dumps(text)})")
        if not inserted:
            raise BrowserError(f"could not type {text!r}: nothing editable has the focus")

    def paste(self, text):
        """Text put on the clipboard and pasted with Ctrl+V where the focus is: the page gets
        the paste a user makes, clipboardData and all (no counterpart in chromium.Browser).
        The clipboard is headless Firefox's own, in the browser's privileged window."""
        helper = "Cc['@mozilla.org/widget/clipboardhelper;1'].getService(Ci.nsIClipboardHelper)"
        self.send("script.evaluate", {"expression": f"{helper}.copyString({json.dumps(text)})",
                                      "target": {"context": self.chrome_window}, "awaitPromise": False})
        self.press("v", modifiers=2)

    def screenshot(self, path):
        data = self.send("browsingContext.captureScreenshot", {"context": self.session, "origin": "document"})["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))

    def close(self):
        if self.socket is not None:
            try:
                self.send("browser.close", timeout=5)
            except (BrowserError, OSError):
                pass
            try:
                self._wait(self.socket.close(), 5)
            except (BrowserError, OSError, websockets.WebSocketException):
                pass
            self.socket = None
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        if self.loop is not None:
            self.loop.call_soon_threadsafe(self.loop.stop)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
