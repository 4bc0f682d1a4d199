// orvento_netdelay: holds the packets that iptables hands to an NFQUEUE for a fixed time before
// letting them go, and drops a given share of them, so that loopback behaves like a home
// network (the kernel here has no netem). Talks the nfnetlink_queue protocol directly.
//
//   iptables -A OUTPUT -d 127.0.0.50 -j NFQUEUE --queue-num 50 --queue-bypass
//   iptables -A OUTPUT -s 127.0.0.50 -j NFQUEUE --queue-num 50 --queue-bypass
//   orvento_netdelay --queue 50 --delay 25 --loss 1 [--seed 7] [--exit-on-eof]
//
// Every packet on loopback passes OUTPUT once, so --delay is the one-way delay. Loss is
// pseudo-random with a fixed seed, so a run can be repeated. Prints "ready" once bound.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <linux/netfilter.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_queue.h>
#include <linux/netlink.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Steady = std::chrono::steady_clock;

struct Options {
    int queue = -1;
    int delayMs = 0;
    double lossPercent = 0;
    uint32_t seed = 1;
    bool exitOnEof = false;
};

struct Held {
    uint32_t id;
    Steady::time_point due;
};

// Appends one netlink attribute (type, payload) to buf, padded to 4 bytes.
void PutAttribute(std::string& buf, uint16_t type, const void* data, uint16_t size) {
    nlattr attr{};
    attr.nla_len = uint16_t(NLA_HDRLEN + size);
    attr.nla_type = type;
    buf.append(reinterpret_cast<const char*>(&attr), sizeof attr);
    buf.append(static_cast<const char*>(data), size);
    buf.append(NLA_ALIGN(size) - size, '\0');
}

// A queue message: netlink header, nfgenmsg with the queue number, then the attributes.
bool SendQueueMessage(int fd, uint8_t type, int queue, const std::string& attributes) {
    std::string buf(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg)), '\0');
    auto* header = reinterpret_cast<nlmsghdr*>(&buf[0]);
    header->nlmsg_type = uint16_t(NFNL_SUBSYS_QUEUE << 8 | type);
    header->nlmsg_flags = NLM_F_REQUEST;
    auto* gen = reinterpret_cast<nfgenmsg*>(&buf[NLMSG_HDRLEN]);
    gen->nfgen_family = AF_UNSPEC;
    gen->version = NFNETLINK_V0;
    gen->res_id = htons(uint16_t(queue));
    buf += attributes;
    reinterpret_cast<nlmsghdr*>(&buf[0])->nlmsg_len = uint32_t(buf.size());
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return sendto(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
                  sizeof kernel) == ssize_t(buf.size());
}

bool BindQueue(int fd, int queue) {
    nfqnl_msg_config_cmd command{};
    command.command = NFQNL_CFG_CMD_BIND;
    command.pf = htons(AF_INET);
    std::string attributes;
    PutAttribute(attributes, NFQA_CFG_CMD, &command, sizeof command);
    nfqnl_msg_config_params params{};
    params.copy_range = htonl(0);
    params.copy_mode = NFQNL_COPY_META;  // the verdict needs the id only, not the payload
    PutAttribute(attributes, NFQA_CFG_PARAMS, &params, sizeof params);
    return SendQueueMessage(fd, NFQNL_MSG_CONFIG, queue, attributes);
}

bool Verdict(int fd, int queue, uint32_t id, bool accept) {
    nfqnl_msg_verdict_hdr verdict{};
    verdict.verdict = htonl(accept ? NF_ACCEPT : NF_DROP);
    verdict.id = htonl(id);
    std::string attributes;
    PutAttribute(attributes, NFQA_VERDICT_HDR, &verdict, sizeof verdict);
    return SendQueueMessage(fd, NFQNL_MSG_VERDICT, queue, attributes);
}

// Packet ids of the queue messages in one receive buffer.
void CollectPackets(const char* data, size_t size, std::deque<uint32_t>& ids) {
    for (auto* msg = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(msg, size);
         msg = NLMSG_NEXT(msg, size)) {
        if ((msg->nlmsg_type & 0xFF) != NFQNL_MSG_PACKET ||
            (msg->nlmsg_type >> 8) != NFNL_SUBSYS_QUEUE)
            continue;
        const size_t skip = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg));
        const char* at = reinterpret_cast<const char*>(msg) + skip;
        size_t left = msg->nlmsg_len > skip ? msg->nlmsg_len - skip : 0;
        while (left >= NLA_HDRLEN) {
            const auto* attr = reinterpret_cast<const nlattr*>(at);
            if (attr->nla_len < NLA_HDRLEN || attr->nla_len > left) break;
            if ((attr->nla_type & NLA_TYPE_MASK) == NFQA_PACKET_HDR &&
                attr->nla_len >= NLA_HDRLEN + sizeof(nfqnl_msg_packet_hdr)) {
                nfqnl_msg_packet_hdr header;
                std::memcpy(&header, at + NLA_HDRLEN, sizeof header);
                ids.push_back(ntohl(header.packet_id));
            }
            const size_t step = NLA_ALIGN(attr->nla_len);
            if (step >= left) break;
            at += step;
            left -= step;
        }
    }
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--exit-on-eof") {
            options.exitOnEof = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (option == "--queue") options.queue = std::atoi(value);
        else if (option == "--delay") options.delayMs = std::atoi(value);
        else if (option == "--loss") options.lossPercent = std::atof(value);
        else if (option == "--seed") options.seed = uint32_t(std::strtoul(value, nullptr, 10));
        else return false;
    }
    return options.queue >= 0 && options.queue <= 65535 && options.delayMs >= 0 &&
           options.delayMs <= 10000 && options.lossPercent >= 0 && options.lossPercent <= 100;
}

// xorshift32: the same losses for the same seed.
bool Lose(uint32_t& state, double percent) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state % 10000) < uint32_t(percent * 100);
}

int MillisecondsUntil(Steady::time_point due) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Steady::now());
    return left.count() > 0 ? int(left.count()) + 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: orvento_netdelay --queue N --delay MS [--loss PERCENT] "
                             "[--seed S] [--exit-on-eof]\n");
        return 2;
    }
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_NETFILTER);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        !BindQueue(fd, options.queue)) {
        std::fprintf(stderr, "orvento_netdelay: cannot bind queue %d: %s\n", options.queue,
                     std::strerror(errno));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    uint32_t random = options.seed ? options.seed : 1;
    std::deque<Held> held;  // in arrival order; all wait the same time, so due in order too
    static char buffer[1 << 16];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int wait = held.empty() ? 1000 : MillisecondsUntil(held.front().due);
        if (poll(fds, options.exitOnEof ? 2 : 1, wait) < 0 && errno != EINTR) break;
        if (fds[1].revents) {
            char chunk[256];
            if (read(STDIN_FILENO, chunk, sizeof chunk) <= 0) break;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            std::deque<uint32_t> ids;
            if (got > 0) CollectPackets(buffer, size_t(got), ids);
            const auto due = Steady::now() + std::chrono::milliseconds(options.delayMs);
            for (uint32_t id : ids) {
                if (Lose(random, options.lossPercent)) Verdict(fd, options.queue, id, false);
                else held.push_back({id, due});
            }
        }
        while (!held.empty() && held.front().due <= Steady::now()) {
            Verdict(fd, options.queue, held.front().id, true);
            held.pop_front();
        }
    }
    // Let everything still held go, so no connection hangs on our exit.
    for (const Held& packet : held) Verdict(fd, options.queue, packet.id, true);
    close(fd);
    return 0;
}
