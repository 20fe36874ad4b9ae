#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a deterministic, realistic console log of the German assembler:
main-file lines, progress lines the filter drops, diagnostics of several
kinds and forms, and a summary block per file. With --diagnostics the log is
made almost wholly of diagnostic lines, so that the stream is about as long
as the input. The same size, seed and form always give the same bytes."""
import argparse
import random
import sys

KINDS = ["Fehler", "Warnung", "Hinweis", "Schwerer Fehler"]
MESSAGES = [
    'Unbekannter Befehl "MOVX"',
    'Symbol "PORTB" nicht definiert',
    'Symbol "START" doppelt definiert',
    "Sprungziel zu weit entfernt, langer Sprung erzeugt",
    "Operand wird auf 8 Bit gek\x81rzt",
    "Segment TEXT beginnt nicht auf Wortgrenze",
    "Klammer fehlt",
    "Ausdruck zu komplex : vereinfachen",
]


def parse_size(text):
    units = {"k": 1024, "m": 1024 * 1024}
    try:
        if text[-1].lower() in units:
            return int(text[:-1]) * units[text[-1].lower()]
        return int(text)
    except (ValueError, IndexError):
        raise argparse.ArgumentTypeError(f"not a size: {text!r} (say 1024, 64k or 1m)")


def diagnostic(rng, name):
    file = name if rng.random() < 0.8 else f"INC{rng.randrange(50):02d}.INC"
    kind = rng.choice(KINDS)
    line = rng.randrange(1, 20000)
    extra = f" Makro M{rng.randrange(99)}" if rng.random() < 0.15 else ""
    return f"{file} : {kind} in Zeile {line}{extra} : {rng.choice(MESSAGES)}"


def summary(rng):
    return ["", "Assemblierzeit:     0.42 Sekunden", f"Zeilen gesamt:      {rng.randrange(100, 90000)}",
            f"Fehler:             {rng.randrange(20)}", f"Warnungen:          {rng.randrange(20)}",
            "Restspeicher:       412 KByte"]


def session(rng):
    name = f"MOD{rng.randrange(1000):03d}.ASM"
    lines = ["Makroassembler 3.1 (Kommandozeile)", "", f"Assembliere {name}", " Durchlauf 1", " Durchlauf 2"]
    for _ in range(rng.randrange(5, 60)):
        lines.append(diagnostic(rng, name))
        if rng.random() < 0.1:
            lines.append(f" Lese Include-Datei INC{rng.randrange(50):02d}.INC")
    lines += summary(rng)
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


# A file with thousands of diagnostics and nothing else between them.
def diagnostic_session(rng):
    name = f"MOD{rng.randrange(1000):03d}.ASM"
    lines = [f"Assembliere {name}"]
    lines += [diagnostic(rng, name) for _ in range(rng.randrange(2000, 4000))]
    lines += summary(rng)
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("size", type=parse_size, help="bytes to write: 1024, 64k, 1m, 64m")
    parser.add_argument("output", help="file to write")
    parser.add_argument("--seed", type=int, default=1, help="seed of the generator (default 1)")
    parser.add_argument("--diagnostics", action="store_true", help="a log of diagnostic lines almost only")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    make = diagnostic_session if args.diagnostics else session
    written = 0
    try:
        with open(args.output, "wb") as out:
            while written < args.size:
                chunk = make(rng)[: args.size - written]
                out.write(chunk)
                written += len(chunk)
    except OSError as error:
        sys.exit(f"generate_log.py: {error}")


if __name__ == "__main__":
    main()
