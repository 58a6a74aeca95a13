#!/usr/bin/env python3
"""Moves the rows of tools/levelgen/design.json toward a target line of wins.

Each round plays every level that misses its target (levelcheck, difficulties 0
and 4), tries one small step on its row (bot attack or upgrade rate, a Gray or
Blue building level, an opponent level), plays it again and keeps the step
only where the level came closer to its target without leaving the bar.

  tools/levelgen/tune.py [--levels A-B] [--rounds N] [--seeds N] [--jobs N]
                         [--results FILE] [--tolerance WINS] [--target N:WINS ...] [--dry-run]

Run from the checkout after a release build. The target line and the bar are
in TARGET below and in docs/levels.md.
"""
import argparse
import json
import os
import subprocess
import sys

from checkrun import levelcheck

DESIGN = "tools/levelgen/design.json"
LEVELGEN = "build/release/tools/levelgen"
FORTHOLD = "build/release/forthold"

# Difficulty-4 wins of 20 wanted: a straight line over the level number for
# normal levels, shifted by the level's role, never above 19 (a level from 5 on
# must be lost at least once).
TARGET = {
    "first": 11, "first_wins": 19.2,
    "last": 150, "last_wins": 16.4,
    "role": {"normal": 0.0, "breather": 1.0, "intro": 1.0, "hard": -1.25, "showpiece": -2.25},
    "tolerance": 0.75,
}
BAR_D0 = 16          # wins of 20 at difficulty 0, at least
MEDIAN = (30, 180)   # median battle, seconds
MAX_ATTACK = 0.9
STEP = 0.04


def role_of(row):
    return row["role"].split()[0]


OVERRIDE = {}  # level -> wins, from --target


def target(row):
    t = TARGET
    n = row["level"]
    if n in OVERRIDE:
        return OVERRIDE[n]
    line = t["first_wins"] + (t["last_wins"] - t["first_wins"]) * (n - t["first"]) / (t["last"] - t["first"])
    return min(19.0, line + t["role"][role_of(row)])


def read_design():
    with open(DESIGN) as f:
        text = f.read()
    return text, json.loads(text)


def row_line(row):
    return "  " + json.dumps(row, separators=(", ", ": "))


def write_design(text, rows):
    # Rewrites only the level rows' lines, so the file keeps its layout.
    by_level = {r["level"]: r for r in rows}
    out = []
    for line in text.split("\n"):
        s = line.strip()
        if s.startswith('{"level": '):
            n = json.loads(s.rstrip(","))["level"]
            line = row_line(by_level[n]) + ("," if s.endswith(",") else "")
        out.append(line)
    tmp = DESIGN + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(out))
    os.replace(tmp, DESIGN)
    return "\n".join(out)


def generate(levels):
    for n in levels:
        subprocess.run([LEVELGEN, "--levels", str(n)], check=True, stdout=subprocess.DEVNULL)


def check(levels, seeds, jobs):
    levels_arg = ",".join(str(n) for n in sorted(levels))
    res = {}
    for r in levelcheck(FORTHOLD, ["--levels", levels_arg, "--seeds", seeds, "--jobs", jobs]):
        lost20 = sum(1 for s in r["lost_seeds"] if s <= 20)
        res.setdefault(r["level"], {})[r["difficulty"]] = {
            "wins20": min(20, seeds) - lost20,
            "rate": r["wins"] / r["runs"] * 20,
            "median": r["median_seconds"],
        }
    return res


def score(row, res):
    """Distance from the target plus a large cost for every miss of the bar.

    The distance is the mean of the one over all seeds played and the one over
    seeds 1-20 (the seeds of the table in docs/levels.md)."""
    d0, d4 = res[0], res[4]
    cost = (abs(d4["rate"] - target(row)) + abs(d4["wins20"] - target(row))) / 2
    cost += 10 * max(0, BAR_D0 - d0["wins20"])
    if d4["wins20"] >= 20:
        cost += 10
    for d in (d0, d4):
        if not MEDIAN[0] <= d["median"] <= MEDIAN[1]:
            cost += 10
    return cost


def good(row, res):
    return score(row, res) <= TARGET["tolerance"]


def caps(row, layouts):
    field = layouts[row["layout"]]["field"]
    top = 3 if field == "S" or row["level"] < 100 else 4
    return top, (3 if field == "S" else 4)


def gray_slots(row, layouts):
    roles = [b[2] for b in layouts[row["layout"]]["buildings"]]
    return roles.count("G") + max(0, roles.count("O") - len(row["opponents"]))


def moves(row, layouts, harder):
    """The steps to try on a row, smallest first; each returns the new row or None."""
    opp_top, blue_top = caps(row, layouts)

    def attack(r, sign, step=STEP):
        a, u, w = r["rates"]
        na = round(a + sign * step, 2)
        if not 0.2 <= na <= MAX_ATTACK:
            return None
        if sign > 0:
            if w >= step:
                w = round(w - step, 2)
            elif u >= step + 0.05:
                u = round(u - step, 2)
            else:
                return None
        else:
            w = round(w + step, 2)
        r["rates"] = [na, u, w]
        return r

    def upgrade(r, sign, step=STEP):
        a, u, w = r["rates"]
        nu = round(u + sign * step, 2)
        if not 0.02 <= nu <= 0.4:
            return None
        if sign > 0:
            if w < step:
                return None
            w = round(w - step, 2)
        else:
            w = round(w + step, 2)
        r["rates"] = [a, nu, w]
        return r

    def gray(r, sign):
        g = list(r.get("gray", []))
        slots = gray_slots(r, layouts)
        g += [0] * (slots - len(g))
        if not slots:
            return None
        if sign > 0:
            i = min(range(slots), key=lambda k: (g[k], k))
            if g[i] >= blue_top - 1:
                return None
            g[i] += 1
        else:
            i = max(range(slots), key=lambda k: (g[k], -k))
            if g[i] == 0:
                return None
            g[i] -= 1
        while g and g[-1] == 0:
            g.pop()
        r["gray"] = g
        return r

    def blue(r, sign):
        b = list(r["blue"])
        if sign > 0:
            i = max(range(len(b)), key=lambda k: (b[k], -k))
            if b[i] == 0:
                return None
            b[i] -= 1
        else:
            i = min(range(len(b)), key=lambda k: (b[k], k))
            if b[i] >= blue_top:
                return None
            b[i] += 1
        r["blue"] = b
        return r

    def opponent(r, sign):
        o = [list(x) for x in r["opponents"]]
        if sign > 0:
            i = min(range(len(o)), key=lambda k: (o[k][1], -k))
            if o[i][1] >= opp_top:
                return None
            o[i][1] += 1
        else:
            i = max(range(len(o)), key=lambda k: (o[k][1], k))
            if o[i][1] == 0:
                return None
            o[i][1] -= 1
        r["opponents"] = o
        return r

    def both(first, second):
        # A coarse step with a finer one the other way: a step between the two.
        def step(r, sign):
            r = first(r, sign)
            return second(r, -sign) if r is not None else None
        return step

    s = 1 if harder else -1
    steps = [
        ("attack", attack), ("upgrade", upgrade), ("gray", gray), ("blue", blue), ("opponent", opponent),
        ("half attack", lambda r, sign: attack(r, sign, STEP / 2)),
        ("half upgrade", lambda r, sign: upgrade(r, sign, STEP / 2)),
        ("double attack", lambda r, sign: attack(r, sign, 2 * STEP)),
        ("gray, less attack", both(gray, attack)),
        ("blue, less attack", both(blue, lambda r, sign: attack(r, sign, 2 * STEP))),
        ("opponent, less attack", both(opponent, lambda r, sign: attack(r, sign, 2 * STEP))),
    ]
    return [(name, lambda r, f=f: f(r, s)) for name, f in steps]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--levels", default="11-150", help="the rows to tune, N or A-B")
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--results", default="build/tune-results.json",
                    help="last results per level and row, kept between runs")
    ap.add_argument("--dry-run", action="store_true", help="print the targets and what misses them")
    ap.add_argument("--tolerance", type=float, default=TARGET["tolerance"],
                    help="how far from its target a level may stay, in wins of 20")
    ap.add_argument("--target", action="append", default=[], metavar="N:WINS",
                    help="level N's own target (for example a showpiece not yet the hardest of its ten)")
    a = ap.parse_args()
    TARGET["tolerance"] = a.tolerance
    try:
        for t in a.target:
            n, wins = t.split(":")
            OVERRIDE[int(n)] = float(wins)
    except ValueError:
        ap.error(f"--target wants N:WINS, got {t!r}")
    try:
        ends = [int(x) for x in a.levels.split("-")]
        lo, hi = ends[0], ends[-1]
    except ValueError:
        ap.error(f"--levels wants N or A-B, got {a.levels!r}")
    text, design = read_design()
    layouts = design["layouts"]
    rows = {r["level"]: r for r in design["levels"] if lo <= r["level"] <= hi}

    # Results kept from an earlier run count only for a row that is still the same
    # and was played on as many seeds.
    results = {}
    if os.path.exists(a.results):
        with open(a.results) as f:
            for k, kept in json.load(f).items():
                n = int(k)
                if n in rows and kept.get("row") == rows[n] and kept.get("seeds") == a.seeds:
                    results[n] = {int(d): v for d, v in kept["res"].items()}
    missing = [n for n in rows if n not in results]
    if missing:
        results.update(check(missing, a.seeds, a.jobs))
    tried = {n: set() for n in rows}

    def save():
        kept = {}
        if os.path.exists(a.results):
            with open(a.results) as f:
                kept = json.load(f)
        for n, r in results.items():
            kept[str(n)] = {"row": rows[n], "seeds": a.seeds, "res": r}
        tmp = a.results + ".tmp"
        with open(tmp, "w") as f:
            json.dump(kept, f)
        os.replace(tmp, a.results)

    save()
    for rnd in range(a.rounds):
        todo = {}
        for n, row in rows.items():
            if good(row, results[n]):
                continue
            # Never lost at difficulty 4 on seeds 1-20 misses the bar: harder, whatever the rate over more seeds.
            harder = ((results[n][4]["rate"] > target(row) or results[n][4]["wins20"] >= 20)
                      and results[n][0]["wins20"] >= BAR_D0)
            for name, step in moves(row, layouts, harder):
                key = (name, harder)
                if key in tried[n]:
                    continue
                new = step(json.loads(json.dumps(row)))
                tried[n].add(key)
                if new is not None:
                    todo[n] = (new, name, harder)
                    break
        if a.dry_run or not todo:
            for n, row in rows.items():
                r = results[n]
                print(f"{n:3} {role_of(row):9} target {target(row):4.1f} d0 {r[0]['wins20']:2} "
                      f"d4 {r[4]['rate']:4.1f} {'ok' if good(row, r) else 'miss'}")
            print("nothing left to try" if not todo else f"{len(todo)} rows would change")
            return
        old = {n: rows[n] for n in todo}
        for n, (new, _, _) in todo.items():
            rows[n] = new
        text = write_design(text, list(rows.values()) + [r for r in design["levels"] if r["level"] not in rows])
        generate(todo)
        res = check(list(todo), a.seeds, a.jobs)
        kept = 0
        revert = []
        for n, (new, name, harder) in todo.items():
            before, after = score(old[n], results[n]), score(new, res[n])
            if after < before:
                results[n] = res[n]
                tried[n] = set()
                kept += 1
            else:
                rows[n] = old[n]
                revert.append(n)
            print(f"round {rnd + 1}: {n} {name} {'harder' if harder else 'easier'}: {before:.2f} -> {after:.2f} "
                  f"{'kept' if after < before else 'back'}", flush=True)
        text = write_design(text, list(rows.values()) + [r for r in design["levels"] if r["level"] not in rows])
        generate(revert)
        save()
        print(f"round {rnd + 1}: {kept} of {len(todo)} steps kept", flush=True)


if __name__ == "__main__":
    main()
