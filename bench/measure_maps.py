#!/usr/bin/env python3
"""bench/measure_maps.py [MAP_OR_FOLDER...]: prints the shape of Polish-format
maps, the figures that bench/map_generator.h compares its maps with.

The maps are read in the order bench/run.sh joins them for its real-content
rows, with their line ends as they are (run.sh then makes them all LF or all
CR LF, and repeats the whole): every .mp file of each folder (default
../shared/maps beside the project), in sorted name order, concatenated into
one byte stream, so that each map counts in proportion to its bytes. Files given by name are taken in the order given:
`python3 bench/measure_maps.py` measures the real maps,
`python3 bench/measure_maps.py build/bench-work/generated-100MB.mp` a
generated one.

A line is the bytes up to a line feed; its length counts neither the LF nor a
CR before it. Lines are sorted into regions with the rules of a map reader:
an object runs from a line that starts with [POI], [POLYLINE] or [POLYGON] to
the next line that holds [END]; the header section runs from a line that
starts with [IMG ID] to one that starts with [END-IMG ID]; any other section
runs from a line that starts with [ to the next that starts with [END; every
other line is outside. Within a region, a line is blank (nothing but blanks
and tabs), a comment (starts with ;), or by its key: Type, Label (Label,
Label2, Label3), Data (DataN, OriginN), other keys. Percentiles are nearest
rank.
"""
import collections
import math
import os
import sys

OBJECT_KINDS = {b"[POI]": "POI", b"[POLYLINE]": "POLYLINE", b"[POLYGON]": "POLYGON"}
# Codes the converter moves, by kind of object; points it may mark as cities.
REMAPPED_FROM = {"POI": 0xF000, "POLYLINE": 0x3D, "POLYGON": 0x80}
CITY_MAX = 0x0C00
PIECE = 65535
LENGTH_BINS = [0, 16, 32, 64, 128, 256, 1024, 4096, 16384, PIECE]


def percentiles(values, points=(50, 90, 99)):
    if not values:
        return "-"
    ordered = sorted(values)
    parts = [f"mean {sum(ordered) / len(ordered):.1f}"]
    for p in points:
        rank = max(1, math.ceil(p * len(ordered) / 100))
        parts.append(f"p{p} {ordered[rank - 1]}")
    parts.append(f"max {ordered[-1]}")
    return ", ".join(parts)


FINE_LEVELS = tuple(range(0, 95, 5)) + (93, 95, 97, 98, 99, 99.5, 99.8, 99.9, 100)


def quantiles(values, levels=(0, 10, 25, 50, 75, 90, 95, 98, 99, 99.5, 99.8, 99.9, 100)):
    """The values at the given percentiles, nearest rank, as "level:value"."""
    if not values:
        return "-"
    ordered = sorted(values)
    parts = []
    for p in levels:
        rank = min(len(ordered), max(1, math.ceil(p * len(ordered) / 100)))
        parts.append(f"{p:g}:{ordered[rank - 1]}")
    return " ".join(parts)


def share(part, whole):
    return f"{100.0 * part / whole:.2f}%" if whole else "-"


def parse_code(text):
    """The value of a Type line's code, or None when it is not a plain number."""
    text = text.strip()
    try:
        if text[:2].lower() == "0x":
            return int(text[2:], 16)
        return int(text, 10)
    except ValueError:
        return None


def read_maps(arguments):
    stream = bytearray()
    names = []
    for argument in arguments:
        if os.path.isdir(argument):
            files = sorted(os.path.join(argument, n) for n in os.listdir(argument) if n.endswith(".mp"))
        else:
            files = [argument]
        for name in files:
            with open(name, "rb") as f:
                stream += f.read()
            names.append(name)
    return bytes(stream), names


class Object:
    def __init__(self, kind):
        self.kind = kind
        self.lines = 1
        self.bytes = 0
        self.data_lines = 0
        self.labels = []
        self.codes = []
        self.other_keys = 0
        self.keys = collections.Counter()


class Measure:
    def __init__(self):
        self.region = "outside"  # outside, header, object, section
        self.current = None
        self.lines = collections.Counter()  # by kind of line
        self.bytes = collections.Counter()
        self.lengths = collections.defaultdict(list)
        self.regions = collections.Counter()
        self.region_bytes = collections.Counter()
        self.objects = []
        self.pairs = collections.defaultdict(list)  # by kind of object
        self.data_bytes = collections.Counter()
        self.previous = None
        self.blank_after_end = 0
        self.sections = collections.Counter()
        self.section_lines = collections.Counter()
        self.section_name = None
        self.crlf = self.lf = self.lone_cr = self.unterminated = 0
        self.bins = collections.Counter()
        self.bin_bytes = collections.Counter()
        self.wakes_inside = self.wakes_outside = 0
        self.other_keys = collections.Counter()
        self.decimals = collections.Counter()

    def line(self, raw, terminated):
        body = raw[:-1] if raw.endswith(b"\r") else raw
        if terminated:
            if raw.endswith(b"\r"):
                self.crlf += 1
            else:
                self.lf += 1
        else:
            self.unterminated += 1
        self.lone_cr += body.count(b"\r")
        size = len(raw) + (1 if terminated else 0)
        kind, region = self.classify(body)
        if kind == "blank" and self.previous == "[END]":
            self.blank_after_end += 1
        self.previous = kind
        self.lines[kind] += 1
        self.bytes[kind] += size
        self.lengths[kind].append(len(body))
        self.regions[region] += 1
        self.region_bytes[region] += size
        for i, top in enumerate(LENGTH_BINS):
            if len(body) <= top:
                break
        else:
            i = len(LENGTH_BINS)
        self.bins[i] += 1
        self.bin_bytes[i] += size
        if region == "object":
            self.objects[-1].bytes += size
        if region == "object" and kind not in ("Type", "[END]", "object header"):
            if b"T" in body or b"[" in body:
                self.wakes_inside += 1
        if region != "object" and kind != "object header":
            if b"[" in body or b"=" in body:
                self.wakes_outside += 1

    def classify(self, body):
        stripped = body.strip(b" \t")
        if self.region == "object":
            obj = self.current
            obj.lines += 1
            if b"[END]" in body:
                self.region, self.current = "outside", None
                return "[END]", "object"
            if not stripped:
                return "blank", "object"
            if body.startswith(b";"):
                return "comment", "object"
            key = body.split(b"=", 1)[0] if b"=" in body else None
            if key == b"Type":
                obj.codes.append(body[5:])
                return "Type", "object"
            if key in (b"Label", b"Label2", b"Label3"):
                obj.labels.append(body[len(key) + 1 :])
                return "Label", "object"
            if key is not None and (key.startswith(b"Data") or key.startswith(b"Origin")):
                obj.data_lines += 1
                self.data(body[len(key) + 1 :], obj.kind)
                return "Data", "object"
            name = key.decode("latin-1").rstrip("0123456789") + "N" if key is not None else "(no =)"
            if key is not None and not key[-1:].isdigit():
                name = key.decode("latin-1")
            self.other_keys[name] += 1
            obj.other_keys += 1
            obj.keys[name] += 1
            return "other key", "object"
        if self.region in ("header", "section"):
            region = self.region
            self.section_lines[self.section_name] += 1
            end = b"[END-IMG ID]" if region == "header" else b"[END"
            if body.startswith(end):
                self.region = "outside"
                return "section end", region
            if not stripped:
                return "blank", region
            if body.startswith(b";"):
                return "comment", region
            return region + " line", region
        for header, kind in OBJECT_KINDS.items():
            if body.startswith(header):
                self.region = "object"
                self.current = Object(kind)
                self.objects.append(self.current)
                return "object header", "object"
        if body.startswith(b"["):
            name = body.split(b"]", 1)[0][1:].decode("latin-1")
            self.region = "header" if body.startswith(b"[IMG ID]") else "section"
            self.section_name = name
            self.sections[name] += 1
            self.section_lines[name] += 1
            return "section start", self.region
        if not stripped:
            return "blank", "outside"
        if body.startswith(b";"):
            return "comment", "outside"
        return "stray line", "outside"

    def data(self, text, kind):
        pairs = text.count(b"(")
        self.pairs[kind].append(pairs)
        self.data_bytes[kind] += len(text)
        first = text.split(b",", 1)[0].lstrip(b"(")
        if b"." in first:
            self.decimals[len(first.split(b".", 1)[1])] += 1

    def run(self, stream):
        at = 0
        while at < len(stream):
            end = stream.find(b"\n", at)
            if end < 0:
                self.line(stream[at:], False)
                break
            self.line(stream[at:end], True)
            at = end + 1


def report(m, stream, names):
    out = print
    total_lines = sum(m.lines.values())
    out(f"input: {len(names)} files, {len(stream)} bytes, {total_lines} lines")
    out(f"line ends: LF {share(m.lf, total_lines)}, CR LF {share(m.crlf, total_lines)}, "
        f"lone CR {m.lone_cr}, last line without LF {m.unterminated}")
    out("\nregions (share of lines, share of bytes):")
    for region in ("header", "section", "object", "outside"):
        out(f"  {region:10} {share(m.regions[region], total_lines):>8} {share(m.region_bytes[region], len(stream)):>8}")
    out("\nkinds of line (share of lines, share of bytes; length without line end):")
    order = ["object header", "Type", "Label", "Data", "other key", "[END]", "blank", "comment",
             "header line", "section line", "section start", "section end", "stray line"]
    for kind in order + sorted(set(m.lines) - set(order)):
        if m.lines[kind]:
            out(f"  {kind:13} {share(m.lines[kind], total_lines):>8} {share(m.bytes[kind], len(stream)):>8}"
                f"   {percentiles(m.lengths[kind])}")
    every = [n for values in m.lengths.values() for n in values]
    out(f"  {'every line':13} {'':>8} {'':>8}   {percentiles(every, (10, 25, 50, 75, 90, 99))}")
    out("\nline lengths (share of lines, share of bytes):")
    low = 0
    for i in range(len(LENGTH_BINS) + 1):
        label = f"{low}-{LENGTH_BINS[i]}" if i < len(LENGTH_BINS) else f"over {PIECE}"
        if i == 0:
            label = "0"
        out(f"  {label:12} {share(m.bins[i], total_lines):>8} {share(m.bin_bytes[i], len(stream)):>8}")
        if i < len(LENGTH_BINS):
            low = LENGTH_BINS[i] + 1
    inside = m.regions["object"] - m.lines["Type"] - m.lines["[END]"] - m.lines["object header"]
    out(f"\nlines that hold a byte the converter must look at: inside objects, besides Type and [END], "
        f"with T or [: {share(m.wakes_inside, inside)} of {inside}; outside objects, with [ or =: "
        f"{share(m.wakes_outside, total_lines - m.regions['object'])}")
    out("\nobjects:")
    objects = m.objects
    for kind in ("POI", "POLYLINE", "POLYGON"):
        chosen = [o for o in objects if o.kind == kind]
        if not chosen:
            continue
        out(f"  {kind:9} {len(chosen):6} ({share(len(chosen), len(objects))} of objects, "
            f"{share(sum(o.bytes for o in chosen), len(stream))} of bytes)")
        out(f"    lines per object: {percentiles([o.lines for o in chosen])}")
        out(f"    bytes per object: {percentiles([o.bytes for o in chosen])}")
        out(f"    Data lines per object: {percentiles([o.data_lines for o in chosen])}")
        out(f"    coordinate pairs per Data line: {percentiles(m.pairs[kind])}")
        if kind != "POI":
            out(f"      at percentiles {quantiles(m.pairs[kind], sorted(set(FINE_LEVELS)))}")
            out(f"      the longest: {sorted(m.pairs[kind])[-8:]}")
        pairs = sum(m.pairs[kind])
        out(f"      bytes per pair after Data0=: {m.data_bytes[kind] / pairs:.2f}" if pairs else "")
        out(f"    other-key lines per object: {percentiles([o.other_keys for o in chosen])}")
        keys = collections.Counter()
        for o in chosen:
            keys.update(o.keys)
        out("      in objects with the key: " + ", ".join(
            f"{k} {share(sum(1 for o in chosen if o.keys[k]), len(chosen))}" for k, _ in keys.most_common(8)))
        with_label = sum(1 for o in chosen if o.labels)
        out(f"    objects with a Label: {share(with_label, len(chosen))}")
        codes = [parse_code(c.decode("latin-1")) for o in chosen for c in o.codes]
        numbers = [c for c in codes if c is not None]
        remapped = sum(1 for c in numbers if c >= REMAPPED_FROM[kind])
        out(f"    Type lines: {len(codes)}, not a plain number {len(codes) - len(numbers)}, "
            f"in the remapped range (>= 0x{REMAPPED_FROM[kind]:X}): {remapped} ({share(remapped, len(codes))})")
        if kind == "POI":
            cities = sum(1 for c in numbers if c <= CITY_MAX)
            out(f"    points up to 0x{CITY_MAX:04X} (city-sized): {cities} ({share(cities, len(codes))})")
        common = collections.Counter(numbers).most_common(8)
        out("    commonest codes: " + ", ".join(f"0x{c:x} {share(n, len(codes))}" for c, n in common))
        forms = collections.Counter()
        for o in chosen:
            for c in o.codes:
                text = c.decode("latin-1").strip()
                digits = len(text) - 2 if text[:2].lower() == "0x" else len(text)
                case = "upper" if any(ch in "ABCDEF" for ch in text[2:]) else "lower/digits"
                forms[f"{'0x' if text[:2].lower() == '0x' else 'decimal'} {digits} digits {case}"] += 1
        out("    code spellings: " + ", ".join(f"{f} {share(n, len(codes))}" for f, n in forms.most_common(4)))
    out(f"  every object: lines {percentiles([o.lines for o in objects])}")
    out(f"  every object: bytes {percentiles([o.bytes for o in objects])}")
    out(f"  objects followed by a blank line: {share(m.blank_after_end, len(objects))}")
    out(f"  objects with more than one Data line: "
        f"{share(sum(1 for o in objects if o.data_lines > 1), len(objects))}")
    out("  decimals of the first coordinate: " + ", ".join(
        f"{d}: {share(n, sum(m.decimals.values()))}" for d, n in sorted(m.decimals.items())))
    keys = sum(m.other_keys.values())
    out("  other keys: " + ", ".join(f"{k} {share(n, keys)}" for k, n in m.other_keys.most_common(10)))
    labels = [label for o in objects for label in o.labels]
    wide = sum(1 for label in labels if any(b >= 0x80 for b in label))
    label_bytes = sum(len(label) for label in labels)
    wide_bytes = sum(1 for label in labels for b in label if b >= 0x80)
    out(f"\nlabels: {len(labels)}, objects with one {share(sum(1 for o in objects if o.labels), len(objects))}; "
        f"length {percentiles([len(label) for label in labels])}")
    out(f"  length at percentiles {quantiles([len(label) for label in labels])}")
    out(f"  labels with a non-ASCII byte: {share(wide, len(labels))}; non-ASCII bytes: "
        f"{share(wide_bytes, label_bytes)} of label bytes; labels with T: "
        f"{share(sum(1 for label in labels if b'T' in label), len(labels))}")
    out("\nsections besides objects (count, lines):")
    for name, count in sorted(m.sections.items(), key=lambda item: -m.section_lines[item[0]]):
        out(f"  [{name}] {count}, {m.section_lines[name]} lines")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    arguments = sys.argv[1:] or [os.path.join(here, "..", "..", "shared", "maps")]
    stream, names = read_maps(arguments)
    if not names:
        sys.exit("no maps found")
    m = Measure()
    m.run(stream)
    report(m, stream, names)


if __name__ == "__main__":
    main()
