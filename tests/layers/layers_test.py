#!/usr/bin/env python3
"""layers_test.py SOURCE_DIR: every #include "folder/..." of production code points down the layers,
and the command-line record stays above the engine's libraries.

The folders stand in this order, each including only from the folders below it (and itself):
the driver, the wizard, app's Qt-free library, formats, playback, sound, music, engine, then res
and picture side by side, then platform. Prints each include that breaks the order and fails.
"""
import os
import re
import sys

root = sys.argv[1]

# The files of app/ that make the executable and its window module (the driver and the dialog
# side); the rest of app/ is its Qt-free library.
DRIVER_FILES = {"main.cpp", "driver.cpp", "driver.h", "dialogoutput.cpp", "dialogoutput.h",
                "display.cpp", "display.h", "windowloader.cpp", "windowloader.h",
                "windowmodule.cpp", "windowmodule.h"}

RANKS = {
    "driver": 9,
    "wizard": 8,
    "app": 7,
    "formats": 6,
    "playback": 5,
    "sound": 4,
    "music": 3,
    "engine": 2,
    "res": 1,
    "picture": 1,
    "platform": 0,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"', re.M)

# The command-line record and the context that carries it belong to app/ and the window: below
# them, what the command line says arrives as parameters and settings.
APP_ONLY = re.compile(r"\b(CommandLineOptions|AppContext)\b")


def layer_of(folder, name):
    if folder == "app" and name in DRIVER_FILES:
        return "driver"
    return folder


def allowed(source, target):
    if source == target:
        return True
    if target == "driver":
        return False
    if source == "driver" and target == "app":
        return True
    return RANKS[target] < RANKS[source]


broken = []
checked = 0
for folder in RANKS:
    if folder == "driver":
        continue
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        continue
    for name in sorted(os.listdir(path)):
        if not name.endswith((".cpp", ".h")):
            continue
        source = layer_of(folder, name)
        with open(os.path.join(path, name), encoding="utf-8") as f:
            text = f.read()
        if RANKS[source] < RANKS["app"] and APP_ONLY.search(text):
            broken.append(f"{folder}/{name} ({source}) names {APP_ONLY.search(text).group(1)}")
        for target_folder in INCLUDE.findall(text):
            if target_folder not in RANKS:
                continue
            checked += 1
            if not allowed(source, target_folder):
                broken.append(f"{folder}/{name} ({source}) includes {target_folder}/")

for line in broken:
    print(line)
print(f"{checked} includes checked, {len(broken)} against the layers")
sys.exit(1 if broken or checked == 0 else 0)
