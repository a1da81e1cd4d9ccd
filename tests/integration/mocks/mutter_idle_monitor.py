# SPDX-License-Identifier: MIT
'''GNOME Mutter idle monitor stand-in: org.gnome.Mutter.IdleMonitor on its Core object.

Parameters:
  "IdleTime": the milliseconds GetIdletime answers (default 0).
Control: SetIdletime(t) on org.freedesktop.DBus.Mock changes that answer.
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.gnome.Mutter.IdleMonitor'
MAIN_OBJ = '/org/gnome/Mutter/IdleMonitor/Core'
MAIN_IFACE = 'org.gnome.Mutter.IdleMonitor'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.idle_time = dbus.UInt64(parameters.get('IdleTime', 0))
    mock.AddMethods(MAIN_IFACE, [
        ('GetIdletime', '', 't', 'ret = self.idle_time'),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='t', out_signature='')
def SetIdletime(self, milliseconds):
    self.idle_time = dbus.UInt64(milliseconds)
