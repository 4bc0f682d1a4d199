// Listening TCP socket on port 1060.
#include "TCPserver.h"
#include <arpa/inet.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <sys/socket.h>
#include <unistd.h>

TCPserver::~TCPserver() { closeListener(); }

void TCPserver::closeListener() {
    if (listener >= 0) close(listener);
    listener = -1;
}

// Every failing step tells the user in a box and gives up; the half-made socket is closed so
// that a failed start leaves nothing behind.
int32_t TCPserver::fail(const wxString& message) {
    closeListener();
    wxMessageBox(message);
    return -1;
}

int32_t TCPserver::server_start(int /*port: the listener always takes 1060*/) {
    closeListener();  // a second start must not leak the first listener
    FD_ZERO(&master);
    FD_ZERO(&read_fds);
    listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0 || listener >= FD_SETSIZE) return fail(_("Server-socket() error lol!"));
    const int yes = 1;
    if (setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) < 0)
        return fail(_("Server-setsockopt() error lol!"));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(Port);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        return fail(_("Server-bind() error lol!"));
    if (listen(listener, 10) < 0) return fail(_("Server-listen() error lol!"));
    FD_SET(listener, &master);
    fdmax = listener;
    return 0;
}

int32_t TCPserver::stop() { return 0; }

int32_t TCPserver::recieve() { return 0; }
