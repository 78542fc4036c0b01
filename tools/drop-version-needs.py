#!/usr/bin/python3
"""Drops from an ELF library its needs of glibc versions newer than a ceiling.

    tools/drop-version-needs.py LIBRARY CEILING      (e.g. 2.31)

A need may go only once no symbol is bound to that version any more (patchelf
--clear-symbol-version unbinds them): the loader checks every version a
library names, used or not, and refuses to load it where one is missing.
"""
import struct
import sys

SHT_GNU_VERNEED = 0x6FFFFFFE
SHT_GNU_VERSYM = 0x6FFFFFFF


def version(name):
    return tuple(int(part) for part in name.split("."))


def main(path, ceiling):
    data = bytearray(open(path, "rb").read())
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    if wide:
        shoff, = struct.unpack_from(order + "Q", data, 0x28)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x3A)
    else:
        shoff, = struct.unpack_from(order + "I", data, 0x20)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x2E)

    sections = []
    for index in range(shnum):
        at = shoff + index * shentsize
        if wide:
            kind, = struct.unpack_from(order + "I", data, at + 4)
            offset, size = struct.unpack_from(order + "QQ", data, at + 24)
            link, info = struct.unpack_from(order + "II", data, at + 40)
        else:
            kind, = struct.unpack_from(order + "I", data, at + 4)
            offset, size, link, info = struct.unpack_from(order + "IIII", data, at + 16)
        sections.append((kind, offset, size, link, info))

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
            _, cnt, _, aux_at, next_need = struct.unpack_from(order + "HHIII", data, need)
            link_at, link_base = need + 8, need   # the field that leads to the current aux
            aux = need + aux_at
            for _ in range(cnt):
                _, _, other, name, next_aux = struct.unpack_from(order + "IHHII", data, aux)
                label = string(strtab, name)
                if label.startswith("GLIBC_") and version(label[6:]) > version(ceiling):
                    if other in bound:
                        sys.exit("%s: symbols still bound to %s" % (path, label))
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
            if not next_need:
                break
            need += next_need
    open(path, "wb").write(data)
    for label in dropped:
        print("%s: %s no longer needed" % (path, label))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
