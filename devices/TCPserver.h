// Listening TCP socket on port 1060; nothing in the program starts one.
#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <sys/select.h>
#include <wx/string.h>

// Opens the listener only; it neither accepts nor reads.
class TCPserver {
public:
    ~TCPserver();
    int32_t server_start(int port);  // listens on 1060 whatever the argument; 0 or -1
    int32_t stop();                  // does nothing
    int32_t recieve();               // does nothing

    int32_t serverscocket = 0;
    fd_set read_fds{};
    fd_set master{};
    int32_t fdmax = 0;
    int32_t listener = -1;
    int32_t i = 0, j = 0;
    uint32_t addrlen = 0;
    sockaddr_in clientaddr{};
    int32_t newfd = 0;
    int32_t nbytes = 0;
    char buf[1024] = {};

    static const int Port = 1060;

private:
    int32_t fail(const wxString& message);
    void closeListener();
};
