"""Reads the fields of a Windows shortcut (.lnk) that say what it starts and where.

The layout is Microsoft's published Shell Link format: a 76-byte header whose flags say which
parts follow, an optional item list and location block, then counted strings, then extra data
blocks, of which the environment-variables block holds the target as typed, before expansion.
"""

import struct

HEADER_SIZE = 0x4C
HAS_ITEM_LIST = 0x1
HAS_LINK_INFO = 0x2
STRING_FLAGS = (("description", 0x4), ("relative_path", 0x8), ("working_folder", 0x10),
                ("arguments", 0x20), ("icon_location", 0x40))
IS_UNICODE = 0x80
ENVIRONMENT_BLOCK = 0xA0000001


class ShellLink:
    def __init__(self, data):
        if len(data) < HEADER_SIZE or struct.unpack_from("<I", data, 0)[0] != HEADER_SIZE:
            raise ValueError("not a shortcut: no Shell Link header")
        flags = struct.unpack_from("<I", data, 0x14)[0]
        offset = HEADER_SIZE
        if flags & HAS_ITEM_LIST:
            offset += 2 + struct.unpack_from("<H", data, offset)[0]
        self.target = None
        if flags & HAS_LINK_INFO:
            self.target = self._local_path(data, offset)
            offset += struct.unpack_from("<I", data, offset)[0]
        unicode = bool(flags & IS_UNICODE)
        for name, flag in STRING_FLAGS:
            value = None
            if flags & flag:
                count = struct.unpack_from("<H", data, offset)[0]
                offset += 2
                size = count * 2 if unicode else count
                raw = data[offset:offset + size]
                value = raw.decode("utf-16-le" if unicode else "latin-1")
                offset += size
            setattr(self, name, value)
        self.target_as_typed = None
        while offset + 4 <= len(data):
            size = struct.unpack_from("<I", data, offset)[0]
            if size < 8:
                break
            if struct.unpack_from("<I", data, offset + 4)[0] == ENVIRONMENT_BLOCK:
                raw = data[offset + 8 + 260:offset + 8 + 260 + 520]
                self.target_as_typed = raw.decode("utf-16-le").split("\0")[0]
            offset += size

    @staticmethod
    def _local_path(data, start):
        header_size, = struct.unpack_from("<I", data, start + 4)
        base_path_offset, = struct.unpack_from("<I", data, start + 16)
        if header_size >= 0x24:
            unicode_offset, = struct.unpack_from("<I", data, start + 28)
            if unicode_offset:
                end = start + unicode_offset
                while data[end:end + 2] != b"\0\0":
                    end += 2
                return data[start + unicode_offset:end].decode("utf-16-le")
        end = data.index(b"\0", start + base_path_offset)
        return data[start + base_path_offset:end].decode("latin-1")


def read(path):
    with open(path, "rb") as file:
        return ShellLink(file.read())
