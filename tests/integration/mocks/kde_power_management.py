# SPDX-License-Identifier: MIT
'''KDE power management stand-in: one peer owning both services that inhibit sleep,
org.freedesktop.PowerManagement (Inhibit and UnInhibit on /org/freedesktop/PowerManagement/Inhibit,
interface org.freedesktop.PowerManagement.Inhibit) and org.freedesktop.ScreenSaver (Inhibit and
UnInhibit on /org/freedesktop/ScreenSaver). Inhibit(s application, s reason) -> u cookie; an
unknown cookie is answered with an error. Each service hands out its own cookies.

Parameters:
  "FirstCookie": the first cookie of each service; each next one is one more (default 1).
  "Refuse": answer Inhibit with an error on both services (default false); SetRefusing(b)
            changes it later.
  "ScreenSaver": also own org.freedesktop.ScreenSaver (default true).
Mock interface (on the main object):
  GetActiveInhibitors(s interface) -> a(uss): (cookie, application, reason) of every inhibitor
  held on that interface, oldest first.
'''

import dbus
import dbus.service

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.PowerManagement'
MAIN_OBJ = '/org/freedesktop/PowerManagement/Inhibit'
MAIN_IFACE = 'org.freedesktop.PowerManagement.Inhibit'
SYSTEM_BUS = False

SCREENSAVER_NAME = 'org.freedesktop.ScreenSaver'
SCREENSAVER_OBJ = '/org/freedesktop/ScreenSaver'
SCREENSAVER_IFACE = 'org.freedesktop.ScreenSaver'

# The state is shared by both objects; the extra bus name must stay referenced to stay owned.
state = {'refusing': False, 'inhibitors': {}, 'next': {}, 'names': []}


def inhibitor_methods(interface):
    def inhibit(_self, application, reason):
        if state['refusing']:
            raise dbus.exceptions.DBusException('Inhibiting is not allowed',
                                                name=interface + '.Error')
        cookie = state['next'][interface]
        state['next'][interface] += 1
        state['inhibitors'][interface].append((cookie, str(application), str(reason)))
        return dbus.UInt32(cookie)

    def uninhibit(_self, cookie):
        held = [entry for entry in state['inhibitors'][interface] if entry[0] == cookie]
        if not held:
            raise dbus.exceptions.DBusException('Unknown cookie', name=interface + '.Error')
        state['inhibitors'][interface].remove(held[0])

    def has_inhibit(_self):
        return bool(state['inhibitors'][interface])

    return [('Inhibit', 'ss', 'u', inhibit), ('UnInhibit', 'u', '', uninhibit),
            ('HasInhibit', '', 'b', has_inhibit)]


def load(mock, parameters):
    first = int(parameters.get('FirstCookie', 1))
    state['refusing'] = bool(parameters.get('Refuse', False))
    for interface in (MAIN_IFACE, SCREENSAVER_IFACE):
        state['inhibitors'][interface] = []
        state['next'][interface] = first
    mock.AddMethods(MAIN_IFACE, inhibitor_methods(MAIN_IFACE))
    if parameters.get('ScreenSaver', True):
        mock.AddObject(SCREENSAVER_OBJ, SCREENSAVER_IFACE, {}, inhibitor_methods(SCREENSAVER_IFACE))
        state['names'].append(dbus.service.BusName(SCREENSAVER_NAME, mock.bus_name.get_bus(),
                                                   do_not_queue=True))


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='a(uss)')
def GetActiveInhibitors(_self, interface):
    return dbus.Array([(dbus.UInt32(cookie), application, reason)
                       for cookie, application, reason in state['inhibitors'].get(interface, [])],
                      signature='(uss)')


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetRefusing(_self, refusing):
    state['refusing'] = bool(refusing)
