#!/usr/bin/env python3
"""The dialog's translation sources are complete: lupdate run over the code again, into copies
of them, reports no warning and finds no text without a translation in every language (English
needs only its plural forms). Arguments: lupdate, the folder the code's includes start from,
then for each catalog its folder of .ts files and its source files, the catalogs separated by
"--"."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def check_catalog(lupdate, include, ts_folder, sources, work):
    failures = []
    copies = []
    for ts in sorted(glob.glob(os.path.join(ts_folder, "*.ts"))):
        copy = os.path.join(work, os.path.basename(ts))
        shutil.copyfile(ts, copy)
        copies.append(copy)
    if not copies:
        return [f"{ts_folder}: no .ts files"]
    run = subprocess.run([lupdate, "-no-obsolete", "-locations", "none", "-I", include, *sources,
                          "-ts", *copies],
                         capture_output=True, text=True, check=False)
    output = run.stdout + run.stderr
    if run.returncode != 0 or re.search(r"warning|error", output, re.IGNORECASE):
        failures.append(f"lupdate on {ts_folder}:\n{output}")
    for copy in copies:
        root = ET.parse(copy).getroot()
        english = root.get("language", "").startswith("en")
        for message in root.iter("message"):
            source = message.find("source").text
            translation = message.find("translation")
            numerus = message.get("numerus") == "yes"
            if english and not numerus:
                continue
            forms = [f.text for f in translation.findall("numerusform")] if numerus else [translation.text]
            if translation.get("type") in ("unfinished", "vanished", "obsolete") or not all(forms):
                failures.append(f"{os.path.basename(copy)}: no translation of {source!r}")
    return failures


def main():
    lupdate, include, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    catalogs = []
    while rest:
        end = rest.index("--") if "--" in rest else len(rest)
        catalogs.append((rest[0], rest[1:end]))
        rest = rest[end + 1:]
    failures = []
    for ts_folder, sources in catalogs:
        with tempfile.TemporaryDirectory() as work:
            failures += check_catalog(lupdate, include, ts_folder, sources, work)
    for failure in failures:
        print("FAIL  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
