#!/usr/bin/env python3
"""Prints the level check (forthold levelcheck --json) as the tables of docs/levels.md:
one line per level with its design row, the averages of each ten levels and of
each role (in wins of 20), and every level that misses the bar.

  tools/levelgen/table.py CHECK.json [--design tools/levelgen/design.json]
"""
import argparse
import json
import sys

COLOURS = {1: "R", 2: "Y", 3: "G"}
ROLES = ["normal", "breather", "intro", "hard", "showpiece"]


def mean_wins(check, levels, difficulty):
    """Mean wins of 20 (a check over more seeds is scaled to 20)."""
    return sum(check[(n, difficulty)]["wins"] * 20 / check[(n, difficulty)]["runs"] for n in levels) / len(levels)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("check")
    ap.add_argument("--design", default="tools/levelgen/design.json")
    a = ap.parse_args()
    with open(a.check) as f:
        check = {(r["level"], r["difficulty"]): r for r in json.load(f)}
    with open(a.design) as f:
        rows = {r["level"]: r for r in json.load(f)["levels"]}
    levels = sorted({n for n, _ in check})

    print("| level | layout | role | Blue | opponents (colour level) | Gray | bot | wins d0 | median (s) | wins d4 | median (s) |")
    print("|---:|---|---|---|---|---|---|---:|---:|---:|---:|")
    for n in levels:
        r = rows.get(n)
        d0, d4 = check[(n, 0)], check[(n, 4)]
        if r:
            layout = r["layout"] + (" (mirrored)" if r.get("mirror") else "")
            blue = "/".join(str(b) for b in r["blue"])
            opp = ", ".join(f"{COLOURS.get(c, c)} {lv}" for c, lv in r["opponents"])
            gray = ", ".join(str(g) for g in r.get("gray", []) if g) or ""
            bot = ", ".join(f"{x:g}" for x in r["rates"])
            cells = [layout, r["role"], blue, opp, gray, bot]
        else:
            cells = ["the first ten", "", "", "", "", ""]
        print(f"| {n} | " + " | ".join(cells) +
              f" | {d0['wins']}/{d0['runs']} | {d0['median_seconds']:.1f} | {d4['wins']}/{d4['runs']} | {d4['median_seconds']:.1f} |")

    print()
    print("| levels | difficulty 0 | difficulty 4 |")
    print("|---|---:|---:|")
    for lo in range(1, max(levels) + 1, 10):
        band = [n for n in levels if lo <= n < lo + 10]
        if not band:
            continue
        w0, w4 = mean_wins(check, band, 0), mean_wins(check, band, 4)
        print(f"| {band[0]}–{band[-1]} | {w0:.1f} | {w4:.1f} |")

    print()
    print("| role (levels 11 on) | levels | difficulty 0 | difficulty 4 |")
    print("|---|---:|---:|---:|")
    for role in ROLES:
        band = [n for n in levels if n in rows and rows[n]["role"].split()[0] == role]
        if band:
            w0, w4 = mean_wins(check, band, 0), mean_wins(check, band, 4)
            print(f"| {role} | {len(band)} | {w0:.1f} | {w4:.1f} |")

    # A straight line fitted to the difficulty-4 wins of the drafted levels, and
    # how the showpieces stand among their ten.
    drafted = [n for n in levels if n in rows]
    if len(drafted) > 1:
        ys = [check[(n, 4)]["wins"] * 20 / check[(n, 4)]["runs"] for n in drafted]
        mx, my = sum(drafted) / len(drafted), sum(ys) / len(ys)
        slope = sum((x - mx) * (y - my) for x, y in zip(drafted, ys)) / sum((x - mx) ** 2 for x in drafted)
        at = lambda x: my + slope * (x - mx)
        print()
        print(f"fitted line of difficulty-4 wins, levels {drafted[0]}–{drafted[-1]}: "
              f"{at(drafted[0]):.1f} at {drafted[0]}, {at(drafted[-1]):.1f} at {drafted[-1]}")
        hardest = tied = 0
        shows = [n for n in drafted if rows[n]["role"] == "showpiece"]
        for n in shows:
            ten = [k for k in drafted if (k - 1) // 10 == (n - 1) // 10 and k != n]
            others = min(check[(k, 4)]["wins"] for k in ten)
            hardest += check[(n, 4)]["wins"] < others
            tied += check[(n, 4)]["wins"] == others
        print(f"showpieces won less often at difficulty 4 than every other level of their ten: {hardest} of "
              f"{len(shows)}, tied with the hardest: {tied}")

    misses = []
    for n in levels:
        d0, d4 = check[(n, 0)], check[(n, 4)]
        why = []
        if d0["wins"] * 20 < 16 * d0["runs"]:
            why.append(f"won {d0['wins']}/{d0['runs']} at difficulty 0")
        if n >= 5 and d4["wins"] == d4["runs"]:
            why.append("never lost at difficulty 4")
        for d in (d0, d4):
            if not 30 <= d["median_seconds"] <= 180:
                why.append(f"median {d['median_seconds']:.1f} s at difficulty {d['difficulty']}")
        if why:
            misses.append(f"level {n}: " + ", ".join(why))
    print()
    print("\n".join(misses) if misses else "every level meets the bar", file=sys.stderr)
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
