"""Reads one DXF with ezdxf and writes it back unless the output is "-";
prints read and write seconds and the peak resident memory in kilobytes."""
import resource
import sys
import time

import ezdxf

begin = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
read_seconds = time.perf_counter() - begin
write_seconds = 0.0
if sys.argv[2] != "-":
    begin = time.perf_counter()
    doc.saveas(sys.argv[2])
    write_seconds = time.perf_counter() - begin
print("%.6f %.6f %d" % (read_seconds, write_seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
