#!/usr/bin/python3
"""Scripted system services for the device tests, on the bus named by
DBUS_SYSTEM_BUS_ADDRESS (a private bus the test started).

    system_services.py [upower] [logind] [modemmanager] [bluez] [feedbackd]

starts python-dbusmock servers for the services named, sets them up (a
battery at 80 % on battery power; one modem with voice calls, operator
"Lumo Mobile", signal 60), prints "ready" and then takes one command a line
on stdin, answering "ok" (or "error: ..."):

    battery PERCENT STATE ONBATTERY   UPower's DisplayDevice and OnBattery
                                      (STATE: UPower's number, 1 charging,
                                      2 discharging, 4 full; ONBATTERY 0/1)
    incoming N | outgoing N           call N added, ringing in / dialling
    ended N                           call N added already terminated
    active N                          call N, incoming and already answered,
                                      listed in the modem's Calls (a call
                                      under way before the program starts)
    state N NEW                       call N changes state (7 = terminated)
    operator NAME... | signal Q | power S   the modem's properties
    inhibitors                        answers "ok COUNT" (logind's list)
    headset ADDR | phone ADDR         BlueZ: a paired headset (class of
                                      device audio) or phone on adapter hci0
    connect ADDR | disconnect ADDR    BlueZ: the device connects, disconnects
    profile NAME                      feedbackd's profile (on the session
                                      bus, DBUS_SESSION_BUS_ADDRESS)
    stop SERVICE                      that service leaves the bus
On end of input every server is stopped.
"""
import subprocess
import sys
import time

import dbus

MM = 'org.freedesktop.ModemManager1'
MM_PATH = '/org/freedesktop/ModemManager1'
MODEM = MM_PATH + '/Modem/0'
MOCK = 'org.freedesktop.DBus.Mock'
PROPS = 'org.freedesktop.DBus.Properties'

servers = {}
bus = dbus.SystemBus()


def wait_for(name, on):
    for _ in range(200):
        if on.name_has_owner(name):
            return
        time.sleep(0.025)
    raise RuntimeError(name + ' did not appear')


def spawn(service, args, name, on=None):
    servers[service] = subprocess.Popen(
        [sys.executable, '-m', 'dbusmock'] + (['--system'] if on is None else []) + args,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(name, on or bus)


def mock(name, path):
    return dbus.Interface(bus.get_object(name, path), MOCK)


def set_prop(name, path, interface, prop, value):
    dbus.Interface(bus.get_object(name, path), PROPS).Set(interface, prop, value)


def start_upower():
    spawn('upower', ['-t', 'upower', '-p', '{"OnBattery": true}'], 'org.freedesktop.UPower')
    battery(80, 2, 1)


def battery(percent, state, on_battery):
    up = mock('org.freedesktop.UPower', '/org/freedesktop/UPower')
    up.SetupDisplayDevice(dbus.UInt32(2), dbus.UInt32(state), dbus.Double(percent), dbus.Double(percent),
                          dbus.Double(100.0), dbus.Double(0.0), dbus.Int64(0), dbus.Int64(0),
                          dbus.Boolean(True), 'battery', dbus.UInt32(1))
    set_prop('org.freedesktop.UPower', '/org/freedesktop/UPower', 'org.freedesktop.UPower', 'OnBattery',
             dbus.Boolean(bool(on_battery)))


def start_logind():
    spawn('logind', ['-t', 'logind'], 'org.freedesktop.login1')


def start_modemmanager():
    spawn('modemmanager', ['-m', MM, MM_PATH, 'org.freedesktop.ModemManager1'], MM)
    root = mock(MM, MM_PATH)
    root.AddObject(MODEM, MM + '.Modem', {
        'SignalQuality': dbus.Struct((dbus.UInt32(60), dbus.Boolean(True)), signature='ub'),
        'PowerState': dbus.UInt32(3),
        'State': dbus.Int32(8),
    }, [])
    modem = mock(MM, MODEM)
    modem.AddProperties(MM + '.Modem.Modem3gpp', {'OperatorName': 'Lumo Mobile'})
    modem.AddProperties(MM + '.Modem.Voice', {'Calls': dbus.Array([], signature='o')})
    # Announce the extra interfaces the way ModemManager does.
    root.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(MODEM), dbus.Dictionary({
            MM + '.Modem.Modem3gpp': dbus.Dictionary({'OperatorName': 'Lumo Mobile'}, signature='sv'),
            MM + '.Modem.Voice': dbus.Dictionary({}, signature='sv')}, signature='sa{sv}')])


BLUEZ = 'org.bluez'
FEEDBACK = 'org.sigxcpu.Feedback'
FEEDBACK_PATH = '/org/sigxcpu/Feedback'


def start_bluez():
    spawn('bluez', ['-t', 'bluez5'], BLUEZ)
    dbus.Interface(bus.get_object(BLUEZ, '/'), 'org.bluez.Mock').AddAdapter('hci0', 'lumo')


def bluez_device(address, headset):
    """A paired device: a headset (audio class, A2DP sink and hands-free)
    or a phone (the template's profiles, none of them for listening)."""
    mock_bluez = dbus.Interface(bus.get_object(BLUEZ, '/'), 'org.bluez.Mock')
    path = mock_bluez.AddDevice('hci0', address, 'Device ' + address)
    mock_bluez.PairDevice('hci0', address, dbus.UInt32(0))
    device = 'org.bluez.Device1'
    set_prop(BLUEZ, path, device, 'Class', dbus.UInt32(0x240404 if headset else 0x5a020c))
    if headset:
        base = '-0000-1000-8000-00805f9b34fb'
        set_prop(BLUEZ, path, device, 'UUIDs', dbus.Array(
            ['0000110b' + base, '0000111e' + base, '0000110e' + base], signature='s'))


def start_feedbackd():
    session = dbus.SessionBus()
    spawn('feedbackd', [FEEDBACK, FEEDBACK_PATH, FEEDBACK], FEEDBACK, session)
    feedback = dbus.Interface(session.get_object(FEEDBACK, FEEDBACK_PATH), MOCK)
    feedback.AddProperty(FEEDBACK, 'Profile', 'full')


def add_modem(n):
    """A second voice modem, exported while the program runs."""
    path = MM_PATH + '/Modem/' + n
    root = mock(MM, MM_PATH)
    root.AddObject(path, MM + '.Modem', {'State': dbus.Int32(8)}, [])
    mock(MM, path).AddProperties(MM + '.Modem.Voice', {'Calls': dbus.Array([], signature='o')})
    root.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(path), dbus.Dictionary({
            MM + '.Modem': dbus.Dictionary({'State': dbus.Int32(8)}, signature='sv'),
            MM + '.Modem.Voice': dbus.Dictionary({}, signature='sv')}, signature='sa{sv}')])


def call_path(n):
    return MM_PATH + '/Call/' + n


def add_call(n, state, direction, modem=MODEM):
    root = mock(MM, MM_PATH)
    root.AddObject(call_path(n), MM + '.Call', {
        'State': dbus.Int32(state), 'Direction': dbus.Int32(direction), 'Number': '+100'}, [])
    mock(MM, modem).EmitSignal(MM + '.Modem.Voice', 'CallAdded', 'o', [dbus.ObjectPath(call_path(n))])


def active_call(n):
    add_call(n, 4, 1)
    calls = dbus.Interface(bus.get_object(MM, MODEM), PROPS).Get(MM + '.Modem.Voice', 'Calls')
    set_prop(MM, MODEM, MM + '.Modem.Voice', 'Calls',
             dbus.Array(list(calls) + [dbus.ObjectPath(call_path(n))], signature='o'))


def call_state(n, new):
    path = call_path(n)
    old = dbus.Interface(bus.get_object(MM, path), PROPS).Get(MM + '.Call', 'State')
    set_prop(MM, path, MM + '.Call', 'State', dbus.Int32(new))
    mock(MM, path).EmitSignal(MM + '.Call', 'StateChanged', 'iiu',
                              [dbus.Int32(old), dbus.Int32(new), dbus.UInt32(0)])


def command(words):
    if words[0] == 'battery':
        battery(float(words[1]), int(words[2]), int(words[3]))
    elif words[0] == 'incoming':
        add_call(words[1], 3, 1)
    elif words[0] == 'incoming-on':
        add_call(words[2], 3, 1, MM_PATH + '/Modem/' + words[1])
    elif words[0] == 'modem':
        add_modem(words[1])
    elif words[0] == 'start':
        STARTERS[words[1]]()
    elif words[0] == 'outgoing':
        add_call(words[1], 1, 2)
    elif words[0] == 'active':
        active_call(words[1])
    elif words[0] == 'ended':
        add_call(words[1], 7, 1)
    elif words[0] == 'state':
        call_state(words[1], int(words[2]))
    elif words[0] == 'operator':
        set_prop(MM, MODEM, MM + '.Modem.Modem3gpp', 'OperatorName', ' '.join(words[1:]))
    elif words[0] == 'signal':
        set_prop(MM, MODEM, MM + '.Modem', 'SignalQuality',
                 dbus.Struct((dbus.UInt32(int(words[1])), dbus.Boolean(True)), signature='ub'))
    elif words[0] == 'power':
        set_prop(MM, MODEM, MM + '.Modem', 'PowerState', dbus.UInt32(int(words[1])))
    elif words[0] in ('headset', 'phone'):
        bluez_device(words[1], words[0] == 'headset')
    elif words[0] in ('connect', 'disconnect'):
        method = 'ConnectDevice' if words[0] == 'connect' else 'DisconnectDevice'
        getattr(dbus.Interface(bus.get_object(BLUEZ, '/'), 'org.bluez.Mock'), method)('hci0', words[1])
    elif words[0] == 'profile':
        session = dbus.SessionBus()
        dbus.Interface(session.get_object(FEEDBACK, FEEDBACK_PATH), PROPS).Set(FEEDBACK, 'Profile', words[1])
    elif words[0] == 'inhibitors':
        login = dbus.Interface(bus.get_object('org.freedesktop.login1', '/org/freedesktop/login1'),
                               'org.freedesktop.login1.Manager')
        return 'ok %d' % len(login.ListInhibitors())
    elif words[0] == 'stop':
        p = servers.pop(words[1])
        p.terminate()
        p.wait()
    else:
        raise ValueError('unknown command ' + words[0])
    return 'ok'


STARTERS = {'upower': start_upower, 'logind': start_logind, 'modemmanager': start_modemmanager,
            'bluez': start_bluez, 'feedbackd': start_feedbackd}


def main():
    try:
        for name in sys.argv[1:]:
            STARTERS[name]()
        print('ready', flush=True)
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            try:
                print(command(words), flush=True)
            except Exception as e:  # pylint: disable=broad-except
                print('error: %s' % e, flush=True)
    finally:
        for p in servers.values():
            p.terminate()
            p.wait()


main()
