"""Particle descriptions (XML property lists in the particle editors' key set) and their textures.

A description's "textureFileName" is a path relative to the folder of the
description itself: "particle.png" in "plist/red.plist" is "plist/particle.png".
"""

import plistlib

import numpy as np
from PIL import Image

from . import palette as P
from .core import rgb
from .registry import asset

# Blending the editors write as GL enums: source alpha over one minus source alpha.
GL_SRC_ALPHA = 770
GL_ONE_MINUS_SRC_ALPHA = 771


def _soft_dot(size, core, falloff):
    """A white round sprite whose alpha falls off softly from the middle."""
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
    c = (size - 1) / 2.0
    r = np.sqrt((xx - c) ** 2 + (yy - c) ** 2) / (size / 2.0)
    a = np.clip(1.0 - r, 0, 1) ** falloff
    a = np.maximum(a, np.clip(1.0 - r / core, 0, 1) ** 0.8)
    arr = np.zeros((size, size, 4), dtype=np.uint8)
    arr[..., :3] = 255
    arr[..., 3] = np.round(np.clip(a, 0, 1) * 255).astype(np.uint8)
    return Image.fromarray(arr, "RGBA")


@asset("plist/particle.png")
def particle_texture():
    """Soft round sprite of the tile bursts (tinted by the particle colours)."""
    return _soft_dot(32, 0.35, 1.6)


@asset("plist/snow.png")
def snow_texture():
    """Softer, larger-cored round sprite of the ice burst."""
    return _soft_dot(32, 0.55, 2.2)


def burst(colour, light, texture="particle.png", duration=0.15, max_particles=60, life=0.6,
          life_var=0.15, speed=170.0, speed_var=70.0, gravity=-420.0, size=24.0, size_var=8.0,
          end_size=4.0, spread=12.0, tangential=0.0):
    """A short burst in all directions that falls and fades: one popped tile's worth."""
    c0, c1 = rgb(light), rgb(colour)
    return {
        "configName": "burst",
        "emitterType": 0,
        "duration": duration,
        "maxParticles": max_particles,
        "particleLifespan": life,
        "particleLifespanVariance": life_var,
        "angle": 90.0,
        "angleVariance": 180.0,
        "speed": speed,
        "speedVariance": speed_var,
        "gravityx": 0.0,
        "gravityy": gravity,
        "radialAcceleration": 0.0,
        "radialAccelVariance": 0.0,
        "tangentialAcceleration": tangential,
        "tangentialAccelVariance": 0.0,
        "sourcePositionx": 0.0,
        "sourcePositiony": 0.0,
        "sourcePositionVariancex": spread,
        "sourcePositionVariancey": spread,
        "startColorRed": round(float(c0[0]), 4),
        "startColorGreen": round(float(c0[1]), 4),
        "startColorBlue": round(float(c0[2]), 4),
        "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.08,
        "startColorVarianceGreen": 0.08,
        "startColorVarianceBlue": 0.08,
        "startColorVarianceAlpha": 0.0,
        "finishColorRed": round(float(c1[0]), 4),
        "finishColorGreen": round(float(c1[1]), 4),
        "finishColorBlue": round(float(c1[2]), 4),
        "finishColorAlpha": 0.0,
        "finishColorVarianceRed": 0.0,
        "finishColorVarianceGreen": 0.0,
        "finishColorVarianceBlue": 0.0,
        "finishColorVarianceAlpha": 0.0,
        "startParticleSize": size,
        "startParticleSizeVariance": size_var,
        "finishParticleSize": end_size,
        "finishParticleSizeVariance": 2.0,
        "rotationStart": 0.0,
        "rotationStartVariance": 180.0,
        "rotationEnd": 0.0,
        "rotationEndVariance": 180.0,
        "maxRadius": 0.0,
        "maxRadiusVariance": 0.0,
        "minRadius": 0.0,
        "minRadiusVariance": 0.0,
        "rotatePerSecond": 0.0,
        "rotatePerSecondVariance": 0.0,
        "blendFuncSource": GL_SRC_ALPHA,
        "blendFuncDestination": GL_ONE_MINUS_SRC_ALPHA,
        "textureFileName": texture,
    }


def _encode(d):
    return plistlib.dumps(d, fmt=plistlib.FMT_XML, sort_keys=True)


BURSTS = {
    "plist/green.plist": 0,
    "plist/pop.plist": 1,
    "plist/blue.plist": 2,
    "plist/red.plist": 3,
    "plist/yel.plist": 4,
}


def tile_burst(colour):
    t = P.TILE[colour]
    d = burst(t["base"], t["light"])
    d["configName"] = t["name"] + " pop"
    return _encode(d)


def _register():
    for path, colour in BURSTS.items():
        asset(path, colour=colour)(tile_burst)


_register()


@asset("plist/ice.plist")
def ice_burst():
    """Snow and frost drifting over the whole board (it bursts at the board frame's centre)."""
    d = burst("#bdf1ff", "#ffffff", texture="snow.png", duration=0.3, max_particles=150, life=0.8,
              life_var=0.2, speed=45.0, speed_var=35.0, gravity=-70.0, size=26.0, size_var=10.0,
              end_size=6.0, spread=0.0, tangential=15.0)
    d["configName"] = "ice"
    d["sourcePositionVariancex"] = 210.0
    d["sourcePositionVariancey"] = 240.0
    d["startColorVarianceAlpha"] = 0.2
    return _encode(d)
