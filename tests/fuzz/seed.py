#!/usr/bin/env python3
"""Writes the seed files of every fuzz corpus from the shows of the repository.

Usage: tests/fuzz/seed.py PELMAR_SHOW   (scripts/fuzz seed runs it)

Every show source under demo/ and tests/ (a JSON object with a "graph") seeds
show_source as text and, compiled by pelmar-show and decompressed, the stream
targets (operators, draw_gl, decompiler); the loader's seeds join them. PNG
images and mesh sources seed the record targets, each with a few damaged
copies; the text targets get separators and formats from the shows plus the
hard cases. Only small files are kept (at most 16 KiB), so the corpora stay
small in the repository. Files are named after what they hold; running it
again rewrites the same files.
"""
import json
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests" / "fuzz" / "corpus"
MAX_SEED = 16 * 1024
STREAM_TARGETS = ["operators", "draw_gl", "decompiler"]


def put(target, name, data):
    if len(data) > MAX_SEED:
        print(f"seed: {target}/{name} skipped ({len(data)} bytes)")
        return
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    (d / name).write_bytes(data)


def strip_comments(text):
    """The show source's // and /* */ comments, outside strings, removed."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            i = text.find("\n", i) if text.find("\n", i) >= 0 else n
        elif text.startswith("/*", i):
            i = text.find("*/", i) + 2 if text.find("*/", i) >= 0 else n
        else:
            out.append(c)
            i += 1
    return "".join(out)


def show_sources():
    for top in ("demo", "tests"):
        for p in sorted((ROOT / top).rglob("*.json")):
            if p.name.endswith(".mesh.json") or "fuzz" in p.parts:
                continue
            try:
                v = json.loads(strip_comments(p.read_text()))
            except ValueError:
                continue
            if isinstance(v, dict) and "graph" in v:
                yield p, v


def walk(value):
    if isinstance(value, dict):
        yield value
        for v in value.values():
            yield from walk(v)
    elif isinstance(value, list):
        for v in value:
            yield from walk(v)


def seed_shows(pelmar_show):
    separators, formats = set(), set()
    with tempfile.TemporaryDirectory() as tmp:
        for path, show in show_sources():
            name = path.stem
            # No .json extension: the round-trip tests take every .json under tests/
            # with a graph for a show of the repository, assets beside it.
            put("show_source", "show_" + name, path.read_bytes())
            out = pathlib.Path(tmp) / (name + ".bin")
            subprocess.run([pelmar_show, "build", str(path), "-o", str(out)], check=True,
                           stdout=subprocess.DEVNULL)
            stream = zlib.decompress(out.read_bytes())
            for target in STREAM_TARGETS:
                put(target, "show_" + name, stream)
            for op in walk(show):
                params = op.get("params", {}) if isinstance(op.get("params"), dict) else {}
                if op.get("type") == "TextSubLine" and isinstance(params.get("separator"), str):
                    separators.add(params["separator"])
                if op.get("type") == "TextFromFloat" and isinstance(params.get("format"), str):
                    formats.add(params["format"])
    for p in sorted((CORPUS / "loader").iterdir()):
        for target in STREAM_TARGETS:
            put(target, "loader_" + p.name, p.read_bytes())
    return separators, formats


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def seed_pngs():
    for p in sorted(list((ROOT / "demo").rglob("*.png")) + list((ROOT / "tests").rglob("*.png"))):
        data = p.read_bytes()
        if len(data) > MAX_SEED or "fuzz" in p.parts:
            continue
        put("external_bitmap", p.stem + ".png", data)
        put("external_bitmap", p.stem + "_cut.png", data[: len(data) // 2])
        broken = bytearray(data)
        broken[20] ^= 0x40  # inside IHDR: the CRC no longer matches
        put("external_bitmap", p.stem + "_bad_crc.png", bytes(broken))
    # Headers that ask for too much or nothing, with correct CRCs.
    signature = b"\x89PNG\r\n\x1a\n"
    pixels = zlib.compress(b"\x00" + b"\xff" * 4)
    for name, w, h in (("huge", 100000, 1), ("zero", 0, 1), ("edge", 8192, 1)):
        ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
        put("external_bitmap", name + ".png", signature + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", pixels) + png_chunk(b"IEND", b""))


def mesh_record(m):
    out = bytearray()

    def table(rows, fmt):
        out.extend(struct.pack("<i", len(rows)))
        for r in rows:
            out.extend(struct.pack("<" + fmt, *r))

    table(m["positions"], "fff")
    table(m["normals"], "fff")
    table(m["tangents"], "fff")
    table(m["binormals"], "fff")
    table(m["colors"], "BBBB")
    table(m["uvs"], "ff")
    out.extend(struct.pack("<i", len(m["vertices"])))
    for v in m["vertices"]:
        out.extend(struct.pack("<5i", *v[:5]))
        out.extend(struct.pack("<i", len(v[5])))
        out.extend(struct.pack(f"<{len(v[5])}i", *v[5]))
    out.extend(struct.pack("<i", len(m["faces"])))
    for f in m["faces"]:
        out.extend(struct.pack("<i", len(f)))
        out.extend(struct.pack(f"<{len(f)}i", *f))
    return bytes(out)


def seed_meshes():
    for p in sorted(list((ROOT / "demo").rglob("*.mesh.json")) + list((ROOT / "tests").rglob("*.mesh.json"))):
        m = json.loads(p.read_text())
        name = p.name[: -len(".mesh.json")]
        put("external_mesh", name, mesh_record(m))
        bad = json.loads(json.dumps(m))
        bad["faces"][0][0] = len(m["vertices"])  # a corner outside the table
        put("external_mesh", name + "_bad_corner", mesh_record(bad))
        five = json.loads(json.dumps(m))
        five["faces"] = [[0, 1, 2, 3, 0]]
        put("external_mesh", name + "_five_corners", mesh_record(five))
        short = json.loads(json.dumps(m))
        short["faces"] = [[0], [], [0, 1, 2]]  # short faces become quads
        put("external_mesh", name + "_short_faces", mesh_record(short))
        put("external_mesh", name + "_cut", mesh_record(m)[:-6])


def seed_texts(separators, formats):
    lines = "first line\nsecond, with; marks\n\nlast 42"
    cases = {"comma": (1, ",", "a,b,c"), "newline": (2, "\n", lines), "spaces": (1, "\\s+", lines),
             "digits": (1, "[0-9]+", "x1y22z"), "bad": (0, "(", "a(b"), "negative": (-1, ",", "a,b"),
             "nested_plus": (0, "(a+)+b", "a" * 40), "alternation": (3, "(a|aa)*c", "a" * 200),
             "backreference": (0, "(a*)\\1b", "a" * 300), "lookahead": (1, "(?=b)", "abab"),
             "empty": (5, "", "abc")}
    for i, sep in enumerate(sorted(separators)):
        cases[f"show_{i}"] = (1, sep, lines)
    for name, (index, sep, text) in cases.items():
        put("text_subline", name, struct.pack("<i", index) + sep.encode() + b"\0" + text.encode())
    values = [0.0, -1.5, 1234.5678, 3.0e38, float("inf"), float("nan")]
    fmts = sorted(formats) + ["%.2f", "%08.3f", "%e", "%G", "%a", "%%%f%%", "%999.999f", "%1000f",
                              "%s", "%n", "%f%f", "%lf", "%*f", "%.f", "%-+ #0f", "no conversion"]
    for i, fmt in enumerate(fmts):
        put("text_format", f"format_{i:02d}", struct.pack("<f", values[i % len(values)]) + fmt.encode())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    separators, formats = seed_shows(sys.argv[1])
    seed_pngs()
    seed_meshes()
    seed_texts(separators, formats)


if __name__ == "__main__":
    main()
