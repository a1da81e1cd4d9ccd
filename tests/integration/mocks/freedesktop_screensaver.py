# SPDX-License-Identifier: MIT
'''Freedesktop screen saver stand-in, shaped like KDE's: org.freedesktop.ScreenSaver served on
/org/freedesktop/ScreenSaver and on /ScreenSaver.

Parameters:
  "IdleTime": the milliseconds GetSessionIdleTime answers (default 0).
  "NotSupported": answer GetSessionIdleTime with org.freedesktop.DBus.Error.NotSupported on
                  both paths, as KWin does on Wayland (default false).
  "LegacyPathOnly": serve GetSessionIdleTime on /ScreenSaver only (default false).
SetActive(b) records the state and emits ActiveChanged(b) on both paths, main path first.
'''

import dbus

MAIN_OBJ = '/org/freedesktop/ScreenSaver'
BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
LEGACY_OBJ = '/ScreenSaver'
SYSTEM_BUS = False

SET_ACTIVE = ('objects["/org/freedesktop/ScreenSaver"].is_active = args[0]; '
              'objects["/org/freedesktop/ScreenSaver"].EmitSignal("", "ActiveChanged", "b", [args[0]]); '
              'objects["/ScreenSaver"].EmitSignal("", "ActiveChanged", "b", [args[0]])')


def idle_time_code(parameters):
    if parameters.get('NotSupported', False):
        return ('raise dbus.exceptions.DBusException("Not supported on this platform", '
                'name="org.freedesktop.DBus.Error.NotSupported")')
    return f'ret = dbus.UInt32({int(parameters.get("IdleTime", 0))})'


def load(mock, parameters):
    mock.is_active = False
    common = [
        ('GetActive', '', 'b', 'ret = objects["/org/freedesktop/ScreenSaver"].is_active'),
        ('SetActive', 'b', 'b', SET_ACTIVE + '; ret = True'),
    ]
    idle = [('GetSessionIdleTime', '', 'u', idle_time_code(parameters))]
    legacy_only = parameters.get('LegacyPathOnly', False)
    mock.AddMethods(MAIN_IFACE, common + ([] if legacy_only else idle))
    mock.AddObject(LEGACY_OBJ, MAIN_IFACE, {}, common + idle)
