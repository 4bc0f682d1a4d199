// Socket helpers of the device simulator: loopback-only addresses, listening and UDP sockets.
#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <string>

// Parses a dotted IPv4 address and accepts it only inside 127.0.0.0/8: the simulator never
// serves anything but this machine. False with a reason in error otherwise.
bool ParseLoopback(const std::string& text, in_addr& address, std::string& error);

// A non-blocking listening TCP socket on address:port with SO_REUSEADDR; -1 with error set.
int ListenTcp(const in_addr& address, uint16_t port, int backlog, std::string& error);

// A non-blocking UDP socket bound to address:port; -1 with error set.
int BindUdp(const in_addr& address, uint16_t port, std::string& error);

// Sets O_NONBLOCK; false on failure.
bool MakeNonBlocking(int fd);

// "a.b.c.d" of an address.
std::string AddressText(const in_addr& address);

// Upper-case hex of bytes without separators, e.g. "0001000000060903".
std::string HexBytes(const uint8_t* data, size_t size);
