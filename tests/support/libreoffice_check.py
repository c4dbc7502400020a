#!/usr/bin/python3
"""Has LibreOffice open every workbook the tests wrote: each is converted to CSV in one headless
run, and a workbook without its converted file fails the check."""
import os
import subprocess
import sys
import tempfile

folder = sys.argv[1]
files = sorted(os.path.join(folder, f) for f in os.listdir(folder)) if os.path.isdir(folder) else []
files = [f for f in files if f.lower().endswith((".xlsx", ".xls"))]
if not files:
    print("no workbooks written")
    sys.exit(0)

failed = []
with tempfile.TemporaryDirectory() as tmp:
    profile = "file://" + os.path.join(tmp, "profile")
    outdir = os.path.join(tmp, "out")
    # LibreOffice names its output after the input's stem: give every input a stem of its own.
    indir = os.path.join(tmp, "in")
    os.mkdir(indir)
    links = {}
    for i, f in enumerate(files):
        ext = os.path.splitext(f)[1]
        link = os.path.join(indir, "w%05d%s" % (i, ext))
        os.symlink(os.path.abspath(f), link)
        links[link] = f
    files = sorted(links)
    # Batches keep the command line short and a hang confined.
    for start in range(0, len(files), 50):
        batch = files[start:start + 50]
        try:
            subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                            "--norestore", "--convert-to", "csv", "--outdir", outdir] + batch,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                           check=False)
        except subprocess.TimeoutExpired:
            failed.extend(links[f] for f in batch)
            continue
        for f in batch:
            stem = os.path.splitext(os.path.basename(f))[0]
            if not os.path.exists(os.path.join(outdir, stem + ".csv")):
                failed.append(links[f])

print("%d workbooks opened by LibreOffice" % (len(files) - len(failed)))
for f in failed:
    print("LibreOffice could not open " + f)
sys.exit(1 if failed else 0)
