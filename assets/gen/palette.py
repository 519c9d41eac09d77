"""The one palette of the pack. Every picture takes its colours from here."""

# Tile colours by colour number. Their lightness is spread far apart so that a
# greyscale picture keeps them apart even before the shapes and faces are looked
# at: the base colours have luma 124, 176, 59, 94, 222, and whole tiles (faces
# and outlines included) come out evenly spaced at about 130, 154, 83, 105, 178.
TILE = {
    0: {"name": "green", "base": "#39a84a", "light": "#86da72", "dark": "#1a6429"},
    1: {"name": "pink", "base": "#ff85c0", "light": "#ffc2e0", "dark": "#c2457f"},
    2: {"name": "blue", "base": "#2233a8", "light": "#5570e6", "dark": "#10195a"},
    3: {"name": "red", "base": "#d42a34", "light": "#ff6a63", "dark": "#7e1219"},
    4: {"name": "yellow", "base": "#ffe65c", "light": "#fffbd2", "dark": "#e0a400"},
}

INK = "#231433"          # outlines of tiles, faces and text outlines on light ground
INK_SOFT = "#3b2a52"
SHADOW = "#1a1030"
WHITE = "#ffffff"

# Night-to-dusk sky of the backgrounds.
SKY_TOP = "#23205a"
SKY_MID = "#3b3f8f"
SKY_LOW = "#5a7fcf"
BUBBLE = "#b9c8ff"

# Board well and frame.
WELL = "#56618f"
WELL_DARK = "#434c78"
FRAME = "#ffb347"
FRAME_DARK = "#c8641e"
FRAME_LIGHT = "#ffe0a3"

# Panels: warm cream cards with an orange rim.
CREAM = "#fff4dc"
CREAM_DARK = "#f1dcb4"
RIM = "#f09a3e"
RIM_DARK = "#a9531c"
BROWN = "#5a3318"        # text on cream

# Button families: (top, bottom, outline of the label)
BUTTON = {
    "orange": ("#ffb34d", "#f0701e", "#7a3300"),
    "green": ("#7fdc6a", "#2f9e44", "#1d5424"),
    "blue": ("#6cc0ff", "#2d6fd8", "#163a7a"),
    "red": ("#ff7a7a", "#d8323c", "#6e1018"),
    "purple": ("#c49bff", "#7a4fd8", "#35206e"),
    "grey": ("#c9c9d4", "#8d8d9e", "#4d4d5e"),
    "teal": ("#5fe0d0", "#179c9a", "#0b4c4f"),
}

GOLD = "#ffd54a"
GOLD_DARK = "#d08a00"
GOLD_LIGHT = "#fff3b0"
SILVER = "#e3e8f0"
SILVER_DARK = "#8c97a8"
BRONZE = "#e89a5a"
BRONZE_DARK = "#8a4a1c"

ICE = "#bdf1ff"
ICE_MID = "#7fd3f2"
ICE_DEEP = "#3e9fd0"

WOOD = "#d08f4e"
WOOD_LIGHT = "#f0bd7c"
WOOD_DARK = "#7c4a22"
IRON = "#6d6f86"

DIGIT_YELLOW = ("#fff6a8", "#ffc21f")   # top, bottom of the yellow digits
DIGIT_WHITE = ("#ffffff", "#dfe6f5")
