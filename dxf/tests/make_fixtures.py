"""Writes the DXF fixtures of the reader tests with ezdxf, as R12 (and the
same drawing as R2000 and R2013) in ASCII and binary form, into the directory given on the command line."""
import sys

import ezdxf


def drawing(release="R12"):
    doc = ezdxf.new(release)
    doc.layers.add("WALLS", color=3, linetype="DASHED")
    frozen = doc.layers.add("HIDDEN", color=5)
    frozen.freeze()
    doc.layers.add("OFF", color=6).off()  # colour written negative

    block = doc.blocks.new(name="BOLT", base_point=(1, 0))
    block.add_line((1, 0), (3, 0))
    block.add_circle((2, 0), 0.5)

    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "WALLS", "color": 1})
    msp.add_line((0, 0, 1), (10, 0, 1), dxfattribs={"thickness": 2})
    msp.add_point((4, 4, 0), dxfattribs={"layer": "HIDDEN"})
    msp.add_circle((5, 5), 2, dxfattribs={"linetype": "CENTER"})
    msp.add_arc((0, 0), 3, 30, 120)
    msp.add_text("Hi %%d", dxfattribs={"height": 0.5, "insert": (1, 2), "rotation": 90})
    msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_solid([(0, 0), (2, 0), (0, 2), (0, 2)])
    msp.add_3dface([(0, 0, 0), (1, 0, 1), (1, 1, 1), (0, 1, 0)])
    msp.add_polyline2d([(0, 0), (5, 0), (5, 5)], close=True, dxfattribs={"layer": "WALLS"})
    msp.add_polyline3d([(0, 0, 0), (1, 1, 1), (2, 0, 3)])
    mesh = msp.add_polymesh(size=(3, 2))
    for m in range(3):
        for n in range(2):
            mesh.set_mesh_vertex((m, n), (m, n, m * n))
    msp.add_blockref("BOLT", (20, 10), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90})
    array = msp.add_blockref("BOLT", (0, 30))
    array.dxf.column_count = 3
    array.dxf.row_count = 2
    array.dxf.column_spacing = 10
    array.dxf.row_spacing = 5
    return doc


def main():
    out = sys.argv[1]
    doc = drawing()
    doc.saveas(out + "/drawing.dxf")
    doc.saveas(out + "/drawingb.dxf", fmt="bin")
    later = ezdxf.new("R2000")
    later.modelspace().add_lwpolyline([(0, 0), (1, 1)])
    later.saveas(out + "/r2000.dxf")
    # The same drawing in the layouts of later releases: handles, subclass
    # markers, owners and application groups everywhere.
    for release, name in (("R2000", "r2000d"), ("R2013", "r2013d")):
        doc = drawing(release)
        doc.saveas(out + "/" + name + ".dxf")
        doc.saveas(out + "/" + name + "b.dxf", fmt="bin")


main()
