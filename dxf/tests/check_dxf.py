"""Loads a DXF with ezdxf, audits it and prints what it holds, one fact a
line, for the writer tests to compare."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for error in auditor.errors:
    print("error", error.message)
print("version", doc.dxfversion)
print("layers", " ".join(sorted(layer.dxf.name for layer in doc.layers)))
msp = doc.modelspace()
counts = {}
for entity in msp:
    counts[entity.dxftype()] = counts.get(entity.dxftype(), 0) + 1
for kind in sorted(counts):
    print("count", kind, counts[kind])
blocks = sorted(b.name for b in doc.blocks if not b.name.startswith("$") and not b.name.startswith("*"))
print("blocks", " ".join(blocks))


def fmt(v):
    return "%.6g" % v


for entity in msp:
    kind = entity.dxftype()
    if kind == "LINE":
        print("LINE", entity.dxf.layer, *map(fmt, entity.dxf.start), *map(fmt, entity.dxf.end))
    elif kind in ("CIRCLE", "ARC"):
        print(kind, entity.dxf.layer, *map(fmt, entity.dxf.center), fmt(entity.dxf.radius))
    elif kind == "TEXT":
        print("TEXT", entity.dxf.layer, entity.dxf.text, *map(fmt, entity.dxf.insert))
    elif kind == "POLYLINE":
        print("POLYLINE", entity.dxf.layer, len(entity.vertices), int(entity.is_closed))
    elif kind == "INSERT":
        print("INSERT", entity.dxf.name, *map(fmt, entity.dxf.insert))
    elif kind == "POINT":
        print("POINT", entity.dxf.layer, *map(fmt, entity.dxf.location))
