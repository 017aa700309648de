"""What every run of a case must hold to, whatever the case is about: the
log is UTF-8 whose only line break is the newline (a reader that splits
lines the Unicode way sees the lines minihost wrote), and every graph
request parses as JSON.

usage: check_case_output.py LOG [REQUEST.json ...]
Prints one reason per fault; exits 1 when there is any.
"""
import json
import sys


def log_faults(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return [f"the log is not UTF-8 at byte {e.start}"]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if text.splitlines() != lines:
        return ["the log holds a line break other than the newline"]
    return []


def request_faults(path):
    try:
        with open(path, encoding="utf-8") as f:
            json.load(f)
    except ValueError as e:   # UnicodeDecodeError is one too
        return [f"{path.rsplit('/', 1)[-1]} is not JSON: {e}"]
    return []


def main(argv):
    faults = log_faults(argv[1])
    for path in argv[2:]:
        faults += request_faults(path)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
