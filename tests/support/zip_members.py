#!/usr/bin/env python3
"""Reads a ZIP archive as a second reader (Python's zipfile, and the raw
headers) and prints what a DOS unzipper would meet, as JSON:
{"members": [{"name", "method", "flags", "dosDate", "dosTime", "madeBy",
  "external", "extraLocal", "extraCentral", "isDir", "data" (hex), "crcOk"}],
 "comment": "..."}."""
import json
import struct
import sys
import zipfile


def main():
    path = sys.argv[1]
    raw = open(path, "rb").read()
    out = {"members": []}
    with zipfile.ZipFile(path) as z:
        out["comment"] = z.comment.decode("cp437")
        bad = z.testzip()
        for info in z.infolist():
            # The local header, as a reader that never looks at the central
            # directory sees it.
            sig, _ver, flags, method, dtime, ddate, _crc, _cs, _us, nlen, xlen = struct.unpack(
                "<IHHHHHIIIHH", raw[info.header_offset:info.header_offset + 30])
            if sig != 0x04034B50:
                raise SystemExit("no local header at %d" % info.header_offset)
            local_name = raw[info.header_offset + 30:info.header_offset + 30 + nlen].decode("cp437")
            out["members"].append({
                "name": info.filename,
                "localName": local_name,
                "method": method,
                "centralMethod": info.compress_type,
                "flags": flags,
                "dosDate": ddate,
                "dosTime": dtime,
                "date": list(info.date_time),
                "madeBy": info.create_system,
                "external": info.external_attr,
                "extraLocal": xlen,
                "extraCentral": len(info.extra),
                "isDir": info.is_dir(),
                "crcOk": bad != info.filename,
                "data": z.read(info).hex(),
            })
    print(json.dumps(out))


main()
