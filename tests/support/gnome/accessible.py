"""What a user sees of the session, through its accessibility tree (AT-SPI): the shared part of
the scripts beside this one."""
import time
import warnings

import gi

warnings.simplefilter("ignore")
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The deepest a tree is walked and the most children read of a node: gnome-shell's tree holds
# every actor, and a stale node can claim thousands of children.
MAX_DEPTH = 40
MAX_CHILDREN = 200


def nodes(node, depth=0):
    """Every node below `node`, itself first."""
    yield node
    if depth >= MAX_DEPTH:
        return
    try:
        count = min(node.get_child_count(), MAX_CHILDREN)
    except Exception:
        return
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            continue
        if child is not None:
            yield from nodes(child, depth + 1)


def applications(name_part):
    """The applications on the desktop whose name contains `name_part`."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and name_part in (app.get_name() or ""):
            yield app


def name_of(node):
    try:
        return node.get_name() or ""
    except Exception:
        return ""


def role_of(node):
    try:
        return node.get_role()
    except Exception:
        return None


def buttons(app, label):
    """The push buttons of `app` whose name is `label` or ends in it (GTK prefixes mnemonics)."""
    return [n for n in nodes(app) if role_of(n) == Atspi.Role.PUSH_BUTTON and
            (name_of(n) == label or name_of(n).split(" ")[-1] == label)]


def do_action(node):
    """Clicks, presses or toggles `node` as its first such action does."""
    actions = node.get_action_iface()
    for index in range(actions.get_n_actions()):
        if actions.get_action_name(index) in ("click", "activate", "press", "toggle"):
            return actions.do_action(index)
    return False


def centre(node):
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    if extents.width <= 0 or extents.height <= 0:
        return None
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def wait_for(find, seconds):
    """Calls `find` until it returns something, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    return None
