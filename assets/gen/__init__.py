"""The Pobbly asset generator: every picture, sound and particle description of the pack."""

from . import digits, game, guide, menu, particles, rank, screens, shop, sounds, tiles  # noqa: F401  (they register)
from .registry import ASSETS, make  # noqa: F401
