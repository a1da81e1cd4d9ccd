# SPDX-License-Identifier: MIT
'''Status notifier watcher stand-in: org.kde.StatusNotifierWatcher on /StatusNotifierWatcher,
the registry a desktop's tray host keeps of the tray items of running programs.

RegisterStatusNotifierItem(s) takes either a bus name (the item then lives on
/StatusNotifierItem of that name) or an object path (the item lives on that path of the
caller). Each item is recorded once, as "<bus name><object path>", in
RegisteredStatusNotifierItems, and StatusNotifierItemRegistered(s) is emitted with that
text. When the bus name of an item loses its owner the item is dropped again and
StatusNotifierItemUnregistered(s) is emitted.
RegisterStatusNotifierHost(s) records the host name; IsStatusNotifierHostRegistered is
true from the start (a tray host is present), ProtocolVersion is 0.

Parameters:
  "HostRegistered": the starting value of IsStatusNotifierHostRegistered (default true).
'''

import dbus
import dbus.service

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False

DEFAULT_ITEM_PATH = '/StatusNotifierItem'


def load(mock, parameters):
    mock.item_owners = {}
    mock.hosts = []
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
        'IsStatusNotifierHostRegistered': dbus.Boolean(parameters.get('HostRegistered', True)),
        'ProtocolVersion': dbus.Int32(0),
    }, signature='sv'))


def item_id(service_or_path, sender):
    '''The text that names an item: its bus name followed by its object path.'''
    if service_or_path.startswith('/'):
        return sender + service_or_path
    return service_or_path + DEFAULT_ITEM_PATH


def publish_items(self):
    self.UpdateProperties(MAIN_IFACE, {
        'RegisteredStatusNotifierItems': dbus.Array(sorted(self.item_owners), signature='s'),
    })


def forget_item(self, identifier):
    watch = self.item_owners.pop(identifier, None)
    if watch is None:
        return
    watch.cancel()
    publish_items(self)
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemUnregistered', 's', [identifier])


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='', sender_keyword='sender')
def RegisterStatusNotifierItem(self, service_or_path, sender=None):
    identifier = item_id(str(service_or_path), str(sender))
    if identifier in self.item_owners:
        return
    owner = identifier[:identifier.index('/')]

    def owner_changed(new_owner):
        if not new_owner:
            forget_item(self, identifier)

    # The first callback reports the current owner; an empty one means the item is gone.
    self.item_owners[identifier] = self.connection.watch_name_owner(owner, owner_changed)
    publish_items(self)
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [identifier])


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='', sender_keyword='sender')
def RegisterStatusNotifierHost(self, service, sender=None):
    name = str(service) or str(sender)
    if name not in self.hosts:
        self.hosts.append(name)
    self.UpdateProperties(MAIN_IFACE, {'IsStatusNotifierHostRegistered': dbus.Boolean(True)})
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierHostRegistered', '', [])
