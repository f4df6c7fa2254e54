#pragma once

// A TCP relay between the program and the test server that can break the link on demand: cut
// every connection, stop the server's answers (a frozen server), refuse new connections (a
// stopped server), or let the next COMMIT reach the server and lose its answer. It runs in a
// thread of its own, so the program's statements can block on it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace testdb {

class FaultProxy {
public:
    explicit FaultProxy(int targetPort) : target_(targetPort)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (::pipe(wake_) != 0)
            wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }

    ~FaultProxy()
    {
        stop_ = true;
        poke();
        thread_.join();
        for (const Pair &p : pairs_) {
            ::close(p.client);
            ::close(p.server);
        }
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    int port() const { return port_; }

    // Closes every open connection, as a cable pulled out or the server killed.
    void cutAll()
    {
        cut_ = true;
        poke();
        while (cut_)
            std::this_thread::yield();
    }
    // While frozen the server's answers are held back (the handshake of new connections too).
    void setFrozen(bool on)
    {
        frozen_ = on;
        poke();
    }
    // While refusing, new connections are closed at once, as when the server is down.
    void setRefusing(bool on)
    {
        refusing_ = on;
        poke();
    }
    // The next COMMIT goes to the server, whose answer is lost: the connection is cut instead.
    // With `reachServer` false the COMMIT itself is lost, so the server rolls back.
    void loseNextCommitAnswer(bool reachServer = true)
    {
        commitReaches_ = reachServer;
        loseCommit_ = true;
        poke();
    }
    int commitsLost() const { return commitsLost_; }

private:
    struct Pair {
        int client, server;
        bool dropAnswer = false;
    };

    void poke()
    {
        const char c = 0;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }

    static bool isCommit(const char *buf, ssize_t n)
    {
        // Packets: 3 bytes of length, 1 of sequence, the command (3 = query), then the text. A
        // read may hold several (a statement closed just before, for one).
        for (ssize_t at = 0; at + 4 <= n;) {
            const auto *u = reinterpret_cast<const unsigned char *>(buf + at);
            const ssize_t len = u[0] | (u[1] << 8) | (u[2] << 16);
            if (len >= 7 && at + 11 <= n && u[4] == 3 && ::strncasecmp(buf + at + 5, "COMMIT", 6) == 0)
                return true;
            at += 4 + len;
        }
        return false;
    }

    int connectTarget() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(target_);
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }

    void closePair(size_t i)
    {
        ::close(pairs_[i].client);
        ::close(pairs_[i].server);
        pairs_.erase(pairs_.begin() + static_cast<long>(i));
    }

    void run()
    {
        char buf[65536];
        while (!stop_) {
            if (cut_) {
                while (!pairs_.empty())
                    closePair(0);
                cut_ = false;
            }
            std::vector<pollfd> fds;
            fds.push_back({wake_[0], POLLIN, 0});
            fds.push_back({listen_, POLLIN, 0});
            const bool frozen = frozen_;
            for (const Pair &p : pairs_) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, static_cast<short>(frozen ? 0 : POLLIN), 0});
            }
            if (::poll(fds.data(), fds.size(), 200) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                [[maybe_unused]] auto n = ::read(wake_[0], buf, sizeof buf);
            const size_t polled = pairs_.size(); // pairs accepted below wait for the next round
            if (fds[1].revents & POLLIN) {
                const int c = ::accept(listen_, nullptr, nullptr);
                if (c >= 0) {
                    const int s = refusing_ ? -1 : connectTarget();
                    if (s < 0)
                        ::close(c);
                    else
                        pairs_.push_back({c, s});
                }
            }
            // Backwards: a pair may be closed on the way.
            for (size_t i = polled; i-- > 0;) {
                const pollfd &cf = fds[2 + 2 * i];
                const pollfd &sf = fds[3 + 2 * i];
                Pair &p = pairs_[i];
                bool gone = false;
                if (cf.revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::read(p.client, buf, sizeof buf);
                    if (n <= 0) {
                        gone = true;
                    } else {
                        if (loseCommit_ && isCommit(buf, n)) {
                            loseCommit_ = false;
                            p.dropAnswer = true;
                            if (!commitReaches_) {
                                ++commitsLost_;
                                closePair(i);
                                continue;
                            }
                        }
                        gone = ::send(p.server, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
                    }
                }
                if (!gone && (sf.revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::read(p.server, buf, sizeof buf);
                    if (n <= 0) {
                        gone = true;
                    } else if (p.dropAnswer) {
                        ++commitsLost_;
                        gone = true;
                    } else {
                        gone = ::send(p.client, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
                    }
                }
                if (gone)
                    closePair(i);
            }
        }
    }

    int target_;
    int port_ = 0;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<Pair> pairs_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, cut_{false}, frozen_{false}, refusing_{false}, loseCommit_{false}, commitReaches_{true};
    std::atomic<int> commitsLost_{0};
};

} // namespace testdb
