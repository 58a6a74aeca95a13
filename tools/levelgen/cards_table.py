#!/usr/bin/env python3
"""Plays the cards against the levels (docs/cards.md, "The cards against the levels"): at each of a few
levels, every card unlocked by then at upgrade level 1 and then 5, each one played in turn; beside them
card 0 alone and the hand without the newest card playing the card before it. Prints the table and the
sums that docs/cards.md quotes (next card, upgrade, unlock).

  tools/levelgen/cards_table.py [--forthold build/release/forthold] [--levels 6,14,...] [--jobs N]
"""
import argparse
import json
import os
import sys

from checkrun import levelcheck

LEVELS = [6, 14, 22, 30, 45, 60, 80]
UPGRADES = [1, 5]
DIFFICULTIES = [0, 4]


def cards(path):
    with open(path) as f:
        data = json.load(f)
    found = data["Cards"] if isinstance(data, dict) and "Cards" in data else data
    return [(c["Name"], c["UnlocksAtLevel"]) for c in found]


def play(forthold, level, hand, played, seeds, jobs):
    rows = levelcheck(forthold, ["--levels", level, "--seeds", seeds, "--jobs", jobs,
                                 "--difficulties", ",".join(map(str, DIFFICULTIES)),
                                 "--cards", ",".join(f"{c}:{u}" for c, u in hand), "--selected-card", played])
    return {r["difficulty"]: r for r in rows}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--forthold", default="build/release/forthold")
    ap.add_argument("--cards", default="assets/cards.json")
    ap.add_argument("--levels", default=",".join(map(str, LEVELS)))
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    a = ap.parse_args()
    try:
        levels = [int(x) for x in a.levels.split(",")]
    except ValueError:
        sys.exit(f"cards_table.py: --levels wants numbers separated by commas, not \"{a.levels}\"")
    names = cards(a.cards)
    results = {}  # (level, upgrade, hand size, played) -> {difficulty: row}
    lines = ["| level | upgrade | hand | played | difficulty 0 | difficulty 4 |", "|---:|---:|---|---|---|---|"]

    def row(level, upgrade, size, played):
        key = (level, upgrade, size, played)
        if key not in results:
            hand = [(c, upgrade) for c in range(size)]
            results[key] = play(a.forthold, level, hand, played, a.seeds, a.jobs)
        r = results[key]
        hand = "card 0 alone" if size == 1 else f"cards 0–{size - 1}"
        cells = [f"{r[d]['wins']}/{r[d]['runs']}, {r[d]['median_seconds']:.0f} s" for d in DIFFICULTIES]
        lines.append(f"| {level} | {upgrade} | {hand} | {played} {names[played][0]} | " + " | ".join(cells) + " |")
        print(f"level {level} upgrade {upgrade} hand {size} played {played}", file=sys.stderr)

    for level in levels:
        n = sum(1 for _, unlock in names if unlock <= level)
        for upgrade in UPGRADES:
            row(level, upgrade, 1, 0)
            if n > 2:
                row(level, upgrade, n - 1, n - 2)
            for played in range(n):
                row(level, upgrade, n, played)
    print("\n".join(lines))

    wins = lambda key, d: results[key][d]["wins"]
    steps = worse = 0
    gain = {d: 0 for d in DIFFICULTIES}
    for (level, upgrade, size, played) in results:
        n = sum(1 for _, unlock in names if unlock <= level)
        if size != n or played + 1 >= n:
            continue
        for d in DIFFICULTIES:
            diff = wins((level, upgrade, n, played + 1), d) - wins((level, upgrade, n, played), d)
            steps += 1
            worse += diff < 0
            gain[d] += diff
    print(f"\nnext card: {steps} steps, {steps - worse} win as often or more, {worse} lose; "
          + ", ".join(f"difficulty {d}: {gain[d]:+d} wins" for d in DIFFICULTIES))
    cases = lost = 0
    up = {d: 0 for d in DIFFICULTIES}
    for (level, upgrade, size, played) in results:
        if upgrade != UPGRADES[0]:
            continue
        for d in DIFFICULTIES:
            diff = wins((level, UPGRADES[-1], size, played), d) - wins((level, upgrade, size, played), d)
            cases += 1
            lost += diff < 0
            up[d] += diff
    print(f"upgrade {UPGRADES[0]} -> {UPGRADES[-1]}: {cases} cases, {lost} lose; "
          + ", ".join(f"difficulty {d}: {up[d]:+d} wins" for d in DIFFICULTIES))
    for level in levels:
        n = sum(1 for _, unlock in names if unlock <= level)
        if n < 2:
            continue
        for upgrade in UPGRADES:
            before, after = (level, upgrade, n - 1, n - 2), (level, upgrade, n, n - 1)
            print(f"unlock at {level}, upgrade {upgrade}: "
                  + ", ".join(f"{wins(before, d)} -> {wins(after, d)}" for d in DIFFICULTIES))


if __name__ == "__main__":
    main()
