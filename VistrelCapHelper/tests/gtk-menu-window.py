#!/usr/bin/python3
"""A GTK 3 window with a menu bar of known items, for the menu capture's tests.

Usage: gtk-menu-window.py [--geometry WxH+X+Y]

The menu bar holds "File" and "Edit"; File holds "New", "Recent" (a submenu of three
documents) and "Quit". The window's area under the menu bar is a flat colour, so
that what lies around a menu on the screen is known. It prints "shown <window id>" once its
window is mapped, "item File <x> <y> <width> <height>" (root pixels) for each menu-bar item
then, and "menu 0x<window id>" as each menu's window maps.
"""

import re
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402,F401  (GdkX11 gives the X window id)


def main():
    width, height, x, y = 320, 240, 100, 100
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--geometry":
        match = re.fullmatch(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", args[1])
        if not match:
            sys.exit("bad geometry: " + args[1])
        width, height, x, y = (int(v) for v in match.groups())
    elif args:
        sys.exit(__doc__)

    window = Gtk.Window(title="GTK menus")
    window.set_default_size(width, height)
    window.move(x, y)
    window.connect("destroy", Gtk.main_quit)

    bar = Gtk.MenuBar()
    file_item = Gtk.MenuItem(label="File")
    file_menu = Gtk.Menu()
    for title in ("New", "Recent", "Quit"):
        item = Gtk.MenuItem(label=title)
        if title == "Recent":
            recent = Gtk.Menu()
            for document in ("First document", "Second document", "Third document"):
                recent.append(Gtk.MenuItem(label=document))
            item.set_submenu(recent)
        elif title == "Quit":
            item.connect("activate", lambda _item: window.destroy())
        file_menu.append(item)
    file_item.set_submenu(file_menu)
    menus = [file_menu]
    bar.append(file_item)
    edit_item = Gtk.MenuItem(label="Edit")
    edit_menu = Gtk.Menu()
    for title in ("Cut", "Copy", "Paste"):
        edit_menu.append(Gtk.MenuItem(label=title))
    edit_item.set_submenu(edit_menu)
    bar.append(edit_item)
    menus += [edit_menu, recent]

    def menu_mapped(popup, _event):
        print("menu 0x%x" % popup.get_window().get_xid(), flush=True)
        return False

    for menu in menus:
        menu.get_toplevel().connect("map-event", menu_mapped)

    area = Gtk.Box()
    area.set_name("area")
    style = Gtk.CssProvider()
    style.load_from_data(b"#area { background-color: #338c59; }")
    Gtk.StyleContext.add_provider_for_screen(
        Gdk.Screen.get_default(), style, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    box.pack_start(bar, False, False, 0)
    box.pack_start(area, True, True, 0)
    window.add(box)

    def mapped(widget, _event):
        print("shown", widget.get_window().get_xid(), flush=True)
        for item in (file_item, edit_item):
            allocation = item.get_allocation()
            x, y = item.get_window().get_root_coords(allocation.x, allocation.y)
            print("item", item.get_label(), x, y, allocation.width, allocation.height, flush=True)
        return False

    window.connect("map-event", mapped)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
