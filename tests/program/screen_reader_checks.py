#!/usr/bin/env python3
"""Reads Tolmeca's daily planner from outside, through AT-SPI, as a screen
reader does.

  screen_reader_checks.py write-task FILE.ics   the task the checks expect
  screen_reader_checks.py check FILE.ics        the checks, on the desktop
                                                that DISPLAY and
                                                DBUS_SESSION_BUS_ADDRESS name

The task lies today near the time the daily planner scrolls to at the start
(working hours or now, whichever is later), so its box is in sight whenever
the test runs.
"""

import datetime
import subprocess
import sys
import time

DAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
ROW_MINUTES = 15
ROWS_A_DAY = 24 * 60 // ROW_MINUTES
WORK_START = datetime.time(8, 0)
WORK_LAST_ROW = datetime.time(17, 30)
TASK_ROWS = 6


def task_start():
    now = datetime.datetime.now()
    # A row below the present one: the planner shows a row above the present
    # time, and the checks click the row above the task, which stays in sight
    # even when the clock passes into the next row before Tolmeca starts.
    start = now.replace(minute=now.minute - now.minute % ROW_MINUTES, second=0, microsecond=0) \
        + datetime.timedelta(minutes=ROW_MINUTES)
    # The box keeps clear of midnight, so its name has no day in it.
    return min(max(start, now.replace(hour=9, minute=0, second=0, microsecond=0)),
               now.replace(hour=22, minute=0, second=0, microsecond=0))


def clock(t):
    return "%d:%02d" % (t.hour, t.minute)


def day_name(d):
    return "%s %d %s" % (DAYS[d.weekday()], d.day, MONTHS[d.month - 1])


def slot_name(start):
    name = "%s, %s to %s" % (day_name(start), clock(start),
                             clock(start + datetime.timedelta(minutes=ROW_MINUTES)))
    return name + ", working hours" if WORK_START <= start.time() <= WORK_LAST_ROW else name


def box_name(start):
    finish = start + datetime.timedelta(minutes=ROW_MINUTES * TASK_ROWS)
    return "Meeting: Budget review, %s to %s, at Room 4, high priority" % (clock(start), clock(finish))


STAMP = "%Y%m%dT%H%M%S"


def write_task(path):
    start = task_start()
    # DTEND is where the last row ends, so the planner shows TASK_ROWS rows.
    finish = start + datetime.timedelta(minutes=ROW_MINUTES * TASK_ROWS)
    with open(path, "w", encoding="utf-8") as out:
        out.write("\r\n".join([
            "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Tolmeca tests//EN",
            "BEGIN:VEVENT", "UID:budget-review@tolmeca.test", "DTSTAMP:20240101T000000Z",
            "DTSTART:" + start.strftime(STAMP), "DTEND:" + finish.strftime(STAMP),
            "SUMMARY:Budget review", "LOCATION:Room 4", "CATEGORIES:Meeting", "PRIORITY:1",
            "END:VEVENT", "END:VCALENDAR", ""]))


def written_start(path):
    with open(path, encoding="utf-8") as task:
        for line in task.read().splitlines():
            if line.startswith("DTSTART:"):
                return datetime.datetime.strptime(line[len("DTSTART:"):], STAMP)
    raise ValueError("no DTSTART in " + path)


class Failed(Exception):
    pass


def expect(what, seen, wanted):
    if seen != wanted:
        raise Failed("%s: %r, expected %r" % (what, seen, wanted))


def wait_for(what, find, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        found = find()
        if found is not None:
            return found
        if time.monotonic() > deadline:
            raise Failed("no %s within %d seconds" % (what, seconds))
        time.sleep(0.1)


def check(start):
    # Imported here: pyatspi joins the accessibility bus as it loads.
    import pyatspi
    from gi.repository import GLib

    desktop = wait_for("desktop", lambda: pyatspi.Registry.getDesktop(0))

    def application():
        for app in desktop:
            if app is not None and app.name == "Tolmeca":
                return app
        return None

    app = wait_for("application named Tolmeca on the desktop", application)
    today = start.date()

    def daily_planner():
        return pyatspi.findDescendant(
            app, lambda a: a.getRole() == pyatspi.ROLE_TABLE and a.name == day_name(today)
            and a.getState().contains(pyatspi.STATE_SHOWING))

    table = wait_for("daily planner table named %r" % day_name(today), daily_planner)
    expect("slots and boxes of the daily planner", table.childCount, ROWS_A_DAY + 1)

    row = (start.hour * 60 + start.minute) // ROW_MINUTES
    slot = table.getChildAtIndex(row)
    expect("role of a slot", slot.getRole(), pyatspi.ROLE_TABLE_CELL)
    expect("name of the slot at the task's start", slot.name, slot_name(start))
    expect("index of that slot in its table", slot.getIndexInParent(), row)
    expect("table of that slot", slot.parent.name, table.name)
    early = table.getChildAtIndex(7 * 60 // ROW_MINUTES + 3)
    expect("name of a slot before the working hours", early.name,
           "%s, 7:45 to 8:00" % day_name(today))

    box = table.getChildAtIndex(ROWS_A_DAY)
    expect("role of the task box", box.getRole(), pyatspi.ROLE_LIST_ITEM)
    expect("name of the task box", box.name, box_name(start))

    events = []

    def heard(event):
        if event.type.startswith("object:state-changed:") and not event.detail1:
            return
        events.append((event.type, event.source.name if event.source else None))

    for kind in ("focus:", "object:state-changed:focused", "object:state-changed:selected",
                 "object:selection-changed"):
        pyatspi.Registry.registerEventListener(heard, kind)

    context = GLib.MainContext.default()

    def focused_last():
        names = [source for kind, source in events if kind in ("focus:", "object:state-changed:focused")]
        return names[-1] if names else None

    def pump(seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            time.sleep(0.02)

    # A screen reader speaks what the last focus event names, so the step's
    # slot or task has to be last, and stay so.
    def await_focus(what, name, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and focused_last() != name:
            pump(0.05)
        pump(0.3)
        if focused_last() != name:
            raise Failed("after %s the focus events end on %r, not on %r; heard %r"
                         % (what, focused_last(), name, events))

    def xdotool(*arguments):
        subprocess.run(["xdotool", *map(str, arguments)], check=True)

    # A click where AT-SPI says the slot above the task is: its place on the
    # screen is right too.
    before = start - datetime.timedelta(minutes=ROW_MINUTES)
    above = table.getChildAtIndex(row - 1)
    extents = above.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        raise Failed("the slot above the task has no place on the screen: %r" % (extents,))
    xdotool("mousemove", extents.x + extents.width // 2, extents.y + extents.height // 2, "click", "1")
    await_focus("a click on it", slot_name(before))

    del events[:]
    xdotool("key", "Down")
    await_focus("the Down key", slot_name(start))
    if not slot.getState().contains(pyatspi.STATE_FOCUSED):
        raise Failed("the slot at the task's start is not focused after the Down key")

    del events[:]
    xdotool("key", "Tab")
    await_focus("the Tab key", box_name(start))
    if ("object:state-changed:selected", box_name(start)) not in events:
        raise Failed("no selection event on the task box after the Tab key; heard %r" % (events,))
    if not box.getState().contains(pyatspi.STATE_SELECTED):
        raise Failed("the task box is not selected after the Tab key")

    # Closed the way a screen reader user would, so that Tolmeca ends by
    # itself and what it leaves behind is checked on its way out.
    close = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == "Close")
    if close is None:
        raise Failed("no menu item named 'Close'")
    close.queryAction().doAction(0)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write-task":
        write_task(sys.argv[2])
        return 0
    if len(sys.argv) != 3 or sys.argv[1] != "check":
        print(__doc__, file=sys.stderr)
        return 2
    try:
        check(written_start(sys.argv[2]))
    except Failed as failure:
        print("FAIL:", failure, file=sys.stderr)
        return 1
    print("PASS: the planner reads as its slots and its task through AT-SPI")
    return 0


if __name__ == "__main__":
    sys.exit(main())
