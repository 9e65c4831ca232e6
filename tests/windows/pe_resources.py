"""Reads the resources of a Windows program (.exe) without running it.

Follows the PE format: the optional header's third data directory locates the resource tree,
whose three levels are type, name and language; the leaves give the bytes of each resource.
"""

import struct

RT_ICON = 3
RT_STRING = 6
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
SUBDIRECTORY = 0x80000000


def resources(data):
    """{(type, id): bytes} for the resources with numeric types and ids, first language each."""
    return {key: next(iter(languages.values()))
            for key, languages in resources_by_language(data).items()}


def resources_by_language(data):
    """{(type, id): {language: bytes}} for the resources with numeric types and ids."""
    if data[:2] != b"MZ":
        raise ValueError("not a Windows program: no MZ header")
    header, = struct.unpack_from("<I", data, 0x3C)
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError("not a Windows program: no PE header")
    section_count, optional_size = struct.unpack_from("<H12xH", data, header + 6)
    optional = header + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not resource_size:
        return {}

    sections = []
    for index in range(section_count):
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
            "<IIII", data, optional + optional_size + 40 * index + 8)
        sections.append((virtual_address, max(virtual_size, raw_size), raw_pointer))

    def offset_of(rva):
        for address, size, pointer in sections:
            if address <= rva < address + size:
                return rva - address + pointer
        raise ValueError(f"address {rva:#x} is in no section")

    base = offset_of(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * index)
            yield name, target

    found = {}
    for kind, kind_target in entries(0):
        if kind & SUBDIRECTORY or not kind_target & SUBDIRECTORY:
            continue
        for name, name_target in entries(kind_target & ~SUBDIRECTORY):
            if name & SUBDIRECTORY or not name_target & SUBDIRECTORY:
                continue
            for language, leaf in entries(name_target & ~SUBDIRECTORY):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found.setdefault((kind, name), {})[language] = \
                    data[offset_of(rva):offset_of(rva) + size]
    return found


def string_in_each_language(by_language, string_id):
    """{language: text} of a string of the string tables: each table holds 16 strings, the
    string's number divided by 16 naming its table, each string its length in UTF-16 units and
    the units."""
    texts = {}
    for language, table in by_language.get((RT_STRING, string_id // 16 + 1), {}).items():
        offset = 0
        for index in range(16):
            length, = struct.unpack_from("<H", table, offset)
            if index == string_id % 16:
                texts[language] = table[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")
                break
            offset += 2 + 2 * length
    return texts


def icon_group(found, group_id):
    """[(size, image bytes)] of the icon group's images, in the group's order."""
    group = found[(RT_GROUP_ICON, group_id)]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    if kind != 1:
        raise ValueError(f"icon group {group_id} is of type {kind}, not an icon")
    images = []
    for index in range(count):
        width, _, _, _, _, _, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        images.append((width or 256, found[(RT_ICON, image_id)]))
    return images


def version_strings(found):
    """The string values of the version block ({"ProductVersion": ..., ...})."""
    block = found[(RT_VERSION, 1)]
    strings = {}

    def walk(offset, end):
        while offset + 6 <= end:
            length, value_length, is_text = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                break
            key_end = offset + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[offset + 6:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            if is_text and value_length and not key.startswith(("StringFileInfo", "VarFileInfo")):
                raw = block[value_start:value_start + 2 * value_length]
                strings[key] = raw.decode("utf-16-le").rstrip("\0")
            else:
                children = value_start + (value_length if not is_text else 2 * value_length)
                walk((children + 3) & ~3, offset + length)
            offset = (offset + length + 3) & ~3

    walk(0, len(block))
    return strings
