// Datagram listener on a given port; nothing in the program starts one.
#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/time.h>
#include <wx/string.h>

// Waits briefly for one datagram at a time and keeps its text and its sender.
class UDPServer {
public:
    ~UDPServer();
    void init();
    int32_t startServer(int port);  // 0, -1 socket not created, -4 bind failed
    int32_t recieve();              // length of the datagram kept, 0 when none came

    int32_t Status = 0;
    int32_t timeout = 4000;  // µs, one wait in recieve
    fd_set original_socket{};
    fd_set original_stdin{};
    fd_set readfds{}, writefds{};
    timeval tv{};
    int32_t numfd = 0;
    int32_t socket_fd = -1;
    int32_t bytes_read = 0;
    uint32_t address_length = 0;
    char recieve_data[1024] = {};
    char send_data[1024] = {};
    wxString value;
    wxString ClientIp;
    sockaddr_in server_address{}, client_address{}, init_client_address{};

private:
    void closeSocket();
};

// Text of a received datagram: the bytes up to the first NUL, read as UTF-8; a datagram that is
// not UTF-8 is read as Latin-1 so that no byte is dropped.
wxString DatagramText(const char* data, int32_t length);
