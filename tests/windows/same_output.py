#!/usr/bin/env python3
"""Random programs through two builds of the interpreter, which must answer alike: the same
output byte for byte (the Windows build's CR LF line ends read as LF), the same standard
error, the same exit status. scripts/check runs it on the native build and on forth.exe
under Wine, so that literals, loop indexes and arithmetic give the same bits on Windows:

    same_output.py NATIVE_FORTH --programs N --seed S -- COMMAND... (forth.exe behind Wine)

The programs lean on what could differ between platforms: literals with many digits and
fraction digits, in every radix, +LOOP with fractional steps, / and * on awkward values,
MOD and /MOD on huge ones, and . on all of them. An error ends a program's run like any
other; both builds must end it the same way. Each run has no terminal (no key wait).
"""
import argparse
import concurrent.futures
import random
import subprocess
import sys

WORDS = ["+", "-", "*", "/", "MOD", "/MOD", "MINUS", "ABS", "MIN", "MAX", "<", ">", "=",
         "DUP", "SWAP", "OVER", "ROT", "DROP", ".", ".", ".", "SQ", "HALF"]


def literal(rng):
    kind = rng.random()
    if kind < 0.3:
        return str(rng.randrange(0, 10 ** rng.randrange(1, 25)))
    if kind < 0.7:
        whole = str(rng.randrange(0, 10 ** rng.randrange(1, 18)))
        return whole + "." + "".join(rng.choice("0123456789") for _ in range(rng.randrange(0, 30)))
    base = rng.randrange(2, 27)
    digits = "0123456789ABCDEFGHIJKLMNOP"[:base]
    return f"{base}r" + "".join(rng.choice(digits) for _ in range(rng.randrange(1, 16)))


def line(rng):
    tokens = [literal(rng) for _ in range(3)]  # fewer runs cut short by an empty stack
    for _ in range(rng.randrange(2, 12)):
        roll = rng.random()
        if roll < 0.45:
            tokens.append(literal(rng))
        elif roll < 0.9:
            tokens.append(rng.choice(WORDS))
        elif roll < 0.95:
            # Starts small enough that each step still moves the index: never endless.
            start = rng.choice(["0", "0.1", "1.25", f"{rng.randrange(0, 1000)}.{rng.randrange(0, 10 ** 9)}"])
            tokens += [f"{start} {rng.randrange(1, 8)} + {start}", "DO", "I", ".",
                       rng.choice(["0.1", "0.3", "0.7", "1.5", "0.125"]), "+LOOP"]
        else:
            tokens += [str(rng.randrange(1, 12)), "0", "DO", "I", literal(rng), "*", ".", "LOOP"]
    return " ".join(tokens)


def program(rng):
    lines = [": SQ DUP * ;", ": HALF 2 / ;"]
    lines += [line(rng) for _ in range(rng.randrange(1, 6))]
    return ("\n".join(lines) + "\n").encode()


def run(command, text):
    done = subprocess.run(command, input=text, capture_output=True, timeout=60, start_new_session=True)
    return done.stdout, done.stderr, done.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("native")
    parser.add_argument("--programs", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("other", nargs="+")
    options = parser.parse_args()
    rng = random.Random(options.seed)
    programs = [program(rng) for _ in range(options.programs)]

    def compare(text):
        native = run([options.native], text)
        other = run(options.other, text)
        # Wine now and then fails to start a program at all (no output, status 1, as the
        # test harness's retries also allow for); the interpreter always writes its banner.
        for _ in range(4):
            if other != (b"", b"", 1):
                break
            other = run(options.other, text)
        other = (other[0].replace(b"\r\n", b"\n"), other[1].replace(b"\r\n", b"\n"), other[2])
        return text, native, other

    failures = 0
    statuses = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for text, native, other in pool.map(compare, programs):
            statuses[native[2]] = statuses.get(native[2], 0) + 1
            if native != other:
                failures += 1
                if failures <= 3:
                    print(f"differ on:\n{text.decode(errors='replace')}\nnative: {native!r}\nother:  {other!r}\n")
    print(f"{len(programs)} programs, exit statuses {dict(sorted(statuses.items()))}, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
