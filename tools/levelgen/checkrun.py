"""Runs `forthold levelcheck ... --json` for the level tools and returns its rows."""
import json
import subprocess
import sys


def levelcheck(forthold, args):
    """The rows of `FORTHOLD levelcheck ARGS --json`; exits naming the command when it fails."""
    cmd = [forthold, "levelcheck", *map(str, args), "--json"]
    out = subprocess.run(cmd, capture_output=True, text=True)
    if out.returncode not in (0, 1):  # 1: level 1 was not won on every seed
        sys.exit(f"{' '.join(cmd)} failed ({out.returncode}): {out.stderr.strip()}")
    try:
        return json.loads(out.stdout)
    except json.JSONDecodeError as e:
        sys.exit(f"{' '.join(cmd)} gave no JSON: {e}")
