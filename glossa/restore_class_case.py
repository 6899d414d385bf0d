# Puts back the spelling of the common-control class names that GNU windres stores in capitals in dialog templates.
"""Usage: restore_class_case.py INPUT.res OUTPUT.res

windres upper-cases every class name of a CONTROL statement. Window class
names are compared without regard to case, but the templates are meant to
hold the names as the controls register them, as Microsoft's resource
compiler writes them. The names keep their length, so only the letters of
the class names inside dialog resources change; every offset stays.
"""
import struct
import sys

RT_DIALOG = 5
CLASS_NAMES = ("msctls_updown32", "msctls_progress32", "SysIPAddress32")


def read_name(data, offset):
    """A .res header field: an ordinal (0xFFFF, number) or a NUL-terminated UTF-16 name."""
    if struct.unpack_from("<H", data, offset)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def restore(res):
    out = bytearray(res)
    offset = 0
    while offset < len(res):
        data_size, header_size = struct.unpack_from("<II", res, offset)
        resource_type, _ = read_name(res, offset + 8)
        start = offset + header_size
        if resource_type == RT_DIALOG:
            data = bytes(out[start:start + data_size])
            for name in CLASS_NAMES:
                stored = (name.upper() + "\0").encode("utf-16-le")
                data = data.replace(stored, (name + "\0").encode("utf-16-le"))
            out[start:start + data_size] = data
        offset = (start + data_size + 3) & ~3
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as source:
        res = source.read()
    with open(sys.argv[2], "wb") as target:
        target.write(restore(res))


if __name__ == "__main__":
    main()
