"""Reads and writes one DXF with ezdxf; prints read and write seconds and
the peak resident memory in kilobytes."""
import resource
import sys
import time

import ezdxf

begin = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
read_seconds = time.perf_counter() - begin
begin = time.perf_counter()
doc.saveas(sys.argv[2])
write_seconds = time.perf_counter() - begin
print("%.6f %.6f %d" % (read_seconds, write_seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
