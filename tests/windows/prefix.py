"""Makes the wine prefix that the Windows program's tests share in one test run: a new one each
run, quiet, without the offers to install .NET and HTML engines. Making a prefix takes long;
the tests reuse this one.

    prefix.py PREFIX
"""

import os
import shutil
import subprocess
import sys

prefix = sys.argv[1]
shutil.rmtree(prefix, ignore_errors=True)
os.makedirs(prefix)
env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=300,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=300)
print(f"wine prefix made: {prefix}")
