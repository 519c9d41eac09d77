"""The table of every file of the pack and the function that makes it."""

ASSETS = {}


def asset(path, **kwargs):
    """Register the decorated function as the maker of `path` (called with the keyword arguments)."""
    def deco(fn):
        if path in ASSETS:
            raise ValueError("asset registered twice: " + path)
        ASSETS[path] = (fn, kwargs)
        return fn
    return deco


def make(path):
    fn, kwargs = ASSETS[path]
    return fn(**kwargs)


def to_img(sx, sy, px, py, w, h):
    """Screen point (origin bottom-left) -> pixel of a w x h picture whose centre is at screen (px, py)."""
    return sx - (px - w / 2.0), (py + h / 2.0) - sy


def local(lx, ly, h):
    """A child's position in its parent's own coordinates (origin bottom-left) -> pixel of the parent."""
    return lx, h - ly
