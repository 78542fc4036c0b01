#!/usr/bin/python3
"""Drops from an ELF library its needs of glibc versions newer than a ceiling.

    tools/lib/drop-version-needs.py LIBRARY CEILING      (e.g. 2.31)

A need may go only once no symbol is bound to that version any more (patchelf
--clear-symbol-version unbinds them): the loader checks every version a
library names, used or not, and refuses to load it where one is missing.
What it cannot do it refuses in one line, leaving the library as it was:
the edit is written beside it, read back with readelf and only then put in
its place.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

SHT_GNU_VERNEED = 0x6FFFFFFE
SHT_GNU_VERSYM = 0x6FFFFFFF
# Needs named for a feature, not a release: the release that brought it.
FEATURE_RELEASES = {"GLIBC_ABI_DT_RELR": (2, 36)}


def refuse(path, why):
    sys.exit("drop-version-needs: %s: %s" % (path, why))


def release(path, label):
    """The glibc release a need of version `label` asks for."""
    if label in FEATURE_RELEASES:
        return FEATURE_RELEASES[label]
    if label == "GLIBC_PRIVATE":
        refuse(path, "it needs GLIBC_PRIVATE, which only the glibc it was built against provides")
    if not re.fullmatch(r"GLIBC_[0-9]+(\.[0-9]+)*", label):
        refuse(path, "it needs %s, and no glibc release is known for it" % label)
    return tuple(int(part) for part in label[6:].split("."))


def sections_of(data, order, wide):
    if wide:
        shoff, = struct.unpack_from(order + "Q", data, 0x28)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x3A)
    else:
        shoff, = struct.unpack_from(order + "I", data, 0x20)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x2E)
    sections = []
    for index in range(shnum):
        at = shoff + index * shentsize
        kind, = struct.unpack_from(order + "I", data, at + 4)
        if wide:
            offset, size = struct.unpack_from(order + "QQ", data, at + 24)
            link, info = struct.unpack_from(order + "II", data, at + 40)
        else:
            offset, size, link, info = struct.unpack_from(order + "IIII", data, at + 16)
        sections.append((kind, offset, size, link, info))
    return sections


def dropped_needs(path, data, ceiling):
    """Unlinks, in `data`, every glibc version need above `ceiling`; returns their names."""
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    sections = sections_of(data, order, wide)

    def string(strtab, at):
        start = sections[strtab][1] + at
        return data[start:data.index(0, start)].decode()

    bound = set()
    for kind, offset, size, _, _ in sections:
        if kind == SHT_GNU_VERSYM:
            bound |= {v & 0x7FFF for v in struct.unpack_from(order + "%dH" % (size // 2), data, offset)}

    dropped = []
    for kind, offset, _, strtab, count in sections:
        if kind != SHT_GNU_VERNEED:
            continue
        need = offset
        for _ in range(count):
            _, cnt, file_at, aux_at, next_need = struct.unpack_from(order + "HHIII", data, need)
            link_at, link_base = need + 8, need   # the field that leads to the current aux
            aux = need + aux_at
            for _ in range(cnt):
                _, _, other, name, next_aux = struct.unpack_from(order + "IHHII", data, aux)
                label = string(strtab, name)
                if label.startswith("GLIBC_") and release(path, label) > ceiling:
                    if label in FEATURE_RELEASES:
                        refuse(path, "it needs %s, which a glibc older than %s cannot load"
                               % (label, ".".join(map(str, FEATURE_RELEASES[label]))))
                    if other in bound:
                        refuse(path, "symbols are still bound to %s" % label)
                    # The previous link skips this aux; the entry counts one fewer.
                    skip = aux - link_base + next_aux if next_aux else 0
                    struct.pack_into(order + "I", data, link_at, skip)
                    cnt -= 1
                    struct.pack_into(order + "H", data, need + 2, cnt)
                    dropped.append(label)
                else:
                    link_at, link_base = aux + 12, aux
                if not next_aux:
                    break
                aux += next_aux
            if cnt == 0:
                refuse(path, "its need of %s would be left with no version" % string(strtab, file_at))
            if not next_need:
                break
            need += next_need
    return dropped


def newest_need(path):
    """The newest glibc release the library's version needs ask for, read by readelf."""
    result = subprocess.run(["readelf", "-V", "--wide", path], capture_output=True, text=True)
    if result.returncode != 0 or result.stderr:
        refuse(path, "the edited library does not read back: %s" % (result.stderr.strip() or "readelf failed"))
    needs = result.stdout.partition("Version needs section")[2]
    return max((release(path, label) for label in re.findall(r"Name: (GLIBC_\S+)", needs)), default=())


def main(path, ceiling_text):
    ceiling = tuple(int(part) for part in ceiling_text.split("."))
    try:
        data = bytearray(open(path, "rb").read())
    except OSError as error:
        refuse(path, error.strerror)
    if data[:4] != b"\x7fELF":
        refuse(path, "not an ELF file")
    try:
        dropped = dropped_needs(path, data, ceiling)
    except (struct.error, IndexError, ValueError, UnicodeDecodeError):
        refuse(path, "its version sections cannot be read")
    folder = os.path.dirname(os.path.abspath(path))
    handle, edited = tempfile.mkstemp(prefix=".drop-version-needs.", dir=folder)
    with os.fdopen(handle, "wb") as out:
        out.write(data)
    os.chmod(edited, os.stat(path).st_mode & 0o7777)
    try:
        newest = newest_need(edited)
        if newest > ceiling:
            refuse(path, "the edited library still needs glibc %s" % ".".join(map(str, newest)))
        os.replace(edited, path)
    finally:
        if os.path.exists(edited):
            os.unlink(edited)
    for label in dropped:
        print("%s: %s no longer needed" % (path, label))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1].strip())
    main(sys.argv[1], sys.argv[2])
