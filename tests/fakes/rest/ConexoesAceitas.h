#pragma once
// Ends the connections a fake server has accepted on its port, so that stopping it doesn't wait
// out the keep-alive time of a client that is still connected (the server library only looks
// at its stop flag between requests). The fake and its clients share the process: a socket is
// the server's end when its own port is the fake's and it has a peer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace fakes {

inline void encerraConexoesAceitas(int porta)
{
    if (porta <= 0) return;
    rlimit lim{};
    const int ate = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 65536 ? static_cast<int>(lim.rlim_cur) : 65536;
    for (int fd = 3; fd < ate; ++fd) {
        sockaddr_storage local{}, par{};
        socklen_t nl = sizeof local, np = sizeof par;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &nl) != 0) continue;
        if (local.ss_family != AF_INET) continue;
        if (ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port) != porta) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&par), &np) != 0) continue;  // the listener
        shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace fakes
