#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<target>/ from a build's data files.

    fuzz/make_seeds.py BUILD_DIR SESSION_DIR OBSCODES_CFG_DIR

BUILD_DIR holds BIN/ ASC/ CFG/ (travo-mkdata's output) and DEMO.SLX;
SESSION_DIR holds the FINAL files a short session wrote (FINAL.SLX, .SLF,
.SLE, .ELE); OBSCODES_CFG_DIR holds OBSCODES.DIS and OBSCODES.NAM. Binary
files are cut to a few records: seeds should be small. (The seed of
path_file is two short tracks as the search's path writer writes them.)
"""
import os
import sys

SEP = b"\n--8<--\n"   # the part separator of fuzz_input.h


def read(path, limit=None):
    with open(path, "rb") as f:
        data = f.read()
    return data if limit is None else data[:limit]


def put(target, name, data):
    d = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def lines(path, n):
    return b"".join(read(path).splitlines(keepends=True)[:n])


def main():
    build, session, obs = sys.argv[1:4]
    B = lambda n: os.path.join(build, "BIN", n)
    A = lambda n: os.path.join(build, "ASC", n)
    C = lambda n: os.path.join(build, "CFG", n)
    S = lambda n: os.path.join(session, n)

    # Data sets: two or three records of each family, with their tables.
    for name, state, n, params, colours in [
            ("kind1", "PL421F.BIN", 13, "PL421.DAT", "PLCOL.DAT"),
            ("kind2", "PL421O.BIN", 9, "PL421O.DAT", "PLCOL.DAT"),
            ("kind6", "PLXSH.BIN", 6, "PLXSHD.DAT", "PLXSHCOL.DAT")]:
        rec = 4 + 36 * n
        put("data_set", name, read(B(state), 2 + 3 * rec) + SEP + read(A(params)) + SEP +
            read(A(colours)))

    # Saved states and element files.
    finstat = bytes(range(256)) * 6
    put("saved_state", "final_slf", read(S("FINAL.SLF")) + SEP + finstat)
    put("saved_state", "final_slx", read(S("FINAL.SLX")))
    put("saved_state", "demo_slx", read(os.path.join(build, "DEMO.SLX")))
    put("element_file", "final_sle", read(S("FINAL.SLE")))
    put("element_file", "final_ele", read(S("FINAL.ELE")))

    # Libraries: a few records each.
    put("asteroid_library", "five", read(B("ASTEREL2.BIN"), 10 + 5 * 40))
    put("asteroid_library", "with_uncertainty",
        read(B("ASTEREL2.BIN"), 10 + 5 * 40) + SEP + bytes([1, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0, 60, 0]) * 6)
    put("comet_library", "halley", read(B("COMETS.BIN"), 6 * 100) + SEP + b"1P")
    put("comet_library", "name", read(B("COMETS.BIN"), 6 * 100) + SEP + b"ENCKE")
    put("star_catalogue", "bright",
        read(B("STARS3D.BIN"), 80 * 26) + SEP + read(B("STNAMS3D.BIN"), 8 * 16) + SEP +
        read(B("STDES3D.BIN"), 8 * 16) + SEP + read(C("COSTLAB.DAT")) + SEP +
        read(C("FILTER.STR")) + SEP + b"3\n5\n7\n0\n")

    # Sites.
    put("sites", "greenwich",
        read(C("GEOLOC.CRD")) + SEP + lines(C("GEOSITES.DAT"), 20) + SEP +
        read(os.path.join(obs, "OBSCODES.DIS")) + SEP + read(os.path.join(obs, "OBSCODES.NAM")) +
        SEP + b"Aachen")
    put("sites", "observatory",
        read(C("GEOLOC.CRD")) + SEP + lines(C("GEOSITES.DAT"), 5) + SEP +
        read(os.path.join(obs, "OBSCODES.DIS")) + SEP + read(os.path.join(obs, "OBSCODES.NAM")) +
        SEP + b"568")
    put("sites", "mpc_line", b"" + SEP + b"" + SEP + b"" + SEP + b"" + SEP +
        b"568 204.52780 0.941710 +0.337250 Mauna Kea")
    put("delta_t", "deltat_cof", read(C("DELTAT.COF")))
    put("start_tables", "real",
        read(A("TITLE.110")) + SEP + read(A("COLORS.DAT")) + SEP + read(B("PRECDAT.BIN")))

    # Typed lines.
    put("session_dialogs", "dates",
        b"2024.0315\n2024,3,15.5\nJ2460385.0\n\n-4712.0101/L\n1.000100\n-0.5\n7.0/F/N\n"
        b"1-10/C 5\n433\nEROS/F\n3X\nXXXX\n20001\n1e30\n")
    put("search_setup", "bodies",
        b"3\nMARS\n3/10\n1-9\n-4\n/C\n/48915\n/A\n1000\n2.5\n\n45\n")
    put("key_script", "keys",
        b"{Enter}{Enter}12024.0315{Enter}1{Enter} {Esc}{Esc}{F10}{Up}{Click 10,32}"
        b"{RightClick 3,4}{Wait 200}\n# comment\n{Backspace}x")


if __name__ == "__main__":
    main()
