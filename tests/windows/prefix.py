"""Makes the wine prefix that the Windows program's tests share in one test run: a new one each
run, quiet, without the offers to install .NET and HTML engines. Making a prefix takes long;
the tests reuse this one.

    prefix.py PREFIX
"""

import os
import shutil
import sys

from desktop_harness import run, wine_environment

prefix = sys.argv[1]
shutil.rmtree(prefix, ignore_errors=True)
os.makedirs(prefix)
env = wine_environment({key: value for key, value in os.environ.items() if key != "DISPLAY"},
                       prefix)
run(["wineboot", "--init"], env, seconds=300)
run(["wineserver", "-w"], env, seconds=300)
print(f"wine prefix made: {prefix}")
