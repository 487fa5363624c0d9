#!/usr/bin/python3
# Looks into the LibreOffice started by a test, over the Impress output's own pipe.
#   impress-probe.py open   waits for LibreOffice to answer, then opens one new presentation
#   impress-probe.py read   prints every open presentation: its current slide and each
#                           slide's size and shapes (type, left, top, width, height)
import json
import os
import sys
import time

import uno

PIPE = "vistrel-impress-%d" % os.getuid()


def desktop(limit):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + limit
    while True:
        try:
            context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % PIPE)
            return context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        except Exception:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def presentations(office):
    found = []
    components = office.getComponents().createEnumeration()
    while components.hasMoreElements():
        component = components.nextElement()
        if component.supportsService("com.sun.star.presentation.PresentationDocument"):
            found.append(component)
    return found


def read(office):
    answer = []
    for document in presentations(office):
        pages = document.getDrawPages()
        current = document.getCurrentController().getCurrentPage()
        slides = []
        index = -1
        for i in range(pages.getCount()):
            page = pages.getByIndex(i)
            if page == current:
                index = i
            shapes = []
            for j in range(page.getCount()):
                shape = page.getByIndex(j)
                shapes.append([shape.ShapeType, shape.Position.X, shape.Position.Y, shape.Size.Width, shape.Size.Height])
            slides.append({"width": page.Width, "height": page.Height, "shapes": shapes})
        answer.append({"current": index, "slides": slides})
    return answer


if __name__ == "__main__":
    if sys.argv[1] == "open":
        office = desktop(300)
        office.loadComponentFromURL("private:factory/simpress", "_blank", 0, ())
        print(json.dumps(read(office)))
    else:
        print(json.dumps(read(desktop(10))))
