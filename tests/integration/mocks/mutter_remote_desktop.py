# SPDX-License-Identifier: MIT
'''GNOME Mutter remote desktop stand-in: org.gnome.Mutter.RemoteDesktop and its sessions.

CreateSession makes /org/gnome/Mutter/RemoteDesktop/Session/uN with the session interface;
Start must come before the Notify calls ("Session not started" otherwise), and Stop removes
the session.

Parameters:
  "RefuseCreate": a D-Bus error name CreateSession answers with (default: none).
  "RefuseStart": a D-Bus error name Start answers with (default: none).
Control (org.freedesktop.DBus.Mock on the main object):
  GetNotifications() -> as: "motion DX DY" and "key CODE STATE" as the sessions got them.
  GetStopped() -> as: the sessions that were stopped, in order.
  DropSessions(): removes every session object, as a compositor that ended them.
'''

import dbus

from dbusmock import MOCK_IFACE
from dbusmock.mockobject import objects

BUS_NAME = 'org.gnome.Mutter.RemoteDesktop'
MAIN_OBJ = '/org/gnome/Mutter/RemoteDesktop'
MAIN_IFACE = 'org.gnome.Mutter.RemoteDesktop'
SESSION_IFACE = 'org.gnome.Mutter.RemoteDesktop.Session'
SYSTEM_BUS = False

START_CODE = '''
main = objects['/org/gnome/Mutter/RemoteDesktop']
if main.refuse_start:
    raise dbus.exceptions.DBusException('Refused', name=main.refuse_start)
self.started = True
'''

STOP_CODE = '''
main = objects['/org/gnome/Mutter/RemoteDesktop']
main.stopped.append(self.path)
main.RemoveObject(self.path)
'''

NOTIFY_CODE = '''
if not getattr(self, 'started', False):
    raise dbus.exceptions.DBusException('Session not started',
                                        name='org.freedesktop.DBus.Error.Failed')
'''

MOTION_CODE = NOTIFY_CODE + '''
objects['/org/gnome/Mutter/RemoteDesktop'].notifications.append(
    'motion %g %g' % (args[0], args[1]))
'''

KEY_CODE = NOTIFY_CODE + '''
objects['/org/gnome/Mutter/RemoteDesktop'].notifications.append(
    'key %d %d' % (args[0], int(args[1])))
'''


def load(mock, parameters):
    mock.refuse_create = parameters.get('RefuseCreate', '')
    mock.refuse_start = parameters.get('RefuseStart', '')
    mock.session_count = 0
    mock.stopped = []
    mock.notifications = []
    mock.AddProperties(MAIN_IFACE, {
        'SupportedDeviceTypes': dbus.UInt32(7),
        'Version': dbus.Int32(1),
    })


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='o')
def CreateSession(self):
    if self.refuse_create:
        raise dbus.exceptions.DBusException('Refused', name=self.refuse_create)
    self.session_count += 1
    path = f'{MAIN_OBJ}/Session/u{self.session_count}'
    self.AddObject(path, SESSION_IFACE, {'SessionId': dbus.String(f'u{self.session_count}')}, [
        ('Start', '', '', START_CODE),
        ('Stop', '', '', STOP_CODE),
        ('NotifyPointerMotionRelative', 'dd', '', MOTION_CODE),
        ('NotifyKeyboardKeycode', 'ub', '', KEY_CODE),
    ])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def GetStopped(self):
    return dbus.Array(self.stopped, signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def DropSessions(self):
    for path in [p for p in objects if p.startswith(MAIN_OBJ + '/Session/')]:
        self.RemoveObject(path)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def GetNotifications(self):
    return dbus.Array(self.notifications, signature='s')
