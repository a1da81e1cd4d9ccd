# SPDX-License-Identifier: MIT
'''GNOME session manager stand-in: org.gnome.SessionManager on /org/gnome/SessionManager with
Inhibit(s app_id, u toplevel_xid, s reason, u flags) -> u cookie, Uninhibit(u cookie) and
IsInhibited(u flags) -> b. An unknown cookie is answered with GeneralError, as the real one does.

Parameters:
  "FirstCookie": the first cookie handed out; each next one is one more (default 1).
  "Refuse": answer Inhibit with an error (default false); SetRefusing(b) changes it later.
Mock interface:
  GetActiveInhibitors() -> a(ususu): (cookie, app_id, toplevel_xid, reason, flags) of every
  inhibitor held, oldest first.
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False

ERROR = 'org.gnome.SessionManager.GeneralError'


def inhibit(self, app_id, toplevel_xid, reason, flags):
    if self.refusing:
        raise dbus.exceptions.DBusException('Inhibiting is not allowed', name=ERROR)
    cookie = self.next_cookie
    self.next_cookie += 1
    self.inhibitors.append((cookie, str(app_id), int(toplevel_xid), str(reason), int(flags)))
    return dbus.UInt32(cookie)


def uninhibit(self, cookie):
    held = [entry for entry in self.inhibitors if entry[0] == cookie]
    if not held:
        raise dbus.exceptions.DBusException('Unable to uninhibit: Invalid cookie', name=ERROR)
    self.inhibitors.remove(held[0])


def is_inhibited(self, flags):
    return any(entry[4] & flags for entry in self.inhibitors)


def load(mock, parameters):
    mock.inhibitors = []
    mock.next_cookie = int(parameters.get('FirstCookie', 1))
    mock.refusing = bool(parameters.get('Refuse', False))
    mock.AddMethods(MAIN_IFACE, [
        ('Inhibit', 'susu', 'u', inhibit),
        ('Uninhibit', 'u', '', uninhibit),
        ('IsInhibited', 'u', 'b', is_inhibited),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ususu)')
def GetActiveInhibitors(self):
    return dbus.Array([(dbus.UInt32(cookie), app_id, dbus.UInt32(xid), reason, dbus.UInt32(flags))
                       for cookie, app_id, xid, reason, flags in self.inhibitors],
                      signature='(ususu)')


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetRefusing(self, refusing):
    self.refusing = bool(refusing)
