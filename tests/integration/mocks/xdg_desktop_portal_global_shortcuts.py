# SPDX-License-Identifier: MIT
'''xdg-desktop-portal stand-in: the GlobalShortcuts portal (version 1), scripted.

Requests and sessions get the paths of the portal's handle token scheme
(/org/freedesktop/portal/desktop/request/SENDER/TOKEN, .../session/SENDER/TOKEN); each step
answers with a Response signal from its request object after the method has returned.
BindShortcuts stands for the desktop's dialog: it answers with "BindResponse" and reports each
shortcut's trigger as "UserTrigger" when set (the user picked other keys), else as its
preferred_trigger.

Parameters:
  "CreateResponse", "BindResponse": response codes (0 success, 1 the user cancelled, 2 other);
      default 0.
  "UserTrigger": the trigger_description every bound shortcut gets; default its preferred one.
Control (org.freedesktop.DBus.Mock on the main object):
  Press(s id): emits Activated, then Deactivated, for every open session that bound `id`.
  ChangeTrigger(s id, s trigger): the user re-binds `id` in the desktop's settings
      (ShortcutsChanged).
  CloseSessions(): the portal ends every session (Closed signal, objects removed).
  GetBound() -> as: "SESSION ID PREFERRED_TRIGGER DESCRIPTION" for each bound shortcut.
  GetSessions() -> as: the sessions that are open.
'''

import dbus
from gi.repository import GLib

from dbusmock import MOCK_IFACE
from dbusmock.mockobject import objects

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'
SYSTEM_BUS = False

CLOSE_CODE = '''
objects['/org/freedesktop/portal/desktop'].sessions.pop(self.path, None)
objects['/org/freedesktop/portal/desktop'].RemoveObject(self.path)
'''


def load(mock, parameters):
    mock.responses = {
        'CreateSession': int(parameters.get('CreateResponse', 0)),
        'BindShortcuts': int(parameters.get('BindResponse', 0)),
    }
    mock.user_trigger = parameters.get('UserTrigger')
    mock.sessions = {}
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(1)})


def sender_part(sender):
    return sender[1:].replace('.', '_')


def request_path(sender, options):
    return f'{MAIN_OBJ}/request/{sender_part(sender)}/{options["handle_token"]}'


def respond(mock, sender, request, code, results):
    def send():
        mock.EmitSignalDetailed(REQUEST_IFACE, 'Response', 'ua{sv}',
                                [dbus.UInt32(code), dbus.Dictionary(results, signature='sv')],
                                {'path': request, 'destination': sender})
        return False
    GLib.idle_add(send)


def shortcut_list(shortcuts):
    return dbus.Array(
        [dbus.Struct((sid, dbus.Dictionary({
            'description': dbus.String(info['description']),
            'trigger_description': dbus.String(info['trigger']),
        }, signature='sv'))) for sid, info in shortcuts.items()],
        signature='(sa{sv})')


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    request = request_path(sender, options)
    session = f'{MAIN_OBJ}/session/{sender_part(sender)}/{options["session_handle_token"]}'
    code = self.responses['CreateSession']
    results = {}
    if code == 0:
        self.sessions[session] = {'owner': sender, 'shortcuts': {}}
        self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', CLOSE_CODE)])
        results['session_handle'] = dbus.String(session)
    respond(self, sender, request, code, results)
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o',
                     sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
    state = self.sessions.get(str(session))
    if state is None or state['owner'] != sender:
        raise dbus.exceptions.DBusException('Invalid session',
                                            name='org.freedesktop.DBus.Error.AccessDenied')
    request = request_path(sender, options)
    code = self.responses['BindShortcuts']
    results = {}
    if code == 0:
        for sid, info in shortcuts:
            preferred = str(info.get('preferred_trigger', ''))
            state['shortcuts'][str(sid)] = {
                'description': str(info.get('description', '')),
                'preferred': preferred,
                'trigger': self.user_trigger or preferred,
            }
        results['shortcuts'] = shortcut_list(state['shortcuts'])
    respond(self, sender, request, code, results)
    return dbus.ObjectPath(request)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def Press(self, shortcut_id):
    for session, state in self.sessions.items():
        if shortcut_id in state['shortcuts']:
            for name in ('Activated', 'Deactivated'):
                self.EmitSignal(MAIN_IFACE, name, 'osta{sv}',
                                [dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0),
                                 dbus.Dictionary({}, signature='sv')])


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def ChangeTrigger(self, shortcut_id, trigger):
    for session, state in self.sessions.items():
        if shortcut_id in state['shortcuts']:
            state['shortcuts'][shortcut_id]['trigger'] = trigger
            self.EmitSignal(MAIN_IFACE, 'ShortcutsChanged', 'oa(sa{sv})',
                            [dbus.ObjectPath(session), shortcut_list(state['shortcuts'])])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def CloseSessions(self):
    for session in list(self.sessions):
        self.EmitSignalDetailed(SESSION_IFACE, 'Closed', 'a{sv}',
                                [dbus.Dictionary({}, signature='sv')], {'path': session})
        del self.sessions[session]
        self.RemoveObject(session)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def GetBound(self):
    return dbus.Array([f'{session} {sid} {info["preferred"]} {info["description"]}'
                       for session, state in self.sessions.items()
                       for sid, info in state['shortcuts'].items()], signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def GetSessions(self):
    return dbus.Array(list(self.sessions), signature='s')
