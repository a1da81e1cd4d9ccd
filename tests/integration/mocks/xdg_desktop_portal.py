# SPDX-License-Identifier: MIT
'''xdg-desktop-portal stand-in: the RemoteDesktop portal, scripted.

Requests and sessions get the paths the portal's handle token scheme promises
(/org/freedesktop/portal/desktop/request/SENDER/TOKEN, .../session/SENDER/TOKEN); each step
answers with a Response signal from its request object after the method has returned. Start
stands for the user's consent dialog: it answers with "StartResponse", unless a restore token
came with SelectDevices: a token the portal knows restores the session (and is spent), an
unknown one gets "UnknownTokenResponse". A Start that succeeds after SelectDevices asked for
persist_mode 2 hands out a new token "restore-N". The Notify calls need a started session of
the caller's own.

Parameters:
  "CreateResponse", "SelectResponse", "StartResponse": response codes (0 success, 1 the user
      cancelled, 2 other); default 0.
  "UnknownTokenResponse": Start's answer to a token it does not know; default 0 (the dialog
      was shown and the user agreed).
  "ValidTokens": restore tokens the portal accepts; default none.
  "AvailableDeviceTypes": the property's value; default 7.
  "ResponseFirst": when true, every Response is sent before the method's reply.
  "HoldStart": when true, Start answers only when told to (FinishStart).
Control (org.freedesktop.DBus.Mock on the main object):
  FinishStart(u code): answers the held Start.
  CloseSessions(): the portal ends every session (Closed signal, objects removed).
  GetNotifications() -> as: "motion DX DY" and "key CODE STATE", in order.
  GetSelectOptions() -> a{sv}: the options of the last SelectDevices.
  CountCalls(s method) -> u.
  GetSessions() -> as: the sessions that are open.
'''

import dbus
from gi.repository import GLib

from dbusmock import MOCK_IFACE
from dbusmock.mockobject import objects

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.RemoteDesktop'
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
        'SelectDevices': int(parameters.get('SelectResponse', 0)),
        'Start': int(parameters.get('StartResponse', 0)),
    }
    mock.unknown_token_response = int(parameters.get('UnknownTokenResponse', 0))
    mock.valid_tokens = set(parameters.get('ValidTokens', []))
    mock.response_first = bool(parameters.get('ResponseFirst', False))
    mock.hold_start = bool(parameters.get('HoldStart', False))
    mock.held = None
    mock.token_count = 0
    mock.sessions = {}
    mock.notifications = []
    mock.select_options = {}
    mock.AddProperties(MAIN_IFACE, {
        'AvailableDeviceTypes': dbus.UInt32(parameters.get('AvailableDeviceTypes', 7)),
        'version': dbus.UInt32(2),
    })


def sender_part(sender):
    return sender[1:].replace('.', '_')


def respond(mock, sender, request, code, results):
    def send():
        mock.EmitSignalDetailed(REQUEST_IFACE, 'Response', 'ua{sv}',
                                [dbus.UInt32(code), dbus.Dictionary(results, signature='sv')],
                                {'path': request, 'destination': sender})
        return False
    if mock.response_first:
        send()
    else:
        GLib.idle_add(send)


def request_path(sender, options):
    return f'{MAIN_OBJ}/request/{sender_part(sender)}/{options["handle_token"]}'


def own_session(mock, session, sender):
    state = mock.sessions.get(str(session))
    if state is None or state['owner'] != sender:
        raise dbus.exceptions.DBusException('Invalid session',
                                            name='org.freedesktop.DBus.Error.AccessDenied')
    return state


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    request = request_path(sender, options)
    session = f'{MAIN_OBJ}/session/{sender_part(sender)}/{options["session_handle_token"]}'
    code = self.responses['CreateSession']
    results = {}
    if code == 0:
        self.sessions[session] = {'owner': sender, 'started': False, 'token': None,
                                  'persist': 0}
        self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', CLOSE_CODE)])
        results['session_handle'] = dbus.String(session)
    respond(self, sender, request, code, results)
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}', out_signature='o',
                     sender_keyword='sender')
def SelectDevices(self, session, options, sender=None):
    state = own_session(self, session, sender)
    self.select_options = dict(options)
    state['token'] = options.get('restore_token')
    state['persist'] = int(options.get('persist_mode', 0))
    request = request_path(sender, options)
    respond(self, sender, request, self.responses['SelectDevices'], {})
    return dbus.ObjectPath(request)


def finish_start(mock, sender, session, request, code):
    results = {}
    state = mock.sessions.get(session)
    if code == 0 and state is not None:
        state['started'] = True
        results['devices'] = dbus.UInt32(3)
        if state['persist'] == 2:
            mock.token_count += 1
            token = f'restore-{mock.token_count}'
            mock.valid_tokens.add(token)
            results['restore_token'] = dbus.String(token)
    respond(mock, sender, request, code, results)


@dbus.service.method(MAIN_IFACE, in_signature='osa{sv}', out_signature='o',
                     sender_keyword='sender')
def Start(self, session, parent_window, options, sender=None):
    state = own_session(self, session, sender)
    request = request_path(sender, options)
    token = state['token']
    if token:
        if token in self.valid_tokens:
            self.valid_tokens.discard(token)
            code = 0
        else:
            code = self.unknown_token_response
    else:
        code = self.responses['Start']
    if self.hold_start and not (token and code == 0):
        self.held = (sender, str(session), request)
    else:
        finish_start(self, sender, str(session), request, code)
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}dd', out_signature='',
                     sender_keyword='sender')
def NotifyPointerMotion(self, session, options, dx, dy, sender=None):
    state = own_session(self, session, sender)
    if not state['started']:
        raise dbus.exceptions.DBusException('Session not started',
                                            name='org.freedesktop.DBus.Error.AccessDenied')
    self.notifications.append(f'motion {dx:g} {dy:g}')


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}iu', out_signature='',
                     sender_keyword='sender')
def NotifyKeyboardKeycode(self, session, options, keycode, state_, sender=None):
    state = own_session(self, session, sender)
    if not state['started']:
        raise dbus.exceptions.DBusException('Session not started',
                                            name='org.freedesktop.DBus.Error.AccessDenied')
    self.notifications.append(f'key {keycode} {state_}')


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def FinishStart(self, code):
    if self.held is not None:
        sender, session, request = self.held
        self.held = None
        finish_start(self, sender, session, request, int(code))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def CloseSessions(self):
    for session in list(self.sessions):
        self.EmitSignalDetailed(SESSION_IFACE, 'Closed', 'a{sv}',
                                [dbus.Dictionary({}, signature='sv')], {'path': session})
        del self.sessions[session]
        self.RemoveObject(session)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def GetNotifications(self):
    return dbus.Array(self.notifications, signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a{sv}')
def GetSelectOptions(self):
    return dbus.Dictionary(self.select_options, signature='sv')


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='u')
def CountCalls(self, method):
    return dbus.UInt32(len([c for c in self.call_log if c[1] == method]))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def GetSessions(self):
    return dbus.Array(list(self.sessions), signature='s')
