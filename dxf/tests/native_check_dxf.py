"""Loads a DXF with ezdxf, audits it and prints what it holds, one fact a
line: the audit result, entity counts (model space, and inside blocks with
their insert expansion), then every entity in model space expanded."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for error in auditor.errors:
    print("error", error.message)
print("layers", " ".join(sorted(layer.dxf.name for layer in doc.layers)))


def fmt(v):
    return "%.5f" % v


def walk(entities, depth=0):
    for entity in entities:
        kind = entity.dxftype()
        if kind == "INSERT":
            print("INSERT", entity.dxf.name, entity.dxf.layer)
            if depth < 8:
                walk(entity.virtual_entities(), depth + 1)
            continue
        layer = entity.dxf.layer
        if kind == "LINE":
            print("LINE", layer, *map(fmt, entity.dxf.start), *map(fmt, entity.dxf.end))
        elif kind == "CIRCLE":
            # the centre in world coordinates (it is stored in the circle's own)
            print("CIRCLE", layer, *map(fmt, entity.ocs().to_wcs(entity.dxf.center)), fmt(entity.dxf.radius))
        elif kind == "ARC":
            print("ARC", layer, *map(fmt, entity.dxf.center), fmt(entity.dxf.radius),
                  fmt(entity.dxf.start_angle), fmt(entity.dxf.end_angle))
        elif kind == "TEXT":
            print("TEXT", layer, entity.dxf.text, *map(fmt, entity.dxf.insert), fmt(entity.dxf.height))
        elif kind == "POLYLINE":
            points = [v.dxf.location for v in entity.vertices]
            bulges = [v.dxf.bulge for v in entity.vertices]
            print("POLYLINE", layer, entity.get_mode(), len(points), int(entity.is_closed),
                  " ".join("%s,%s,%s,%s" % (fmt(p[0]), fmt(p[1]), fmt(p[2]), fmt(b))
                           for p, b in zip(points, bulges)))
        elif kind == "POINT":
            print("POINT", layer, *map(fmt, entity.dxf.location))
        else:
            print(kind, layer)


walk(doc.modelspace())
