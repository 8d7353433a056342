"""How many times an open reads its file: the scene document and the PDF container around it,
opened from a Python stream that seeks and gives at most 64 KiB a call (as a network store
may), which counts the bytes it gives. The reader's three passes read a document three times.

Cases: reads_document, reads_pdf (the mesh of a 1000 x 1000 `Plane`, about 82 MB),
reads_document_properties, reads_pdf_properties (one node holding 100,000 string properties),
each file saved and opened in a fresh interpreter after a small file of its kind.

Usage: bench_reads.py [side] [case ...]. Prints one line per case: <case> <reads of the file>
<calls to readinto> <ms> <MB file>. Goal: at most 3 reads of the file.
"""
import os
import subprocess
import sys
import tempfile

MEASURE = """
import io, sys, time
import zorvik.orbyte as orbyte

class Counting(io.RawIOBase):
    def __init__(self, data):
        super(Counting, self).__init__()
        self.data, self.position, self.given, self.calls = data, 0, 0, 0
    def readable(self):
        return True
    def seekable(self):
        return True
    def seek(self, offset, whence=0):
        self.position = offset if whence == 0 else self.position + offset if whence == 1 else len(self.data) + offset
        return self.position
    def tell(self):
        return self.position
    def readinto(self, b):
        piece = self.data[self.position:self.position + min(len(b), 65536)]
        b[:len(piece)] = piece
        self.position += len(piece)
        self.given += len(piece)
        self.calls += 1
        return len(piece)

def made(size, properties):
    scene = orbyte.Scene()
    if properties:
        node = scene.root_node.create_child_node("valued")
        for i in range(100 * size):
            node.set_property("property %d" % i, "value %d" % i)
    else:
        scene.root_node.create_child_node("plane", orbyte.entities.Plane("plane", 1.0, 1.0, size, size).to_mesh())
    return scene

side, case = int(sys.argv[1]), sys.argv[2]
how = orbyte.FileFormat.PDF if "_pdf" in case else orbyte.FileFormat.get_format_by_extension(".oscene")
for size in (10, side):
    out = io.BytesIO()
    made(size, "_properties" in case).save(out, how)
    data = out.getvalue()
    stream = Counting(data)
    start = time.perf_counter()
    orbyte.Scene().open(stream)
    elapsed = (time.perf_counter() - start) * 1e3
print("%s %.3f %d %.0f %.1f" % (case, stream.given / len(data), stream.calls, elapsed, len(data) / 1e6))
"""

CASES = ["reads_document", "reads_pdf", "reads_document_properties", "reads_pdf_properties"]


def main():
    side = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    for case in sys.argv[2:] or CASES:
        sys.stdout.write(subprocess.check_output([sys.executable, "-c", MEASURE, str(side), case], universal_newlines=True))


if __name__ == "__main__":
    main()
