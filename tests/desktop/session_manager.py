"""A session manager of the X session management protocol (XSMP), run inside the test process.

A program started with this manager's SESSION_MANAGER in its environment registers with it as
it would with a desktop's own, and the test then asks it, as the user's "save session" and "log
out" do, to save itself (SaveYourself, then SaveComplete after a checkpoint or Die at the end of
the session). The protocol is libSM's and libICE's own, the libraries that every X session
manager and Qt's X11 platform use, called through ctypes; nothing here is built.

A thread of the manager's own answers the clients at once (a program that joins waits for the
answers before it shows its window); the test's requests take the same lock, so libSM is only
ever called by one thread at a time. Every step of the test is a wait for a state with a bound,
never a fixed sleep.
"""

import ctypes
import select
import threading

from desktop import wait_until

SAVE_BOTH = 2  # SmSaveBoth: commit the data (global) and save the state (local)
SAVE_LOCAL = 1
INTERACT_NONE = 0
INTERACT_ANY = 2

_ACCEPT_SUCCESS = 0
_CONNECT_PENDING = 0
_CONNECT_ACCEPTED = 1
_PROCESS_SUCCESS = 0

# The callbacks the manager gives libSM for each client, in SmsCallbacks order, with the
# mask bit of each.
_CALLBACK_NAMES = ("register_client", "interact_request", "interact_done",
                   "save_yourself_request", "save_yourself_phase2_request",
                   "save_yourself_done", "close_connection", "set_properties",
                   "delete_properties", "get_properties")
_EVERY_CALLBACK = (1 << len(_CALLBACK_NAMES)) - 1

_IO_ERROR = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
_HOST_AUTH = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p)
_NEW_CLIENT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p,
                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_void_p,
                               ctypes.POINTER(ctypes.c_void_p))
_REGISTER_CLIENT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p,
                                    ctypes.c_char_p)
_WITH_INT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int)
_SAVE_REQUEST = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int)
_NO_ARGUMENT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
_WITH_LIST = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                              ctypes.POINTER(ctypes.c_void_p))

_libc = ctypes.CDLL(None)
_libc.free.argtypes = [ctypes.c_void_p]


class _Callback(ctypes.Structure):
    _fields_ = [("callback", ctypes.c_void_p), ("manager_data", ctypes.c_void_p)]


class _SmsCallbacks(ctypes.Structure):
    _fields_ = [(name, _Callback) for name in _CALLBACK_NAMES]


def _load(name):
    library = ctypes.CDLL(name)
    void_p, c_int = ctypes.c_void_p, ctypes.c_int
    signatures = {
        "SmsInitialize": (c_int, [ctypes.c_char_p, ctypes.c_char_p, _NEW_CLIENT, void_p,
                                  _HOST_AUTH, c_int, ctypes.c_char_p]),
        "SmsGenerateClientID": (void_p, [void_p]),
        "SmsRegisterClientReply": (c_int, [void_p, void_p]),
        "SmsSaveYourself": (None, [void_p, c_int, c_int, c_int, c_int]),
        "SmsSaveYourselfPhase2": (None, [void_p]),
        "SmsInteract": (None, [void_p]),
        "SmsSaveComplete": (None, [void_p]),
        "SmsDie": (None, [void_p]),
        "SmsReturnProperties": (None, [void_p, c_int, void_p]),
        "SmsCleanUp": (None, [void_p]),
        "SmsGetIceConnection": (void_p, [void_p]),
        "SmFreeProperty": (None, [void_p]),
        "IceListenForConnections": (c_int, [ctypes.POINTER(c_int), ctypes.POINTER(void_p),
                                            c_int, ctypes.c_char_p]),
        "IceComposeNetworkIdList": (void_p, [c_int, void_p]),
        "IceGetListenConnectionNumber": (c_int, [void_p]),
        "IceSetHostBasedAuthProc": (None, [void_p, _HOST_AUTH]),
        "IceAcceptConnection": (void_p, [void_p, ctypes.POINTER(c_int)]),
        "IceConnectionStatus": (c_int, [void_p]),
        "IceConnectionNumber": (c_int, [void_p]),
        "IceProcessMessages": (c_int, [void_p, void_p, void_p]),
        "IceSetShutdownNegotiation": (None, [void_p, c_int]),
        "IceCloseConnection": (c_int, [void_p]),
        "IceFreeListenObjs": (None, [c_int, void_p]),
        "IceSetIOErrorHandler": (void_p, [_IO_ERROR]),
    }
    for function, (result, arguments) in signatures.items():
        if hasattr(library, function):
            getattr(library, function).restype = result
            getattr(library, function).argtypes = arguments
    return library


def missing():
    """Why no session can be run here; None when it can."""
    for name in ("libSM.so.6", "libICE.so.6"):
        try:
            ctypes.CDLL(name)
        except OSError:
            return f"{name} (package {'libsm6' if 'SM' in name else 'libice6'}) is missing"
    return None


class Client:
    """One registered program: what it told the manager, and where its saving stands."""

    def __init__(self, connection):
        self.connection = connection  # the SmsConn
        self.registered = False
        self.saves_done = 0  # SaveYourselfDone messages received
        self.closed = False


class SessionManager:
    """Use as a context manager; its clients may connect from the moment it exists."""

    def __init__(self):
        self._sm = _load("libSM.so.6")
        self._ice = _load("libICE.so.6")
        self.clients = []
        self._connections = {}  # IceConn -> file descriptor
        # libSM calls back into these: they must live as long as the manager.
        self._keep = []
        self._accept_anyone = self._hold(_HOST_AUTH(lambda host: 1))
        # A client that ends without closing its connection is an I/O error, whose default
        # handler would end this process: the connection is dropped instead (_process).
        self._ice.IceSetIOErrorHandler(self._hold(_IO_ERROR(lambda connection: None)))
        error = ctypes.create_string_buffer(256)
        if not self._sm.SmsInitialize(b"Tolvek tests", b"1.0", self._hold(_NEW_CLIENT(
                self._new_client)), None, self._accept_anyone, len(error), error):
            raise RuntimeError("SmsInitialize failed: " + error.value.decode())
        count = ctypes.c_int()
        self._listeners = ctypes.c_void_p()
        if not self._ice.IceListenForConnections(ctypes.byref(count),
                                                 ctypes.byref(self._listeners),
                                                 len(error), error):
            raise RuntimeError("IceListenForConnections failed: " + error.value.decode())
        self._count = count.value
        listeners = ctypes.cast(self._listeners, ctypes.POINTER(ctypes.c_void_p))
        self._listen_fds = {}
        for index in range(self._count):
            # The test's programs have no ICE authority file: the manager lets them in without.
            self._ice.IceSetHostBasedAuthProc(listeners[index], self._accept_anyone)
            self._listen_fds[self._ice.IceGetListenConnectionNumber(listeners[index])] = \
                listeners[index]
        self.address = ctypes.string_at(
            self._ice.IceComposeNetworkIdList(self._count, self._listeners)).decode()
        self._lock = threading.Lock()
        self._running = True
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _hold(self, callback):
        self._keep.append(callback)
        return callback

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._running = False
        self._thread.join()
        for connection in list(self._connections):
            self._drop(connection)
        if self._count:
            self._ice.IceFreeListenObjs(self._count, self._listeners)
            self._count = 0

    def _serve(self):
        while self._running:
            fds = list(self._listen_fds) + list(self._connections.values())
            select.select(fds, [], [], 0.05)
            with self._lock:
                self._pump()

    def env(self):
        """What a program needs in its environment to join this session."""
        return {"SESSION_MANAGER": self.address}

    # --- What the test asks -----------------------------------------------------------------

    def wait_for_client(self, known):
        """Waits for a program to register after the first `known` clients (len(clients)
        before it started) and to finish the save that the protocol asks of every new client;
        returns it."""
        client = wait_until(
            lambda: next((c for c in self.clients[known:] if c.registered and c.saves_done),
                         None),
            "a program to join the session")
        self._send(client, self._sm.SmsSaveComplete)
        return client

    def checkpoint(self, client):
        """Saves the session without ending it, as a desktop's "save session" does: the
        client commits its data and saves its state, then is told the save is complete."""
        self._save(client, shutdown=False)
        self._send(client, self._sm.SmsSaveComplete)

    def end_session(self, client):
        """Ends the session, as logging out does: the client saves, then is told to die."""
        self._save(client, shutdown=True)
        self._send(client, self._sm.SmsDie)

    def _send(self, client, message):
        with self._lock:
            if not client.closed:  # a closed client's connection is gone
                message(client.connection)

    def wait_for_disconnect(self, client):
        wait_until(lambda: client.closed, "the program to leave the session")

    def _save(self, client, shutdown):
        with self._lock:
            done = client.saves_done
            self._sm.SmsSaveYourself(client.connection, SAVE_BOTH, int(shutdown), INTERACT_ANY,
                                     0)
        wait_until(lambda: client.saves_done > done or client.closed,
                   "the program to report its save done")
        if client.saves_done == done:
            raise AssertionError("the program left the session during the save")

    # --- Messages ---------------------------------------------------------------------------

    def _pump(self):
        """Handles every message that has arrived: new connections and client requests."""
        fds = list(self._listen_fds) + list(self._connections.values())
        readable, _, _ = select.select(fds, [], [], 0)
        for fd in readable:
            if fd in self._listen_fds:
                self._accept(self._listen_fds[fd])
            else:
                connection = next((c for c, f in self._connections.items() if f == fd), None)
                if connection is not None:
                    self._process(connection)

    def _accept(self, listener):
        status = ctypes.c_int()
        connection = self._ice.IceAcceptConnection(listener, ctypes.byref(status))
        if not connection or status.value != _ACCEPT_SUCCESS:
            return
        fd = self._ice.IceConnectionNumber(connection)
        # The connection's own setup: a few messages back and forth, bounded as any wait.
        wait_until(lambda: self._setup_over(connection, fd), "the client's connection setup")
        if self._ice.IceConnectionStatus(connection) == _CONNECT_ACCEPTED:
            self._connections[connection] = fd
        else:
            self._ice.IceCloseConnection(connection)

    def _setup_over(self, connection, fd):
        if self._ice.IceConnectionStatus(connection) != _CONNECT_PENDING:
            return True
        if select.select([fd], [], [], 0.05)[0]:
            self._ice.IceProcessMessages(connection, None, None)
        return self._ice.IceConnectionStatus(connection) != _CONNECT_PENDING

    def _process(self, connection):
        status = self._ice.IceProcessMessages(connection, None, None)
        # A connection closed by its client's own request is gone already.
        if status != _PROCESS_SUCCESS and connection in self._connections:
            self._drop(connection)

    def _drop(self, connection):
        for client in self.clients:
            if not client.closed and \
                    self._sm_ice_connection(client.connection) == connection:
                self._sm.SmsCleanUp(client.connection)
                client.closed = True
        self._connections.pop(connection, None)
        self._ice.IceSetShutdownNegotiation(connection, 0)
        self._ice.IceCloseConnection(connection)

    def _sm_ice_connection(self, sms_connection):
        return self._sm.SmsGetIceConnection(sms_connection)

    # --- libSM's callbacks ------------------------------------------------------------------

    def _client_of(self, sms_connection):
        # A closed client's connection may have been freed and its address given to a new one.
        return next(c for c in self.clients if c.connection == sms_connection and not c.closed)

    def _new_client(self, sms_connection, _data, mask, callbacks, _failure):
        self.clients.append(Client(sms_connection))
        table = ctypes.cast(callbacks, ctypes.POINTER(_SmsCallbacks)).contents
        handlers = {
            "register_client": _REGISTER_CLIENT(self._register_client),
            "interact_request": _WITH_INT(lambda conn, _d, _dialog: self._sm.SmsInteract(conn)),
            "interact_done": _WITH_INT(lambda conn, _d, _cancel: None),
            "save_yourself_request": _SAVE_REQUEST(lambda *args: None),
            "save_yourself_phase2_request": _NO_ARGUMENT(
                lambda conn, _d: self._sm.SmsSaveYourselfPhase2(conn)),
            "save_yourself_done": _WITH_INT(self._save_done),
            "close_connection": _WITH_LIST(self._close_connection),
            "set_properties": _WITH_LIST(self._set_properties),
            "delete_properties": _WITH_LIST(lambda *args: None),
            "get_properties": _NO_ARGUMENT(
                lambda conn, _d: self._sm.SmsReturnProperties(conn, 0, None)),
        }
        for name, handler in handlers.items():
            getattr(table, name).callback = ctypes.cast(self._hold(handler), ctypes.c_void_p)
            getattr(table, name).manager_data = None
        mask[0] = _EVERY_CALLBACK
        return 1

    def _register_client(self, sms_connection, _data, _previous_id):
        client = self._client_of(sms_connection)
        self._sm.SmsRegisterClientReply(sms_connection,
                                        self._sm.SmsGenerateClientID(sms_connection))
        client.registered = True
        # The protocol asks a manager to have every new client save its state at once.
        self._sm.SmsSaveYourself(sms_connection, SAVE_LOCAL, 0, INTERACT_NONE, 0)
        return 1

    def _save_done(self, sms_connection, _data, _success):
        self._client_of(sms_connection).saves_done += 1

    def _close_connection(self, sms_connection, _data, _count, _reasons):
        connection = self._sm_ice_connection(sms_connection)
        client = self._client_of(sms_connection)
        self._sm.SmsCleanUp(sms_connection)
        client.closed = True
        self._connections.pop(connection, None)
        self._ice.IceSetShutdownNegotiation(connection, 0)
        self._ice.IceCloseConnection(connection)

    def _set_properties(self, _conn, _data, count, properties):
        for index in range(count):
            self._sm.SmFreeProperty(properties[index])
        _libc.free(properties)
